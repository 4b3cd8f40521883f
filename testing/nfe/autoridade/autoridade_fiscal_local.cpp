/*
 * Plays the tax authority for tests: a local TLS server takes SOAP requests, finds the service by
 * the message's root element and answers in that service's XML. Atender unwraps and checks the
 * request and applies programmed failures; Estado::Responder then picks the method that builds the
 * answer and keeps notes, batches, events and voided ranges for later requests. One mutex guards
 * that state between the server's handler and the test's own calls. Failures, deceptions and hooks
 * wait in queues by root name, each spent on one request.
 */
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/mail/mensagem_mime.h"
#include "core/text/textos.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/escape_xml.h"
#include "nfe/model/xml/texto_libxml.h"
#include "nfe/services/schemas/validacao_schema.h"
#include "nfe/services/ssl/assinatura_xml.h"

namespace kvt::teste {
namespace {

using nfe::EscaparConteudoXML;
using nfe::TextoXml;

constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";
constexpr const char* kVerAplic = "KVT-SEFAZ-LOCAL";
// Limits what Descompactar may produce, since a small compressed message can expand to a very
// large one.
constexpr std::size_t kLimiteDescompactado = 10u * 1024u * 1024u;

// What each message root is answered with, and where it is checked.
struct Servico {
  const char* raiz;
  const char* servico;   // after the wsdl namespace
  const char* operacao;  // the SOAP action's last part
  const char* schema;    // the request's schema file
  const char* caminho;   // the path in the service table
  const char* chaveTabela;
  const char* versaoTabela;
};

// Both ServicoDaRaiz and TabelaServicos read these rows, so a service's address and its handling
// stay in step. A new row also needs its branch in Responder, where an unmatched root is taken as
// distDFeInt. A null schema means the message is accepted unchecked.
constexpr Servico kServicos[] = {
    {"consStatServ", "NFeStatusServico4", "nfeStatusServicoNF", "consStatServ_v4.00.xsd", "/ws/nfestatusservico4",
     "NfeStatusServico", "4.00"},
    {"enviNFe", "NFeAutorizacao4", "nfeAutorizacaoLote", "enviNFe_v4.00.xsd", "/ws/nfeautorizacao4", "NfeAutorizacao",
     "4.00"},
    {"consReciNFe", "NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "consReciNFe_v4.00.xsd", "/ws/nferetautorizacao4",
     "NfeRetAutorizacao", "4.00"},
    {"consSitNFe", "NFeConsultaProtocolo4", "nfeConsultaNF", "consSitNFe_v4.00.xsd", "/ws/nfeconsultaprotocolo4",
     "NfeConsultaProtocolo", "4.00"},
    {"inutNFe", "NFeInutilizacao4", "nfeInutilizacaoNF", "inutNFe_v4.00.xsd", "/ws/nfeinutilizacao4", "NfeInutilizacao",
     "4.00"},
    {"envEvento", "NFeRecepcaoEvento4", "nfeRecepcaoEvento", "envEvento_v1.00.xsd", "/ws/nferecepcaoevento4",
     "RecepcaoEvento", "4.00"},
    {"ConsCad", "CadConsultaCadastro4", "consultaCadastro", "consCad_v2.00.xsd", "/ws/cadconsultacadastro4",
     "NfeConsultaCadastro", "4.00"},
    {"distDFeInt", "NFeDistribuicaoDFe", "nfeDistDFeInteresse", "distDFeInt_v1.01.xsd", "/ws/nfedistribuicaodfe",
     "NFeDistribuicaoDFe", "1.01"},
    // The project's schema folder holds none of the security code's.
    {"admCscNFCe", "CscNFCe", "admCscNFCe", nullptr, "/ws/cscnfce", "AdministrarCSCNFCe", "1.00"},
    {"consNFeDest", "NfeConsultaDest", "nfeConsultaNFDest", "consNFeDest_v1.01.xsd", "/ws/nfeconsultadest",
     "NfeConsultaDest", "1.01"},
    {"downloadNFe", "NfeDownloadNF", "nfeDownloadNF", "downloadNFe_v1.00.xsd", "/ws/nfedownloadnf", "NfeDownloadNF",
     "1.00"},
};

const Servico* ServicoDaRaiz(std::string_view raiz) {
  for (const Servico& s : kServicos) {
    if (raiz == s.raiz) return &s;
  }
  return nullptr;
}

// The schema of an event batch of that type, beside the generic one.
const char* SchemaDoEvento(std::string_view tpEvento) {
  // The four 2102xx types share one schema file. A type not listed gives null, and Atender then
  // leaves the event with the generic batch check alone.
  static const std::map<std::string_view, const char*> kSchemas = {
      {"110110", "envCCe_v1.00.xsd"},
      {"110111", "envEventoCancNFe_v1.00.xsd"},
      {"110112", "envEventoCancSubst_v1.00.xsd"},
      {"110140", "envEPEC_v1.00.xsd"},
      {"210200", "envConfRecebto_v1.00.xsd"},
      {"210210", "envConfRecebto_v1.00.xsd"},
      {"210220", "envConfRecebto_v1.00.xsd"},
      {"210240", "envConfRecebto_v1.00.xsd"},
  };
  const auto it = kSchemas.find(tpEvento);
  return it == kSchemas.end() ? nullptr : it->second;
}

bool Nome(const xmlNode* no, std::string_view nome) {
  return no != nullptr && no->type == XML_ELEMENT_NODE && TextoXml(no->name) == nome;
}

// The first element of that local name at or under `no`, depth first.
xmlNode* Procurar(xmlNode* no, std::string_view nome) {
  // The loop also visits the siblings that follow `no`, so a caller passes a first child to search
  // a whole level and everything below it.
  for (xmlNode* n = no; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Nome(n, nome)) return n;
    if (xmlNode* achado = Procurar(n->children, nome)) return achado;
  }
  return nullptr;
}

// Starts at the children, so neither `no` nor its siblings can match. A null `no` gives null, and
// Texto turns null into empty text; that is why lookups can be chained without checks, as in
// Campo(ProcurarDentro(nfe, "Signature"), "DigestValue").
xmlNode* ProcurarDentro(xmlNode* no, std::string_view nome) {
  return no == nullptr ? nullptr : Procurar(no->children, nome);
}

// Direct children only, unlike Procurar: elements of that name nested deeper are not returned.
std::vector<xmlNode*> Filhos(xmlNode* no, std::string_view nome) {
  std::vector<xmlNode*> filhos;
  for (xmlNode* n = no == nullptr ? nullptr : no->children; n != nullptr; n = n->next) {
    if (Nome(n, nome)) filhos.push_back(n);
  }
  return filhos;
}

std::string Texto(xmlNode* no) {
  if (no == nullptr) return {};
  xmlChar* conteudo = xmlNodeGetContent(no);
  std::string texto(TextoXml(conteudo));
  xmlFree(conteudo);
  return texto;
}

std::string Campo(xmlNode* no, std::string_view nome) { return Texto(ProcurarDentro(no, nome)); }

// Text and comments before the element are skipped. `*filho` is set on both paths, to null when
// there is no element.
std::string PrimeiroFilhoElemento(xmlNode* no, xmlNode** filho) {
  for (xmlNode* n = no == nullptr ? nullptr : no->children; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      *filho = n;
      return std::string(TextoXml(n->name));
    }
  }
  *filho = nullptr;
  return {};
}

struct LiberarDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The element as a document of its own, its inherited namespaces declared
// on it, so that it reads and verifies as it did in place.
std::string ElementoComoDocumento(xmlNode* elemento) {
  std::unique_ptr<xmlDoc, LiberarDoc> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  // The copy is recursive, and the dump below adds no indentation: new white space inside signed
  // content would change its digest and make a good signature fail.
  xmlNode* copia = xmlDocCopyNode(elemento, doc.get(), 1);
  xmlDocSetRootElement(doc.get(), copia);
  xmlBuffer* buffer = xmlBufferCreate();
  xmlNodeDump(buffer, doc.get(), copia, 0, 0);
  std::string texto(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return texto;
}

// Line breaks and blanks are removed first because the length must be a multiple of 4 for the
// output size to hold: 8 characters give 6 bytes.
std::string DecodificarBase64(std::string_view texto) {
  std::string limpo;
  for (char c : texto) {
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') limpo.push_back(c);
  }
  if (limpo.size() % 4 != 0) throw std::runtime_error("Base64 inválido");
  std::string saida(limpo.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                reinterpret_cast<const unsigned char*>(limpo.data()), static_cast<int>(limpo.size()));
  if (n < 0) throw std::runtime_error("Base64 inválido");
  std::size_t tamanho = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts whole groups of three bytes, padding included. "QQ==" decodes to 3
  // bytes, and the two '=' take off one each, leaving the single byte "A".
  if (!limpo.empty() && limpo.back() == '=') --tamanho;
  if (limpo.size() > 1 && limpo[limpo.size() - 2] == '=') --tamanho;
  saida.resize(tamanho);
  return saida;
}

std::string Descompactar(std::string_view dados) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib accept the gzip format only.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib");
  std::string saida;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  char bloco[16384];
  int r = Z_OK;
  // Each turn empties one block into `saida`, until the gzip trailer is reached. Every way out by
  // exception calls inflateEnd first, since `z` has no destructor to free its memory.
  while (r != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(bloco);
    z.avail_out = sizeof bloco;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) {
      inflateEnd(&z);
      throw std::runtime_error("gzip inválido");
    }
    saida.append(bloco, sizeof bloco - z.avail_out);
    // Checked after each block, so the text passes the limit by less than one block before it is
    // refused.
    if (saida.size() > kLimiteDescompactado) {
      inflateEnd(&z);
      throw std::runtime_error("mensagem descompactada grande demais");
    }
    // All input is used and the block was not filled, so inflate has nothing left to give although
    // the stream has not ended: the data was cut short. Empty input fails earlier, as an inflate
    // error.
    if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      throw std::runtime_error("gzip incompleto");
    }
  }
  inflateEnd(&z);
  return saida;
}

// `janela` chooses the format: MAX_WBITS gives a zlib stream, and 16 more gives gzip, as the Gzip
// and Zlib methods ask for.
std::string Compactar(std::string_view dados, int janela) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, janela, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib");
  }
  // The output must hold the whole result because deflate is called just once with Z_FINISH; any
  // return but Z_STREAM_END is then an error.
  std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("zlib");
  saida.resize(z.total_out);
  return saida;
}

// Now in the authority's own offset (Brasília, -03:00).
std::string AgoraBrasilia() {
  // Three hours are taken off and the result is formatted as if it were UTC, so the machine's time
  // zone plays no part: 15:00:00 UTC becomes 12:00:00-03:00.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 3 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char texto[40];
  std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
  return texto;
}

std::string Tag(const char* nome, std::string_view valor) {
  return std::string("<") + nome + ">" + EscaparConteudoXML(valor) + "</" + nome + ">";
}

long long Numero(std::string_view texto) {
  const std::string d = core::SomenteNumeros(texto, false);
  // Text without digits gives 0. The cut at 18 digits keeps std::stoll within the range of long
  // long, so a very long field cannot throw. "007" and "7" give the same number, which the
  // comparisons of series and sequences rely on.
  return d.empty() ? 0 : std::stoll(d.substr(0, 18));
}

std::string XmlAssinaturaInvalida() { return "Rejeição: Assinatura difere do calculado"; }

// The digest of no note the tests sign (20 bytes, Base64).
constexpr const char* kDigestDeOutroDocumento = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// The key of another note of the same issuer: its number changed.
std::string OutraChave(const std::string& chave) {
  std::string outra = chave;
  // The number is the nine digits from offset 25. It becomes 999999999, or 999999998 when it
  // already was that, so the result always differs from `chave`. replace throws when the text is
  // shorter than 25 characters; Consulta passes exactly 44.
  outra.replace(25, 9, chave.substr(25, 9) == "999999999" ? "999999998" : "999999999");
  return outra;
}

// A Fault of SOAP 1.2 that blames the request (Code Sender).
ServidorTlsMutuo::Resposta FaltaDoRemetente(const std::string& motivo) {
  ServidorTlsMutuo::Resposta r = ServidorTlsMutuo::Resposta::Soap(
      "<soap12:Fault><soap12:Code><soap12:Value>soap12:Sender</soap12:Value></soap12:Code><soap12:Reason>"
      "<soap12:Text xml:lang=\"pt-BR\">" +
      EscaparConteudoXML(motivo) + "</soap12:Text></soap12:Reason></soap12:Fault>");
  r.status = 500;
  return r;
}

}  // namespace

// The methods here do not lock: whoever calls them already holds `mutex`, which is not recursive,
// so locking again inside one would hang. pastaSchemas is set before the server starts.
struct AutoridadeFiscalLocal::Estado {
  struct Nota {
    int cStat = 100;  // 100, 110, 301, 302; 101/151 once cancelled
    std::string nProt;
    std::string protNFe;
    std::vector<std::string> procEventos;
    std::string retCancNFe;  // an old-style cancellation result (infCanc)
  };
  struct Lote {
    std::vector<std::string> protocolos;
    // How many more queries are answered "in processing" before the result is given. It is copied
    // from consultasEmProcessamento when the batch is taken, so changing that setting affects
    // later batches only.
    int emProcessamento = 0;
    std::string cUF;
    std::string tpAmb;
  };
  struct Faixa {
    std::string cnpj;
    int mod = 0, serie = 0, ano = 0;
    long long inicio = 0, fim = 0;
    std::string nProt;
  };
  struct Documento {
    // `nsu` is 15 digits and grows by one per entry, so the vector is in ascending order and its
    // last entry holds the highest; `base64` is sent as stored.
    std::string nsu, schema, base64, chave;
  };

  std::filesystem::path pastaSchemas;
  mutable std::mutex mutex;
  std::vector<Pedido> pedidos;
  std::map<std::string, std::deque<Falha>> falhas;
  std::map<std::string, std::deque<Engano>> enganos;
  std::map<std::string, std::deque<std::function<void()>>> ganchos;
  // Set just before Responder and cleared right after it, also when it throws, all under one hold
  // of the mutex. Autorizar therefore never meets a deception meant for a request.
  std::optional<Engano> engano;  // the one of the request being answered
  int consultasEmProcessamento = 0;
  std::map<std::string, int> situacoes;
  std::map<int, int> situacoesDoNumero;  // nNF -> cStat
  bool duplicidadePorNumero = false;
  bool sincronoComoAssincrono = false;
  // Keys whose cancellation event (110111) is accepted with status 155 instead of 135.
  std::set<std::string> foraDoPrazo;
  std::map<std::string, Nota> notas;
  std::map<std::string, Lote> lotes;
  std::vector<Faixa> faixas;
  std::set<std::string> eventos;  // key + type + sequence
  std::vector<Documento> documentos;
  std::map<std::string, std::string> downloads;                                  // key -> nfeProc
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> cscs;  // CNPJ root -> (id, code)
  // One counter for protocols and batch receipts alike, so no two of them share a number in the
  // same authority.
  long long sequencia = 0;
  std::string queixaAssinatura;  // the last signature refused in this request

  bool AssinaturaValida(xmlNode* elemento, const char* infElement) {
    std::string erro;
    // The element is verified as a document of its own, as its sender signed it. The reason for a
    // refusal is kept aside because the answer carries only a general message; Atender copies it
    // into the recorded request.
    if (nfe::VerificarAssinaturaXML(ElementoComoDocumento(elemento), nfe::AlvoAssinatura{{}, infElement, {}, {}},
                                    erro)) {
      return true;
    }
    queixaAssinatura = erro;
    return false;
  }

  std::string NovoNumero(const std::string& cUF) {
    char texto[32];
    // Gives 15 digits: a 1, two for the state and twelve for the counter, so "35" with the first
    // number makes 135000000000001. ResultadoLote depends on this length when it checks a receipt.
    std::snprintf(texto, sizeof texto, "1%02d%012lld", static_cast<int>(Numero(cUF) % 100), ++sequencia);
    return texto;
  }

  std::string Validar(std::string_view mensagem, const char* schema) const {
    // Empty means accepted. For that reason a refusal without a message becomes "inválido", and an
    // exception from the validation is returned as a complaint too.
    if (schema == nullptr) return {};
    std::string erro;
    try {
      if (!nfe::ValidarSchemaXML(mensagem, pastaSchemas / schema, erro)) return erro.empty() ? "inválido" : erro;
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  // Status.
  std::string Status(xmlNode* raiz) {
    const std::string cUF = Campo(raiz, "cUF");
    return std::string("<retConsStatServ xmlns=\"") + kNamespace + "\" versao=\"4.00\">" +
           Tag("tpAmb", Campo(raiz, "tpAmb")) + Tag("verAplic", kVerAplic) + Tag("cStat", "107") +
           Tag("xMotivo", "Serviço em Operação") + Tag("cUF", cUF) + Tag("dhRecbto", AgoraBrasilia()) +
           Tag("tMed", "1") + "</retConsStatServ>";
  }

  std::string ProtNFe(const std::string& tpAmb, const std::string& chave, const std::string& dh,
                      const std::string& nProt, const std::string& digVal, int cStat, const std::string& xMotivo) {
    std::string texto = "<protNFe versao=\"4.00\"><infProt";
    // A rejected note has no protocol number, so both the Id and nProt are left out; an empty
    // element would not fit the layout.
    if (!nProt.empty()) texto += " Id=\"ID" + nProt + "\"";
    texto += ">" + Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic) + Tag("chNFe", chave) + Tag("dhRecbto", dh);
    if (!nProt.empty()) texto += Tag("nProt", nProt);
    if (!digVal.empty()) texto += Tag("digVal", digVal);
    texto += Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo) + "</infProt></protNFe>";
    return texto;
  }

  static std::string MotivoDaSituacao(int cStat) {
    switch (cStat) {
      case 100: return "Autorizado o uso da NF-e";
      case 110: return "Uso Denegado";
      case 150: return "Autorizado o uso da NF-e, autorização fora de prazo";
      case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
      case 302: return "Uso Denegado: Irregularidade fiscal do destinatário";
      case 303: return "Uso Denegado: Destinatário não habilitado a operar na UF";
      default: return "Rejeição: NF-e rejeitada pela autoridade de teste";
    }
  }

  // The key held for the emitter, model, series and number of `chave`
  // (digits 7 to 34) under another key; empty when none or when off.
  std::string MesmoNumero(const std::string& chave) const {
    if (!duplicidadePorNumero || chave.size() != 44) return {};
    // The 28 characters from offset 6 hold the issuer (14), model (2), series (3) and number (9).
    // Two keys that agree there but differ in the first 6 or the last 10 are the same number under
    // another key.
    for (const auto& [mantida, nota] : notas) {
      if (mantida != chave && mantida.size() == 44 && mantida.compare(6, 28, chave, 6, 28) == 0) return mantida;
    }
    return {};
  }

  // The outcome set for a key: its own, else its number's, else 100.
  int SituacaoDe(const std::string& chave) const {
    // A status set for the exact key wins over one set for its number. The nine digits of the
    // number fit an int, and a key of any other length than 44 skips the lookup by number.
    if (const auto it = situacoes.find(chave); it != situacoes.end()) return it->second;
    const auto it = chave.size() == 44 ? situacoesDoNumero.find(static_cast<int>(Numero(chave.substr(25, 9))))
                                       : situacoesDoNumero.end();
    return it == situacoesDoNumero.end() ? 100 : it->second;
  }

  // One note of a batch: its protocol, and what the authority keeps of it.
  std::string Processar(xmlNode* nfe) {
    // The order of the checks decides the answer: signature, then the same key, then the same
    // number, then the programmed status. A note is stored only after passing them all, so one
    // rejected here can be sent again under the same key.
    xmlNode* infNFe = ProcurarDentro(nfe, "infNFe");
    const std::string chave = AtributoNFe(infNFe);
    const std::string tpAmb = Campo(infNFe, "tpAmb");
    const std::string cUF = Campo(infNFe, "cUF");
    const std::string dh = AgoraBrasilia();
    if (!AssinaturaValida(nfe, "infNFe")) {
      return ProtNFe(tpAmb, chave, dh, {}, {}, 297, XmlAssinaturaInvalida());
    }
    // The protocol repeats the digest from the note's own signature, which ties it to that exact
    // document; the deception puts another digest in its place.
    const std::string digVal = engano == Engano::DigestDiferente
                                   ? std::string(kDigestDeOutroDocumento)
                                   : Campo(ProcurarDentro(nfe, "Signature"), "DigestValue");
    // Stored denials count too, so sending a denied note again is answered 204 as for an
    // authorized one.
    if (const auto it = notas.find(chave); it != notas.end()) {
      return ProtNFe(tpAmb, chave, dh, {}, {}, 204,
                     "Rejeição: Duplicidade de NF-e [nProt:" + it->second.nProt + "][dhAut:" + dh + "]");
    }
    if (const std::string mantida = MesmoNumero(chave); !mantida.empty()) {
      return ProtNFe(tpAmb, chave, dh, {}, {}, 539,
                     "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" + mantida +
                         "][nRec:" + NovoNumero(cUF) + "]");
    }
    const int cStat = SituacaoDe(chave);
    // These statuses are rejections: no number is spent and nothing is kept. 100, 110, 150 and 301
    // to 303 go on to receive a protocol and be stored.
    if (cStat != 100 && cStat != 110 && cStat != 150 && (cStat < 301 || cStat > 303)) {
      return ProtNFe(tpAmb, chave, dh, {}, {}, cStat, MotivoDaSituacao(cStat));
    }
    Nota nota;
    nota.cStat = cStat;
    nota.nProt = NovoNumero(cUF);
    // The deception swaps the environment in the protocol only, 1 for 2 and any other value for 1.
    const std::string tpAmbProtocolo = engano != Engano::OutroAmbiente ? tpAmb : tpAmb == "1" ? "2" : "1";
    nota.protNFe = ProtNFe(tpAmbProtocolo, chave, dh, nota.nProt, digVal, cStat, MotivoDaSituacao(cStat));
    notas[chave] = nota;
    return nota.protNFe;
  }

  static std::string AtributoNFe(xmlNode* infNFe) {
    const std::string id = infNFe == nullptr ? std::string() : nfe::AtributoXml(infNFe, "Id");
    // The Id is "NFe" followed by the key; an Id without that prefix is taken whole.
    return id.starts_with("NFe") ? id.substr(3) : id;
  }

  std::string RetEnviNFe(const std::string& tpAmb, const std::string& cUF, int cStat, const std::string& xMotivo,
                         const std::string& resto) {
    return std::string("<retEnviNFe xmlns=\"") + kNamespace + "\" versao=\"4.00\">" + Tag("tpAmb", tpAmb) +
           Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo) +
           Tag("cUF", cUF) + Tag("dhRecbto", AgoraBrasilia()) + resto + "</retEnviNFe>";
  }

  std::string Autorizacao(xmlNode* raiz, const std::string& queixa) {
    const std::vector<xmlNode*> notasDoLote = Filhos(raiz, "NFe");
    xmlNode* primeira = notasDoLote.empty() ? nullptr : ProcurarDentro(notasDoLote.front(), "ide");
    std::string tpAmb = Campo(primeira, "tpAmb");
    std::string cUF = Campo(primeira, "cUF");
    // A batch refused by its schema may lack these fields, but the answer still has to carry them,
    // so they are given values before the refusal is returned.
    if (tpAmb.empty()) tpAmb = "2";
    if (cUF.empty()) cUF = "35";
    if (!queixa.empty()) return RetEnviNFe(tpAmb, cUF, 225, "Rejeição: Falha no Schema XML do lote de NFe", {});
    std::vector<std::string> protocolos;
    for (xmlNode* n : notasDoLote) protocolos.push_back(Processar(n));
    // Every note of the batch has been processed by now, but a synchronous answer carries the
    // first protocol alone. front() relies on the batch having a note; one the schema refused has
    // already returned.
    if (Campo(raiz, "indSinc") == "1" && !sincronoComoAssincrono) {
      return RetEnviNFe(tpAmb, cUF, 104, "Lote processado", protocolos.front());
    }
    const std::string nRec = NovoNumero(cUF);
    // The notes are already decided at this point; the receipt only delays handing over their
    // protocols until ResultadoLote is asked for them.
    lotes[nRec] = Lote{protocolos, consultasEmProcessamento, cUF, tpAmb};
    return RetEnviNFe(tpAmb, cUF, 103, "Lote recebido com sucesso",
                      "<infRec>" + Tag("nRec", nRec) + Tag("tMed", "1") + "</infRec>");
  }

  std::string RetConsReci(const std::string& tpAmb, const std::string& nRec, int cStat, const std::string& xMotivo,
                          const std::string& cUF, const std::string& resto) {
    return std::string("<retConsReciNFe xmlns=\"") + kNamespace + "\" versao=\"4.00\">" + Tag("tpAmb", tpAmb) +
           Tag("verAplic", kVerAplic) + Tag("nRec", nRec) + Tag("cStat", std::to_string(cStat)) +
           Tag("xMotivo", xMotivo) + Tag("cUF", cUF) + Tag("dhRecbto", AgoraBrasilia()) + resto + "</retConsReciNFe>";
  }

  std::string ResultadoLote(xmlNode* raiz, const std::string& queixa) {
    std::string nRec = Campo(raiz, "nRec");
    const std::string tpAmb = Campo(raiz, "tpAmb").empty() ? "2" : Campo(raiz, "tpAmb");
    // An unusable receipt number is replaced by 15 zeros, so the answer keeps its shape.
    // NovoNumero never gives that value, so the search below finds no batch.
    if (nRec.size() != 15) nRec = std::string(15, '0');
    if (!queixa.empty()) return RetConsReci(tpAmb, nRec, 215, "Rejeição: Falha no schema XML", "35", {});
    if (engano == Engano::Lote999) return RetConsReci(tpAmb, nRec, 999, "Rejeição: Erro não catalogado", "35", {});
    // The deception only pretends the batch is missing. It stays stored, and the next query can
    // find it.
    const auto it = engano == Engano::Lote106 ? lotes.end() : lotes.find(nRec);
    if (it == lotes.end()) return RetConsReci(tpAmb, nRec, 106, "Lote não localizado", "35", {});
    Lote& lote = it->second;
    // With emProcessamento at 2, two queries get 105 and the third gets the protocols. The batch
    // is not removed, so asking again repeats the result.
    if (lote.emProcessamento > 0) {
      --lote.emProcessamento;
      return RetConsReci(tpAmb, nRec, 105, "Lote em processamento", lote.cUF, {});
    }
    std::string protocolos;
    for (const std::string& p : lote.protocolos) protocolos += p;
    return RetConsReci(tpAmb, nRec, 104, "Lote processado", lote.cUF, protocolos);
  }

  std::string Consulta(xmlNode* raiz, const std::string& queixa) {
    std::string chave = Campo(raiz, "chNFe");
    const std::string tpAmb = Campo(raiz, "tpAmb").empty() ? "2" : Campo(raiz, "tpAmb");
    // A malformed key becomes 44 zeros, so that taking the state from its first two digits and
    // echoing it below still work.
    if (chave.size() != 44 || core::SomenteNumeros(chave, false) != chave) chave = std::string(44, '0');
    const std::string cUF = chave.substr(0, 2);
    int cStat = 217;
    std::string xMotivo = "Rejeição: NF-e não consta na base de dados da SEFAZ";
    std::string resto;
    if (!queixa.empty()) {
      cStat = 215;
      xMotivo = "Rejeição: Falha no schema XML";
    } else if (const auto it = notas.find(chave); it != notas.end()) {
      cStat = it->second.cStat;
      xMotivo = cStat == 101   ? "Cancelamento de NF-e homologado"
                : cStat == 151 ? "Cancelamento de NF-e homologado fora de prazo"
                               : MotivoDaSituacao(cStat);
      // The protocol comes first, then the old-style cancellation, then the events in the order
      // they were registered.
      resto = (engano == Engano::SemProtNFe ? std::string() : it->second.protNFe) + it->second.retCancNFe;
      for (const std::string& p : it->second.procEventos) resto += p;
      if (engano == Engano::OutraChave) {
        // Everything as for the note, under the key of another.
        const std::string outra = OutraChave(chave);
        // Both keys have 44 characters, so replacing keeps the length, and the search resumes
        // after the text just written.
        for (std::size_t p = resto.find(chave); p != std::string::npos; p = resto.find(chave, p + outra.size())) {
          resto.replace(p, chave.size(), outra);
        }
        chave = outra;
      }
    }
    return std::string("<retConsSitNFe xmlns=\"") + kNamespace + "\" versao=\"4.00\">" + Tag("tpAmb", tpAmb) +
           Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo) +
           Tag("cUF", cUF) + Tag("dhRecbto", AgoraBrasilia()) + Tag("chNFe", chave) + resto + "</retConsSitNFe>";
  }

  std::string Inutilizacao(xmlNode* raiz, const std::string& queixa) {
    xmlNode* inf = ProcurarDentro(raiz, "infInut");
    const std::string tpAmb = Campo(inf, "tpAmb").empty() ? "2" : Campo(inf, "tpAmb");
    const std::string cUF = Campo(inf, "cUF").empty() ? "35" : Campo(inf, "cUF");
    // Model, series, year and limits are kept as numbers, so "1" and "001" name the same series.
    // The answer repeats the request's own text instead.
    Faixa faixa{Campo(inf, "CNPJ"),
                static_cast<int>(Numero(Campo(inf, "mod"))),
                static_cast<int>(Numero(Campo(inf, "serie"))),
                static_cast<int>(Numero(Campo(inf, "ano"))),
                Numero(Campo(inf, "nNFIni")),
                Numero(Campo(inf, "nNFFin")),
                {}};
    int cStat = 102;
    std::string xMotivo = "Inutilização de número homologado";
    if (!queixa.empty()) {
      cStat = 215;
      xMotivo = "Rejeição: Falha no schema XML";
    } else if (!AssinaturaValida(raiz, "infInut")) {
      cStat = 297;
      xMotivo = XmlAssinaturaInvalida();
    } else {
      for (const Faixa& f : faixas) {
        if (f.cnpj != faixa.cnpj || f.mod != faixa.mod || f.serie != faixa.serie || f.ano != faixa.ano) continue;
        // An identical range is reported even when an earlier one already overlapped; an overlap
        // is reported only while the status is still 102. With 10 to 20 held, a request for 15 to
        // 30 overlaps, since 10 <= 30 and 15 <= 20.
        if (f.inicio == faixa.inicio && f.fim == faixa.fim) {
          cStat = 563;
          xMotivo = "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização";
        } else if (f.inicio <= faixa.fim && faixa.inicio <= f.fim && cStat == 102) {
          cStat = 256;
          xMotivo = "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ";
        }
      }
      // Looked at only when no voided range stood in the way. A number counts as used when a
      // stored note, denied or cancelled ones included, has the same issuer, model and series and
      // falls inside the range.
      for (const auto& [chave, nota] : notas) {
        if (cStat != 102) break;
        if (chave.size() != 44) continue;
        const long long numero = Numero(chave.substr(25, 9));
        if (chave.substr(6, 14) == faixa.cnpj && Numero(chave.substr(20, 2)) == faixa.mod &&
            Numero(chave.substr(22, 3)) == faixa.serie && numero >= faixa.inicio && numero <= faixa.fim) {
          cStat = 241;
          xMotivo = "Rejeição: Um número da faixa já foi utilizado";
        }
      }
    }
    std::string nProt;
    // Only an accepted range takes a protocol and is remembered, so a refused request changes
    // nothing.
    if (cStat == 102) {
      nProt = NovoNumero(cUF);
      faixa.nProt = nProt;
      faixas.push_back(faixa);
    }
    std::string texto = std::string("<retInutNFe xmlns=\"") + kNamespace + "\" versao=\"4.00\"><infInut";
    if (!nProt.empty()) texto += " Id=\"ID" + nProt + "\"";
    texto += ">" + Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) +
             Tag("xMotivo", xMotivo) + Tag("cUF", cUF);
    if (cStat == 102) {
      texto += Tag("ano", Campo(inf, "ano")) + Tag("CNPJ", faixa.cnpj) + Tag("mod", Campo(inf, "mod")) +
               Tag("serie", Campo(inf, "serie")) + Tag("nNFIni", Campo(inf, "nNFIni")) +
               Tag("nNFFin", Campo(inf, "nNFFin"));
    }
    texto += Tag("dhRecbto", AgoraBrasilia());
    if (!nProt.empty()) texto += Tag("nProt", nProt);
    return texto + "</infInut></retInutNFe>";
  }

  std::string Evento(xmlNode* evento, const std::string& tpAmbLote) {
    xmlNode* inf = ProcurarDentro(evento, "infEvento");
    const std::string chave = Campo(inf, "chNFe");
    const std::string tpEvento = Campo(inf, "tpEvento");
    const std::string nSeq = Campo(inf, "nSeqEvento");
    const std::string cOrgao = Campo(inf, "cOrgao").empty() ? "35" : Campo(inf, "cOrgao");
    const std::string tpAmb = Campo(inf, "tpAmb").empty() ? tpAmbLote : Campo(inf, "tpAmb");
    const std::string documento = ElementoComoDocumento(evento);
    // The sequence goes in as a number, so "1" and "01" are the same event and the second is
    // refused as a duplicate.
    const std::string identidade = chave + "|" + tpEvento + "|" + std::to_string(Numero(nSeq));
    int cStat = 135;
    std::string xMotivo = "Evento registrado e vinculado a NF-e";
    const auto nota = notas.find(chave);
    // The signature comes first, so an unsigned event never reaches the list of known ones. An
    // event for an unknown note is still registered, with 136, and repeating it gives 573.
    if (!AssinaturaValida(evento, "infEvento")) {
      cStat = 297;
      xMotivo = XmlAssinaturaInvalida();
    } else if (eventos.contains(identidade)) {
      cStat = 573;
      xMotivo = "Rejeição: Duplicidade de Evento";
    } else if (nota == notas.end()) {
      cStat = 136;
      xMotivo = "Evento registrado, mas não vinculado a NF-e";
    } else if (tpEvento == "110111" && foraDoPrazo.contains(chave)) {
      cStat = 155;
      xMotivo = "Cancelamento homologado fora de prazo";
    }
    const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
    const std::string nProt = registrado ? NovoNumero(cOrgao) : std::string();
    std::string ret = "<retEvento versao=\"1.00\"><infEvento";
    if (!nProt.empty()) ret += " Id=\"ID" + nProt + "\"";
    ret += ">" + Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic) + Tag("cOrgao", cOrgao) +
           Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", xMotivo);
    if (chave.size() == 44) ret += Tag("chNFe", chave);
    if (!tpEvento.empty()) ret += Tag("tpEvento", tpEvento);
    const std::string descricao = Campo(ProcurarDentro(inf, "detEvento"), "descEvento");
    if (!descricao.empty()) ret += Tag("xEvento", descricao);
    if (!nSeq.empty()) ret += Tag("nSeqEvento", nSeq);
    ret += Tag("dhRegEvento", AgoraBrasilia());
    if (!nProt.empty()) ret += Tag("nProt", nProt);
    ret += "</infEvento></retEvento>";
    // `ret` is complete here and goes into the note with the signed event, so a later Consulta
    // returns the same pair. An event without a note is remembered only by its identity; a note
    // authorized afterwards does not show it.
    if (registrado) {
      eventos.insert(identidade);
      if (nota != notas.end()) {
        nota->second.procEventos.push_back(std::string("<procEventoNFe versao=\"1.00\">") + documento + ret +
                                           "</procEventoNFe>");
        // An accepted cancellation changes the note's own status, 151 when out of time and 101
        // otherwise, and Consulta reports it from then on.
        if (tpEvento == "110111") nota->second.cStat = cStat == 155 ? 151 : 101;
      }
    }
    return ret;
  }

  std::string Eventos(xmlNode* raiz, const std::string& queixa) {
    const std::vector<xmlNode*> lista = Filhos(raiz, "evento");
    xmlNode* primeiro = lista.empty() ? nullptr : ProcurarDentro(lista.front(), "infEvento");
    const std::string tpAmb = Campo(primeiro, "tpAmb").empty() ? "2" : Campo(primeiro, "tpAmb");
    const std::string cOrgao = Campo(primeiro, "cOrgao").empty() ? "35" : Campo(primeiro, "cOrgao");
    std::string idLote = Campo(raiz, "idLote");
    // An id that is empty, too long or not all digits is answered as "0", so the reply to a
    // malformed batch still has a usable one.
    if (idLote.empty() || core::SomenteNumeros(idLote, false) != idLote || idLote.size() > 15) idLote = "0";
    std::string texto = std::string("<retEnvEvento xmlns=\"") + kNamespace + "\" versao=\"1.00\">" +
                        Tag("idLote", idLote) + Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic) +
                        Tag("cOrgao", cOrgao);
    if (!queixa.empty()) {
      return texto + Tag("cStat", "215") + Tag("xMotivo", "Rejeição: Falha no schema XML") + "</retEnvEvento>";
    }
    texto += Tag("cStat", "128") + Tag("xMotivo", "Lote de Evento Processado");
    // The events run in the order of the batch, and each sees what the earlier ones did: the same
    // event twice in one batch gives 573 for the second.
    for (xmlNode* e : lista) texto += Evento(e, tpAmb);
    return texto + "</retEnvEvento>";
  }

  std::string Cadastro(xmlNode* raiz, const std::string& queixa) {
    xmlNode* inf = ProcurarDentro(raiz, "infCons");
    const std::string uf = Campo(inf, "UF").size() == 2 ? Campo(inf, "UF") : "SP";
    std::string documento;
    for (const char* nome : {"IE", "CNPJ", "CPF"}) {
      // Each field found replaces the one before, so with several present the last of the three is
      // echoed.
      if (xmlNode* n = ProcurarDentro(inf, nome)) documento = Tag(nome, Texto(n));
    }
    if (documento.empty()) documento = Tag("CNPJ", "00000000000000");
    std::string texto =
        std::string("<retConsCad xmlns=\"") + kNamespace + "\" versao=\"2.00\"><infCons>" + Tag("verAplic", kVerAplic);
    if (!queixa.empty()) {
      texto += Tag("cStat", "215") + Tag("xMotivo", "Rejeição: Falha no schema XML");
    } else {
      texto += Tag("cStat", "111") + Tag("xMotivo", "Consulta cadastro com uma ocorrência");
    }
    texto += Tag("UF", uf) + documento + Tag("dhCons", AgoraBrasilia()) + Tag("cUF", "35");
    // Any accepted query finds one company: fields absent from the request get fixed values, and
    // those sent come back unchanged.
    if (queixa.empty()) {
      const std::string ie = Campo(inf, "IE").empty() ? "110042490114" : Campo(inf, "IE");
      const std::string cnpj = Campo(inf, "CNPJ").empty() ? "12345678000195" : Campo(inf, "CNPJ");
      texto += "<infCad>" + Tag("IE", ie) + Tag("CNPJ", cnpj) + Tag("UF", uf) + Tag("cSit", "1") +
               Tag("indCredNFe", "1") + Tag("indCredCTe", "4") + Tag("xNome", "EMPRESA TESTE") + "</infCad>";
    }
    return texto + "</infCons></retConsCad>";
  }

  std::string Distribuicao(xmlNode* raiz, const std::string& queixa) {
    const std::string tpAmb = Campo(raiz, "tpAmb").empty() ? "2" : Campo(raiz, "tpAmb");
    // The last entry has the highest number because AdicionarDocZip numbers entries as it appends
    // them.
    const std::string maxNSU = documentos.empty() ? std::string(15, '0') : documentos.back().nsu;
    std::vector<const Documento*> achados;
    std::string ultNSU;
    if (queixa.empty()) {
      // At most 50 documents go out per answer. With 120 held and ultNSU 50, the answer brings 51
      // to 100, says ultNSU 100 and maxNSU 120, and the client asks again from 100. When nothing
      // is newer, ultNSU equals maxNSU.
      if (xmlNode* dist = ProcurarDentro(raiz, "distNSU")) {
        const long long desde = Numero(Campo(dist, "ultNSU"));
        for (const Documento& d : documentos) {
          if (Numero(d.nsu) > desde && achados.size() < 50) achados.push_back(&d);
        }
        ultNSU = achados.empty() ? maxNSU : achados.back()->nsu;
      } else if (xmlNode* cons = ProcurarDentro(raiz, "consNSU")) {
        for (const Documento& d : documentos) {
          // Compared as numbers, so the request's NSU need not be padded to 15 digits.
          if (Numero(d.nsu) == Numero(Campo(cons, "NSU"))) achados.push_back(&d);
        }
      } else if (xmlNode* porChave = ProcurarDentro(raiz, "consChNFe")) {
        for (const Documento& d : documentos) {
          if (!d.chave.empty() && d.chave == Campo(porChave, "chNFe")) achados.push_back(&d);
        }
      }
    }
    // Reached still empty for a refused request and for queries by one NSU or by key: the answer
    // takes the NSU found, or 15 zeros when there is none.
    if (ultNSU.empty()) ultNSU = achados.empty() ? std::string(15, '0') : achados.back()->nsu;
    const int cStat = !queixa.empty() ? 215 : achados.empty() ? 137 : 138;
    const char* xMotivo = cStat == 215   ? "Rejeição: Falha no schema XML"
                          : cStat == 137 ? "Nenhum documento localizado"
                                         : "Documento localizado";
    std::string texto = std::string("<retDistDFeInt xmlns=\"") + kNamespace + "\" versao=\"1.01\">" +
                        Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) +
                        Tag("xMotivo", xMotivo) + Tag("dhResp", AgoraBrasilia()) + Tag("ultNSU", ultNSU) +
                        Tag("maxNSU", maxNSU);
    if (!achados.empty()) {
      texto += "<loteDistDFeInt>";
      for (const Documento* d : achados) {
        texto += "<docZip NSU=\"" + d->nsu + "\" schema=\"" + nfe::EscaparAtributoXML(d->schema) + "\">" + d->base64 +
                 "</docZip>";
      }
      texto += "</loteDistDFeInt>";
    }
    return texto + "</retDistDFeInt>";
  }

  std::string Csc(xmlNode* raiz) {
    const std::string tpAmb = Campo(raiz, "tpAmb").empty() ? "2" : Campo(raiz, "tpAmb");
    const std::string indOp = Campo(raiz, "indOp");
    // The reference creates the issuer's list on first use, and an empty list receives a starting
    // code, so a query always has something to return.
    auto& codigos = cscs[Campo(raiz, "raizCNPJ")];
    if (codigos.empty()) codigos.emplace_back("000001", "A1P6X5B7S2O7L1R7");
    int cStat = 150;
    std::string xMotivo = "Consulta CSC realizada com sucesso";
    if (indOp == "2") {
      char id[8];
      std::snprintf(id, sizeof id, "%06zu", codigos.size() + 1);
      codigos.emplace_back(id, "NOVO" + std::string(id) + "CSC000");
      cStat = 151;
      xMotivo = "Novo CSC gerado com sucesso";
    } else if (indOp == "3") {
      const std::pair<std::string, std::string> alvo{Campo(raiz, "idCsc"), Campo(raiz, "codigoCsc")};
      // Id and code must both match for a code to be revoked; one of them alone gives 465 and
      // leaves the list as it was.
      const auto it = std::find(codigos.begin(), codigos.end(), alvo);
      if (it == codigos.end()) {
        cStat = 465;
        xMotivo = "Rejeição: CSC não confere";
      } else {
        codigos.erase(it);
        cStat = 152;
        xMotivo = "CSC revogado com sucesso";
      }
    }
    std::string texto = std::string("<retAdmCscNFCe xmlns=\"") + kNamespace + "\" versao=\"1.00\">" +
                        Tag("tpAmb", tpAmb) + Tag("indOp", indOp) + Tag("cStat", std::to_string(cStat)) +
                        Tag("xMotivo", xMotivo);
    // A query and a new code return the whole list, the new code included; a revocation returns
    // the status alone.
    if (cStat == 150 || cStat == 151) {
      for (const auto& [id, codigo] : codigos)
        texto += "<dadosCsc>" + Tag("idCsc", id) + Tag("codigoCsc", codigo) + "</dadosCsc>";
    }
    return texto + "</retAdmCscNFCe>";
  }

  std::string ConsultaDestinadas(xmlNode* raiz, const std::string& queixa) {
    const std::string tpAmb = Campo(raiz, "tpAmb").empty() ? "2" : Campo(raiz, "tpAmb");
    const bool aceita = queixa.empty();
    // No documents are held for this service, so an accepted query always gets "none found".
    return std::string("<retConsNFeDest xmlns=\"") + kNamespace + "\" versao=\"1.01\">" + Tag("tpAmb", tpAmb) +
           Tag("verAplic", kVerAplic) + Tag("cStat", aceita ? "137" : "215") +
           Tag("xMotivo",
               aceita ? "Nenhum documento localizado para o destinatário" : "Rejeição: Falha no schema XML") +
           Tag("dhResp", AgoraBrasilia()) + Tag("indCont", "0") + Tag("ultNSU", "0") + "</retConsNFeDest>";
  }

  std::string Download(xmlNode* raiz, const std::string& queixa) {
    const std::string tpAmb = Campo(raiz, "tpAmb").empty() ? "2" : Campo(raiz, "tpAmb");
    std::string texto = std::string("<retDownloadNFe xmlns=\"") + kNamespace + "\" versao=\"1.00\">" +
                        Tag("tpAmb", tpAmb) + Tag("verAplic", kVerAplic);
    if (!queixa.empty()) {
      return texto + Tag("cStat", "215") + Tag("xMotivo", "Rejeição: Falha no schema XML") +
             Tag("dhResp", AgoraBrasilia()) + "</retDownloadNFe>";
    }
    texto += Tag("cStat", "139") + Tag("xMotivo", "Pedido de Download processado") + Tag("dhResp", AgoraBrasilia());
    // Each key has its own result, in the order asked: one without content gets 632 while the
    // others are still delivered. The outer 139 says only that the request was processed.
    for (xmlNode* chave : Filhos(raiz, "chNFe")) {
      const std::string ch = Texto(chave);
      texto += "<retNFe>" + Tag("chNFe", ch);
      if (const auto it = downloads.find(ch); it != downloads.end()) {
        texto += Tag("cStat", "140") + Tag("xMotivo", "Download disponibilizado") + "<procNFeZip>" +
                 core::Base64(AutoridadeFiscalLocal::Gzip(it->second)) + "</procNFeZip>";
      } else {
        texto += Tag("cStat", "632") + Tag("xMotivo", "Rejeição: NF-e indisponível para download");
      }
      texto += "</retNFe>";
    }
    return texto + "</retDownloadNFe>";
  }

  std::string Responder(const std::string& raiz, xmlNode* mensagem, const std::string& queixa) {
    // Cleared per request, so a signature refused earlier is not recorded against this one.
    queixaAssinatura.clear();
    if (raiz == "consStatServ") {
      if (!queixa.empty()) {
        return std::string("<retConsStatServ xmlns=\"") + kNamespace + "\" versao=\"4.00\">" +
               Tag("tpAmb", Campo(mensagem, "tpAmb") == "1" ? "1" : "2") + Tag("verAplic", kVerAplic) +
               Tag("cStat", "215") + Tag("xMotivo", "Rejeição: Falha no schema XML") + Tag("cUF", "35") +
               Tag("dhRecbto", AgoraBrasilia()) + "</retConsStatServ>";
      }
      return Status(mensagem);
    }
    if (raiz == "enviNFe") return Autorizacao(mensagem, queixa);
    if (raiz == "consReciNFe") return ResultadoLote(mensagem, queixa);
    if (raiz == "consSitNFe") return Consulta(mensagem, queixa);
    if (raiz == "inutNFe") return Inutilizacao(mensagem, queixa);
    if (raiz == "envEvento") return Eventos(mensagem, queixa);
    if (raiz == "ConsCad") return Cadastro(mensagem, queixa);
    if (raiz == "admCscNFCe") return Csc(mensagem);
    if (raiz == "consNFeDest") return ConsultaDestinadas(mensagem, queixa);
    if (raiz == "downloadNFe") return Download(mensagem, queixa);
    // Atender calls this only with a root listed in kServicos, and every other one has its branch
    // above, so what is left is distDFeInt.
    return Distribuicao(mensagem, queixa);
  }
};

AutoridadeFiscalLocal::AutoridadeFiscalLocal() : AutoridadeFiscalLocal(Configuracao{}) {}

AutoridadeFiscalLocal::AutoridadeFiscalLocal(Configuracao configuracao) : estado_(std::make_unique<Estado>()) {
  estado_->pastaSchemas =
      configuracao.pastaSchemas.empty() ? std::filesystem::path(KVT_ESQUEMAS_NFE) : configuracao.pastaSchemas;
  nfe::IniciarXmlSec();
  // The server comes last: its handler uses estado_ and verifies signatures, so both have to be
  // ready before a request can arrive. The handler holds `this`, so the object must stay at the
  // same address.
  servidor_ = std::make_unique<ServidorTlsMutuo>([this](const ServidorTlsMutuo::Requisicao& r) { return Atender(r); },
                                                 configuracao.tls);
}

// Stops the server while estado_ still exists, since its handler reaches the state through `this`.
AutoridadeFiscalLocal::~AutoridadeFiscalLocal() { Parar(); }

void AutoridadeFiscalLocal::Parar() { servidor_->Parar(); }

std::uint16_t AutoridadeFiscalLocal::Porta() const { return servidor_->Porta(); }

std::string AutoridadeFiscalLocal::Url(const std::string& caminho) const { return servidor_->Url(caminho); }

std::string AutoridadeFiscalLocal::TabelaServicos() const {
  static constexpr const char* kLugares[] = {
      "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS",   "MT",   "PA",     "PB",     "PE",
      "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO", "SVAN", "SVRS", "SVC-AN", "SVC-RS", "AN"};
  // Each section lists the same addresses on this server, whatever the model, place or
  // environment, so a client finds the local authority under any of them. The section NFe_SP_H,
  // for one, has a line NfeStatusServico_4.00 with the path of that service.
  std::string texto = "; The local tax authority of the tests, at " + Url() + "\n";
  for (const char* modelo : {"NFe", "NFCe"}) {
    for (const char* lugar : kLugares) {
      for (const char* ambiente : {"P", "H"}) {
        texto += std::string("\n[") + modelo + "_" + lugar + "_" + ambiente + "]\n";
        for (const Servico& s : kServicos) {
          texto += std::string(s.chaveTabela) + "_" + s.versaoTabela + "=" + Url(s.caminho) + "\n";
        }
      }
    }
  }
  return texto;
}

void AutoridadeFiscalLocal::Programar(const std::string& raiz, Falha falha, int vezes) {
  std::lock_guard lock(estado_->mutex);
  // One entry per request to be failed. An entry is spent only by a request whose root and SOAP
  // action were recognized, and zero or less adds none.
  for (int i = 0; i < vezes; ++i) estado_->falhas[raiz].push_back(falha);
}

void AutoridadeFiscalLocal::Enganar(const std::string& raiz, Engano engano, int vezes) {
  std::lock_guard lock(estado_->mutex);
  // Spent only by a request that gets as far as being processed; one answered by an early failure
  // leaves the deception in the queue.
  for (int i = 0; i < vezes; ++i) estado_->enganos[raiz].push_back(engano);
}

void AutoridadeFiscalLocal::AposProcessar(const std::string& raiz, std::function<void()> gancho) {
  std::lock_guard lock(estado_->mutex);
  // Each call serves one request. The hook runs after the state has changed and before the answer
  // is sent, without the mutex, so it may call the methods of this class.
  estado_->ganchos[raiz].push_back(std::move(gancho));
}

void AutoridadeFiscalLocal::DefinirConsultasEmProcessamento(int vezes) {
  std::lock_guard lock(estado_->mutex);
  estado_->consultasEmProcessamento = vezes;
}

void AutoridadeFiscalLocal::DefinirSituacao(const std::string& chave, int cStat) {
  std::lock_guard lock(estado_->mutex);
  estado_->situacoes[chave] = cStat;
}

void AutoridadeFiscalLocal::DefinirSituacaoDoNumero(int nNF, int cStat) {
  std::lock_guard lock(estado_->mutex);
  estado_->situacoesDoNumero[nNF] = cStat;
}

void AutoridadeFiscalLocal::DefinirDuplicidadePorNumero(bool ligada) {
  std::lock_guard lock(estado_->mutex);
  estado_->duplicidadePorNumero = ligada;
}

void AutoridadeFiscalLocal::DefinirSincronoComoAssincrono(bool assincrono) {
  std::lock_guard lock(estado_->mutex);
  // While on, a batch that asks for a synchronous answer is given a receipt instead, and its
  // result has to be fetched with consReciNFe.
  estado_->sincronoComoAssincrono = assincrono;
}

bool AutoridadeFiscalLocal::CancelarComInfCanc(const std::string& chave) {
  std::lock_guard lock(estado_->mutex);
  const auto it = estado_->notas.find(chave);
  // Only a note already stored can be cancelled this way; false tells the test that the key is
  // unknown. No event is registered, so the cancellation shows only in Consulta's answer.
  if (it == estado_->notas.end()) return false;
  Estado::Nota& nota = it->second;
  nota.cStat = 101;
  const std::string nProt = estado_->NovoNumero(chave.substr(0, 2));
  nota.retCancNFe = "<retCancNFe versao=\"2.00\"><infCanc>" + Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) +
                    Tag("cStat", "101") + Tag("xMotivo", "Cancelamento de NF-e homologado") +
                    Tag("cUF", chave.substr(0, 2)) + Tag("chNFe", chave) + Tag("dhRecbto", AgoraBrasilia()) +
                    Tag("nProt", nProt) + "</infCanc></retCancNFe>";
  return true;
}

void AutoridadeFiscalLocal::CancelarForaDoPrazo(const std::string& chave) {
  std::lock_guard lock(estado_->mutex);
  estado_->foraDoPrazo.insert(chave);
}

std::string AutoridadeFiscalLocal::AdicionarDocumento(std::string_view schema, std::string_view xml) {
  std::string chave;
  // The key is the 44 characters after the first <chNFe> tag, which is 7 characters long. A
  // document without that tag is stored with no key and cannot be found by one. The lock is left
  // to AdicionarDocZip.
  if (const std::size_t p = xml.find("<chNFe>"); p != std::string_view::npos) chave = xml.substr(p + 7, 44);
  return AdicionarDocZip(schema, Base64(Gzip(xml)), chave);
}

std::string AutoridadeFiscalLocal::AdicionarDocZip(std::string_view schema, std::string_view base64,
                                                   std::string_view chave) {
  std::lock_guard lock(estado_->mutex);
  char nsu[32];
  // Numbers start at 1 and follow the size of the list, from which nothing is removed, so they are
  // unique and ascending.
  std::snprintf(nsu, sizeof nsu, "%015zu", estado_->documentos.size() + 1);
  estado_->documentos.push_back({nsu, std::string(schema), std::string(base64), std::string(chave)});
  return nsu;
}

void AutoridadeFiscalLocal::AdicionarDownload(const std::string& chave, std::string_view nfeProc) {
  std::lock_guard lock(estado_->mutex);
  estado_->downloads[chave] = std::string(nfeProc);
}

std::vector<AutoridadeFiscalLocal::Pedido> AutoridadeFiscalLocal::Pedidos() const {
  std::lock_guard lock(estado_->mutex);
  return estado_->pedidos;
}

std::vector<AutoridadeFiscalLocal::Pedido> AutoridadeFiscalLocal::PedidosDe(std::string_view raiz) const {
  std::vector<Pedido> lista;
  // Pedidos returns a copy made under the lock, so the entries can be moved out of it without
  // touching the record.
  for (Pedido& p : Pedidos()) {
    if (p.raiz == raiz) lista.push_back(std::move(p));
  }
  return lista;
}

// Authorizes a note without the network: no schema check, no programmed failure and no entry in
// Pedidos. The signature, duplicate and status rules of Processar still apply, so the protocol
// returned may be a rejection.
std::string AutoridadeFiscalLocal::Autorizar(std::string_view documentoNFe) {
  nfe::DocumentoXml documento = nfe::AnalisarXml(documentoNFe);
  std::lock_guard lock(estado_->mutex);
  return estado_->Processar(xmlDocGetRootElement(documento.get()));
}

std::string AutoridadeFiscalLocal::Protocolo(const std::string& chave) const {
  std::lock_guard lock(estado_->mutex);
  const auto it = estado_->notas.find(chave);
  return it == estado_->notas.end() ? std::string() : it->second.nProt;
}

std::string AutoridadeFiscalLocal::Gzip(std::string_view dados) { return Compactar(dados, 16 + MAX_WBITS); }

std::string AutoridadeFiscalLocal::Zlib(std::string_view dados) { return Compactar(dados, MAX_WBITS); }

std::string AutoridadeFiscalLocal::Base64(std::string_view dados) { return core::Base64(dados); }

ServidorTlsMutuo::Resposta AutoridadeFiscalLocal::Atender(const ServidorTlsMutuo::Requisicao& requisicao) {
  using Resposta = ServidorTlsMutuo::Resposta;
  Pedido pedido;
  pedido.alvo = requisicao.alvo;
  // The SOAP action is a parameter of the content type, and 8 is the length of action=" with its
  // quote. Without a closing quote the rest of the header is taken, and the comparison further
  // down refuses it.
  if (const std::size_t p = requisicao.tipoConteudo.find("action=\""); p != std::string::npos) {
    const std::size_t fim = requisicao.tipoConteudo.find('"', p + 8);
    pedido.acao = requisicao.tipoConteudo.substr(p + 8, fim == std::string::npos ? fim : fim - p - 8);
  }

  // The envelope, read as guardedly as the client reads our answers.
  nfe::DocumentoXml envelope;
  try {
    envelope = nfe::AnalisarXml(requisicao.corpo);
  } catch (const std::exception& e) {
    // Even a request that cannot be read is recorded, with its complaint, so a test can see that
    // it arrived. The lock is held only for this, as nothing after it needs the state.
    pedido.queixa = e.what();
    std::lock_guard lock(estado_->mutex);
    estado_->pedidos.push_back(pedido);
    return FaltaDoRemetente("Envelope SOAP inválido: " + pedido.queixa);
  }
  xmlNode* corpo = ProcurarDentro(xmlDocGetRootElement(envelope.get()), "Body");
  {
    xmlNode* elemento = nullptr;
    pedido.corpo = PrimeiroFilhoElemento(corpo, &elemento);
  }
  // The plain message is an element inside nfeDadosMsg; the compressed one is Base64 text inside
  // nfeDadosMsgZip, looked for only when the plain one is absent.
  xmlNode* dados = ProcurarDentro(corpo, "nfeDadosMsg");
  xmlNode* zip = dados == nullptr ? ProcurarDentro(corpo, "nfeDadosMsgZip") : nullptr;
  std::string mensagem;
  try {
    if (dados != nullptr) {
      xmlNode* raiz = nullptr;
      PrimeiroFilhoElemento(dados, &raiz);
      if (raiz != nullptr) mensagem = ElementoComoDocumento(raiz);
    } else if (zip != nullptr) {
      pedido.compactada = true;
      mensagem = Descompactar(DecodificarBase64(Texto(zip)));
    }
  } catch (const std::exception& e) {
    pedido.queixa = e.what();
  }
  // `raiz` points into `documento`, which is declared at this level so that it lives until the
  // answer is built.
  nfe::DocumentoXml documento;
  xmlNode* raiz = nullptr;
  if (!mensagem.empty()) {
    try {
      documento = nfe::AnalisarXml(mensagem);
      raiz = xmlDocGetRootElement(documento.get());
      pedido.raiz = std::string(TextoXml(raiz->name));
    } catch (const std::exception& e) {
      pedido.queixa = e.what();
    }
  }
  pedido.mensagem = mensagem;
  const Servico* servico = ServicoDaRaiz(pedido.raiz);

  // Everything above used only local data. From here until the answer is ready the lock is held,
  // so requests are processed one at a time and each sees the whole effect of the one before.
  std::unique_lock lock(estado_->mutex);
  // An empty body, a message that failed to decompress or parse, and an unknown root all end here;
  // the earlier complaint is kept when there is one.
  if (servico == nullptr) {
    if (pedido.queixa.empty()) pedido.queixa = "Mensagem não reconhecida";
    estado_->pedidos.push_back(pedido);
    return FaltaDoRemetente("Mensagem não reconhecida: " + pedido.queixa);
  }
  const std::string espacoNomes = std::string(kWsdl) + servico->servico;
  // For enviNFe the action has to end in NFeAutorizacao4/nfeAutorizacaoLote, with ZIP added when
  // the message came compressed.
  const std::string acaoEsperada = espacoNomes + "/" + servico->operacao + (pedido.compactada ? "ZIP" : "");
  if (pedido.acao != acaoEsperada) {
    pedido.queixa = "Ação SOAP inesperada: " + pedido.acao;
    estado_->pedidos.push_back(pedido);
    return FaltaDoRemetente("Server did not recognize the value of HTTP Header SOAPAction: " + pedido.acao + ".");
  }

  // Taken after the action check, so a request refused above does not use up a programmed failure.
  std::optional<Falha> falha;
  if (auto it = estado_->falhas.find(pedido.raiz); it != estado_->falhas.end() && !it->second.empty()) {
    falha = it->second.front();
    it->second.pop_front();
  }
  // These failures answer before any processing: the request is recorded, but no note, batch or
  // event comes of it, so sending it again starts afresh. The remaining ones wait until after
  // Responder.
  if (falha == Falha::AtrasarSemProcessar || falha == Falha::FalhaSoap || falha == Falha::FalhaSoapRemetente ||
      falha == Falha::NaoXml || falha == Falha::ComDTD) {
    estado_->pedidos.push_back(pedido);
    switch (*falha) {
      case Falha::AtrasarSemProcessar: return Resposta::Segurar();
      case Falha::FalhaSoap: return Resposta::FalhaSoap("Falha interna do servidor da autoridade");
      case Falha::FalhaSoapRemetente: return FaltaDoRemetente("Rejeição: mensagem recusada pela autoridade de teste");
      case Falha::NaoXml: {
        Resposta r;
        r.corpo = "Servico temporariamente indisponivel";
        return r;
      }
      default: {
        Resposta r;
        r.corpo =
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x \"x\">]>"
            "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
            "<nfeResultMsg>&x;</nfeResultMsg></soap12:Body></soap12:Envelope>";
        return r;
      }
    }
  }

  // A complaint does not end the request: Responder receives it and answers with the service's own
  // rejection, as 225 for enviNFe and 215 for the others that check a schema.
  pedido.queixa = estado_->Validar(mensagem, servico->schema);
  if (pedido.queixa.empty() && pedido.raiz == "envEvento") {
    for (xmlNode* evento : Filhos(raiz, "evento")) {
      xmlNode* inf = ProcurarDentro(evento, "infEvento");
      // An NFC-e's EPEC has its own layout, which the NF-e schema of EPEC
      // does not describe.
      const std::string chave = Campo(inf, "chNFe");
      const bool epecNFCe = Campo(inf, "tpEvento") == "110140" && chave.size() == 44 && chave.substr(20, 2) == "65";
      // The generic schema has already passed; this adds the layout of each event's type, and the
      // first complaint ends the search. In an NFC-e's key the model, at offset 20, is 65.
      const char* schema = epecNFCe ? nullptr : SchemaDoEvento(Campo(inf, "tpEvento"));
      if (schema != nullptr) pedido.queixa = estado_->Validar(mensagem, schema);
      if (!pedido.queixa.empty()) break;
    }
  }
  // Taken only now, right before processing, so that it applies to this request alone; both ways
  // out of the block below clear it.
  if (auto it = estado_->enganos.find(pedido.raiz); it != estado_->enganos.end() && !it->second.empty()) {
    estado_->engano = it->second.front();
    it->second.pop_front();
  }
  std::string resposta;
  try {
    resposta = estado_->Responder(pedido.raiz, raiz, pedido.queixa);
    estado_->engano.reset();
  } catch (const std::exception& e) {
    estado_->engano.reset();
    // A request the authority cannot make sense of gets its Fault; the
    // authority goes on serving.
    pedido.queixa = e.what();
    estado_->pedidos.push_back(pedido);
    return Resposta::FalhaSoap("Falha ao processar a mensagem: " + pedido.queixa);
  }
  // A refused signature is not a schema complaint, so it is added only after the answer was built,
  // for the test to read in Pedidos.
  if (pedido.queixa.empty()) pedido.queixa = estado_->queixaAssinatura;
  estado_->pedidos.push_back(pedido);
  std::function<void()> gancho;
  if (auto it = estado_->ganchos.find(pedido.raiz); it != estado_->ganchos.end() && !it->second.empty()) {
    gancho = std::move(it->second.front());
    it->second.pop_front();
  }
  // The mutex is not recursive, and a hook that calls Autorizar or Protocolo would hang if it were
  // still held. The answer is already fixed in `resposta`, so what the hook changes shows only in
  // later requests.
  lock.unlock();
  if (gancho) gancho();

  // The state has already changed when these failures reach the client: a note was authorized
  // although its answer never came. Sending it again gives 204, and a query by key finds it.
  if (falha == Falha::AtrasarAposProcessar) return Resposta::Segurar();
  if (falha == Falha::CairAposProcessar) return Resposta::Cair();
  if (falha == Falha::FalhaSoapAposProcessar) return Resposta::FalhaSoap("Falha interna do servidor da autoridade");
  if (falha == Falha::ErroHttpAposProcessar) return Resposta::Status(500, "Internal Server Error");
  // The distribution service wraps its result in two elements of its own, where the others use
  // nfeResultMsg.
  if (pedido.raiz == "distDFeInt") {
    return Resposta::Soap("<nfeDistDFeInteresseResponse xmlns=\"" + espacoNomes + "\"><nfeDistDFeInteresseResult>" +
                          resposta + "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse>");
  }
  return Resposta::Soap("<nfeResultMsg xmlns=\"" + espacoNomes + "\">" + resposta + "</nfeResultMsg>");
}

}  // namespace kvt::teste
