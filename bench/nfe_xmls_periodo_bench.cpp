// A company's archived NF-e of a period as one JSON array: the REST call
// TdmServerNotaFiscal.XMLsNotasFiscaisPeriodo over a loopback keep-alive
// connection (login, the dispatcher, the invoice query and the correction
// letters' query, 1,000 NF-e files plus letters and cancellations read
// from the archive, the JSON written and sent), against a plain loop in
// the same run: the same two queries prepared on one connection, the same
// files read with one fread each and the same JSON written with the
// server's fastest JSON writer. Before measuring, both answers are checked
// to be the same bytes.
//
// The set-up writes 1,000 invoices of one day (every tenth with a
// correction letter, every twentieth cancelled) and their archive files: a
// 10-item nfeProc of about 10 KB each. Figures are listings per second.
// Goal: the REST call at 70% of the loop or better.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Boost.Asio as packaged uses std::exchange without including <utility>.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <ctime>
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_carga.h"
#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "commerce/registro_comercio.h"
#include "core/db/connection.h"
#include "core/json/json_buffer.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "finance/registro_financeiro.h"
#include "nfe/model/codes/chave_acesso.h"
#include "rest/memoria_corpos.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"

namespace {

namespace db = kvt::core::db;
namespace fs = std::filesystem;
namespace bhttp = boost::beast::http;
using kvt::core::DateTime;
using kvt::core::Parametros;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";
constexpr int kNotas = 1000;
constexpr int kItens = 10;
const DateTime kDia = DateTime::FromDate(2026, 3, 10);

std::string N(long v) { return std::to_string(v); }

std::string ChaveAcesso(int numero) {
  // 43 digits for the benchmark's numbers; room for any int so the
  // compiler sees no truncation.
  char corpo[64];
  std::snprintf(corpo, sizeof corpo, "352603%s55001%09d1%08d", kvt::teste::PkiTeste::kCNPJEmpresa, numero,
                numero * 7 + 12345);
  int digito = 0;
  kvt::nfe::CalcularDigitoChave(digito, corpo);
  return std::string(corpo) + static_cast<char>('0' + digito);
}

// An authorised 10-item NF-e as the archive keeps it (nfeProc, signature
// and protocol), about 10 KB.
std::string NFeProc(const std::string& chave, int numero) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
      "versao=\"4.00\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" +
      chave +
      "\" versao=\"4.00\"><ide><cUF>35</cUF><cNF>00012345</cNF><natOp>Venda de mercadoria</natOp>"
      "<mod>55</mod><serie>1</serie><nNF>" +
      N(numero) +
      "</nNF><dhEmi>2026-03-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
      "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>1</cDV><tpAmb>2</tpAmb>"
      "<finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
      "<verProc>1.0.0</verProc></ide><emit><CNPJ>12345678000195</CNPJ><xNome>Peças Paulistas "
      "Comércio de Parafusos Ltda</xNome><enderEmit><xLgr>Rua São Bento</xLgr><nro>100</nro>"
      "<xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>São Paulo</xMun><UF>SP</UF>"
      "<CEP>01010000</CEP></enderEmit><IE>111111111111</IE><CRT>3</CRT></emit><dest>"
      "<CNPJ>98765432000198</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
      "FISCAL</xNome><enderDest><xLgr>Avenida Paulista</xLgr><nro>1000</nro><xBairro>Bela Vista"
      "</xBairro><cMun>3550308</cMun><xMun>São Paulo</xMun><UF>SP</UF></enderDest><indIEDest>1"
      "</indIEDest><IE>222222222222</IE><email>compras@cliente.test</email></dest>";
  for (int i = 1; i <= kItens; ++i) {
    xml += "<det nItem=\"" + N(i) + "\"><prod><cProd>P" + N(1000 + i) +
           "</cProd><cEAN>SEM GTIN</cEAN><xProd>Parafuso sextavado aço inox M" + N(i) +
           " x 40 mm</xProd><NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>3.0000</qCom>"
           "<vUnCom>2.5000000000</vUnCom><vProd>7.50</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
           "<qTrib>3.0000</qTrib><vUnTrib>2.5000000000</vUnTrib><indTot>1</indTot></prod><imposto>"
           "<vTotTrib>1.20</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>7.50</vBC>"
           "<pICMS>18.00</pICMS><vICMS>1.35</vICMS></ICMS00></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS>"
           "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto></det>";
  }
  xml +=
      "<total><ICMSTot><vBC>75.00</vBC><vICMS>13.50</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
      "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>75.00</vProd>"
      "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
      "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
      "<vNF>75.00</vNF><vTotTrib>12.00</vTotTrib></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
      "<pag><detPag><tPag>01</tPag><vPag>75.00</vPag></detPag></pag></infNFe><Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe" +
      chave +
      "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
      "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>"
      "q1w2e3r4t5y6u7i8o9p0a1s2d3f=</DigestValue></Reference></SignedInfo><SignatureValue>";
  for (int i = 0; i < 344; ++i) xml += static_cast<char>('A' + (i * 7 + numero) % 26);
  xml += "</SignatureValue><KeyInfo><X509Data><X509Certificate>";
  for (int i = 0; i < 1800; ++i) xml += static_cast<char>('a' + (i * 11 + numero) % 26);
  xml +=
      "</X509Certificate></X509Data></KeyInfo></Signature></NFe><protNFe versao=\"4.00\"><infProt>"
      "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" +
      chave + "</chNFe><dhRecbto>2026-03-10T10:00:01-03:00</dhRecbto><nProt>1352600000" + N(10000 + numero) +
      "</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
      "NF-e</xMotivo></infProt></protNFe></nfeProc>";
  return xml;
}

std::string Evento(const std::string& chave, const char* tipo, const char* texto) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento versao=\"1.00\"><infEvento Id=\"ID" +
         std::string(tipo) + chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" +
         chave + "</chNFe><dhEvento>2026-03-10T15:00:00-03:00</dhEvento><tpEvento>" + tipo +
         "</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versao=\"1.00\">" + texto +
         "</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><xMotivo>"
         "Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
         chave + "</chNFe><nProt>135260000099999</nProt></infEvento></retEvento></procEventoNFe>";
}

// Finance and commerce registered on the people benchmarks' database, the
// 1,000 invoices of the day and their archive.
class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-nfe-xmls-periodo", kSenha), pasta_("kvt-nfe-xmls-bench") {
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    kvt::finance::RegistrarFinanceiro(registros);
    kvt::commerce::RegistrarComercio(registros);
    kvt::commerce::ConfiguracaoEmissaoNFe emissao;
    emissao.pastaXMLs = pasta_ / "XLMs";
    kvt::commerce::DefinirConfiguracaoEmissaoNFe(emissao);

    db::Connection c(config());
    c.StartTransaction();
    empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    for (int i = 1; i <= kNotas; ++i) {
      const std::string chave = ChaveAcesso(i);
      const bool cancelada = i % 20 == 0;
      Parametros p;
      p.ParamByName("EMISSAO").SetDateTime(kDia + (8.0 + i * 0.01) / 24);
      p.ParamByName("ACESSO").SetText(chave);
      c.Execute(
          "INSERT INTO TNOTA_FISCAL (NCHEMPRESA, NNUMERO, NMODELO, NSERIE, NVALOR_TOTAL, TCHAVE_ACESSO, "
          "DDATA_HORA_EMISSAO, LASSINADA, LTRANSMITIDA, LCANCELADA, TPROTOCOLO_CANCELAMENTO) VALUES (" +
              N(empresa) + ", " + N(i) + ", 55, 1, 75, :ACESSO, :EMISSAO, 1, 1, " + (cancelada ? "1" : "0") + ", " +
              (cancelada ? "'1352600000" + N(50000 + i) + "'" : "NULL") + ")",
          &p);
      kvt::commerce::GravarArquivoXML(kvt::commerce::NomeArquivoNFe(chave), NFeProc(chave, i));
      if (i % 10 == 0) {
        const int nota = static_cast<int>(c.ScalarInteger("SELECT MAX(CHAVE) FROM TNOTA_FISCAL"));
        kvt::bench::InserirLinha(c, "TCARTAS_CORRECAO_NFE",
                                 "NCHNOTA_FISCAL, DDATA_HORA_CORRECAO, MCORRECAO, NSEQUENCIA",
                                 N(nota) + ", '2026-03-10 15:00:00', 'Correção do peso bruto', 1");
        kvt::commerce::GravarArquivoXML(
            kvt::commerce::NomeArquivoCCe(1, chave),
            Evento(chave, "110110",
                   "<descEvento>Carta de Correção</descEvento><xCorrecao>Correção do peso bruto "
                   "para 12,5 kg</xCorrecao>"));
      }
      if (cancelada) {
        kvt::commerce::GravarArquivoXML(
            kvt::commerce::NomeArquivoCancelamento(chave),
            Evento(chave, "110111",
                   "<descEvento>Cancelamento</descEvento><xJust>Pedido desfeito pelo cliente"
                   "</xJust>"));
      }
    }
    c.Commit();
  }
  const kvt::rest::RegistroModulos& modulosComercio() const { return modulos_; }
  const fs::path& pasta() const { return pasta_.Caminho(); }
  int empresa = 0;

 private:
  kvt::rest::RegistroModulos modulos_;
  kvt::teste::PastaTemporaria pasta_;  // a folder of this run's own: two runs at once must not meet
};

// The REST call on one keep-alive loopback connection with Basic credentials.
class LacoRest {
 public:
  LacoRest(std::uint16_t porta, int empresa)
      : socket_(io_),
        alvo_("/kvt/rest/TdmServerNotaFiscal/XMLsNotasFiscaisPeriodo/" + N(empresa) + "/10%2F03%2F2026/10%2F03%2F2026"),
        autorizacao_(kvt::bench::CabecalhoBasic(kUsuario, kSenha)) {
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), porta});
    socket_.set_option(boost::asio::ip::tcp::no_delay(true));
    buffer_.reserve(64 * 1024);
  }

  // The reply's body, read straight into a buffer kept from call to call,
  // whether it comes with its length or in chunks.
  const std::string& Listar() {
    bhttp::request<bhttp::empty_body> pedido{bhttp::verb::get, alvo_, 11};
    pedido.set(bhttp::field::host, "127.0.0.1");
    pedido.set(bhttp::field::authorization, autorizacao_);
    pedido.keep_alive(true);
    bhttp::write(socket_, pedido);
    bhttp::response_parser<bhttp::empty_body> leitor;
    leitor.body_limit(std::uint64_t{1} << 40);
    bhttp::read_header(socket_, buffer_, leitor);
    usado_ = 0;
    if (const auto tamanho = leitor.content_length()) {
      Ler(static_cast<std::size_t>(*tamanho));
    } else if (leitor.chunked()) {
      // Each chunk: its size line, its bytes, its line end; no trailer.
      for (;;) {
        const std::size_t pedaco = std::stoul(Linha(), nullptr, 16);
        if (pedaco == 0) break;
        Ler(pedaco);
        Linha();
      }
      Linha();
    } else {
      throw std::runtime_error("over REST: a reply without Content-Length or chunks");
    }
    corpo_.resize(usado_);
    if (leitor.get().result_int() != 200) throw std::runtime_error("over REST: " + corpo_);
    return corpo_;
  }

 private:
  // `n` more bytes of the body: what the buffer holds, then the rest from
  // the socket straight into the body.
  void Ler(std::size_t n) {
    if (usado_ + n > corpo_.size()) corpo_.resize(std::max(usado_ + n, 2 * corpo_.size()));
    const std::size_t junto = std::min(buffer_.size(), n);
    boost::asio::buffer_copy(boost::asio::buffer(corpo_.data() + usado_, junto), buffer_.data());
    buffer_.consume(junto);
    boost::asio::read(socket_, boost::asio::buffer(corpo_.data() + usado_ + junto, n - junto));
    usado_ += n;
  }

  // The next line, without its end.
  std::string Linha() {
    for (;;) {
      const std::string_view lido(static_cast<const char*>(buffer_.data().data()), buffer_.size());
      const std::size_t fim = lido.find("\r\n");
      if (fim != std::string_view::npos) {
        std::string linha(lido.substr(0, fim));
        buffer_.consume(fim + 2);
        return linha;
      }
      buffer_.commit(socket_.read_some(buffer_.prepare(512)));
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  std::string corpo_;
  std::size_t usado_ = 0;
  std::string alvo_;
  std::string autorizacao_;
};

// The plain loop: two prepared queries, one read per file, the JSON
// written by hand.
class LacoDireto {
 public:
  explicit LacoDireto(const Banco& banco)
      : conexao_(banco.config()), pasta_(::open((banco.pasta() / "XLMs").c_str(), O_RDONLY | O_DIRECTORY)) {
    periodo_.ParamByName("EMPRESA").SetInteger(banco.empresa);
    periodo_.ParamByName("DATA_INICIAL").SetDate(kDia);
    periodo_.ParamByName("DATA_FINAL").SetDate(kDia);
  }

  ~LacoDireto() { ::close(pasta_); }
  LacoDireto(const LacoDireto&) = delete;
  LacoDireto& operator=(const LacoDireto&) = delete;

  std::string Listar() {
    conexao_.StartTransaction();
    conexao_.Query(
        "SELECT NF.CHAVE, NF.TCHAVE_ACESSO, COALESCE(NF.LCANCELADA, 0), NF.TPROTOCOLO_CANCELAMENTO FROM TNOTA_FISCAL NF"
        " WHERE NF.NCHEMPRESA = :EMPRESA AND NF.DDATA_HORA_EMISSAO >= :DATA_INICIAL"
        " AND NF.DDATA_HORA_EMISSAO < :DATA_FINAL + 1 ORDER BY NF.DDATA_HORA_EMISSAO",
        &periodo_, notas_);
    conexao_.Query(
        "SELECT CC.NCHNOTA_FISCAL, CC.NSEQUENCIA FROM TCARTAS_CORRECAO_NFE CC"
        " INNER JOIN TNOTA_FISCAL NF ON NF.CHAVE = CC.NCHNOTA_FISCAL WHERE NF.NCHEMPRESA = :EMPRESA"
        " AND NF.DDATA_HORA_EMISSAO >= :DATA_INICIAL AND NF.DDATA_HORA_EMISSAO < :DATA_FINAL + 1"
        " ORDER BY CC.NCHNOTA_FISCAL, CC.DDATA_HORA_CORRECAO DESC, CC.NSEQUENCIA DESC",
        &periodo_, cartas_);
    conexao_.Commit();
    porNota_.clear();
    for (std::size_t i = 0; i < cartas_.RecordCount(); ++i) {
      porNota_[cartas_.AsInteger(i, 0)].push_back(static_cast<int>(cartas_.AsInteger(i, 1)));
    }
    std::string json;
    {
      kvt::core::JsonBuffer saida(json);
      saida.Put('[');
      bool primeira = true;
      for (std::size_t i = 0; i < notas_.RecordCount(); ++i) {
        const std::string acesso = notas_.AsText(i, 1);
        if (!Ler(acesso + "-nfe.xml")) continue;
        saida.Put(primeira ? "{" : ",{");
        primeira = false;
        saida.String(acesso);
        saida.Put(":[");
        saida.String(arquivo_);
        const auto letras = porNota_.find(notas_.AsInteger(i, 0));
        if (letras != porNota_.end()) {
          for (int sequencia : letras->second) {
            if (!Ler("CCE_" + N(sequencia) + "_" + acesso + ".xml")) continue;
            saida.Put(',');
            saida.String(arquivo_);
          }
        }
        if (notas_.AsInteger(i, 2) == 1) {
          if (!Ler("CANCELAMENTO_" + acesso + ".xml")) {
            saida.Put("]}");
            continue;
          }
          saida.Put(',');
          saida.String(arquivo_);
          saida.Put("],\"protocolo_cancelamento\":");
          saida.String(notas_.AsText(i, 3));
          saida.Put('}');
        } else {
          saida.Put("],\"protocolo_cancelamento\":\"\"}");
        }
      }
      saida.Put(']');
    }
    return json;
  }

 private:
  // The file into arquivo_; false when it is missing or empty.
  bool Ler(const std::string& nome) {
    const int f = ::openat(pasta_, nome.c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return false;
    struct stat estado {};
    fstat(f, &estado);
    arquivo_.resize(static_cast<std::size_t>(estado.st_size));
    const ssize_t n = ::read(f, arquivo_.data(), arquivo_.size());
    ::close(f);
    arquivo_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return !arquivo_.empty();
  }

  db::Connection conexao_;
  int pasta_;  // the archive folder, open: each name is looked up in it alone
  Parametros periodo_;
  db::RowSet notas_;
  db::RowSet cartas_;
  std::unordered_map<std::int64_t, std::vector<int>> porNota_;
  std::string arquivo_;
};

// Milliseconds of this process's processor time per call of `passo`, over
// `segundos` of the clock: on a busy machine it moves far less than the
// clock's figures (the server's threads are this process's too).
double MsProcessadorPorPasso(const std::function<bool()>& passo, double segundos) {
  const auto agora = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  const double inicio = agora();
  const double rodou = kvt::bench::TaxaDePassos(passo, segundos);
  const double passos = rodou * segundos;
  return passos > 0 ? (agora() - inicio) / passos : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  // As a server process has it (ServidorHttp), for both loops alike.
  kvt::rest::ReutilizarMemoriaDeCorpos();
  const kvt::teste::PastaTemporaria pastaLog("kvt-nfe-xmls-bench-log");
  kvt::core::Log().Start(pastaLog.Caminho());
  int saida = 1;
  {
    Banco banco;
    kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), banco.modulosComercio());
    LacoRest rest(servidor.Porta(), banco.empresa);
    LacoDireto direto(banco);
    const std::string viaRest = rest.Listar();
    const std::string viaLaco = direto.Listar();
    if (viaRest != viaLaco) {
      std::fprintf(stderr, "the two sides answer differently (%zu and %zu bytes)\n", viaRest.size(), viaLaco.size());
    } else {
      std::printf(
          "\nXMLsNotasFiscaisPeriodo of %d archived invoices (%.1f MB of JSON) over REST on loopback, against "
          "two prepared queries, the files read and the JSON written in a plain loop:\n",
          kNotas, static_cast<double>(viaRest.size()) / (1024.0 * 1024.0));
      // The server's worker threads each make their memory for a listing of
      // this size on their first calls: they are warmed first, as a running
      // server's are.
      kvt::bench::TaxaDePassos([&] { return !rest.Listar().empty(); }, opcoes.segundos);
      const bool ok = kvt::bench::CompararEmRodadas(
          opcoes, "listings/s",
          [&](double s) { return kvt::bench::TaxaDePassos([&] { return !rest.Listar().empty(); }, s); },
          [&](double s) { return kvt::bench::TaxaDePassos([&] { return !direto.Listar().empty(); }, s); }, 70);
      const double cpuRest = MsProcessadorPorPasso([&] { return !rest.Listar().empty(); }, opcoes.segundos);
      const double cpuDireto = MsProcessadorPorPasso([&] { return !direto.Listar().empty(); }, opcoes.segundos);
      std::printf("  by processor time: REST %.1f ms, plain loop %.1f ms a listing: %.1f%%\n", cpuRest, cpuDireto,
                  cpuRest > 0 ? 100.0 * cpuDireto / cpuRest : 0);
      saida = ok ? 0 : 1;
    }
  }
  kvt::core::Log().Stop();
  return saida;
}
