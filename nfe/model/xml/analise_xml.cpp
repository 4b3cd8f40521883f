#include "nfe/model/xml/analise_xml.h"

#include <iconv.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <mutex>

#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kMarcaDeOrdemUtf8 = "\xEF\xBB\xBF";

// The element that wraps a fragment while it is checked; a fragment cannot
// close it early without leaving text after the document's end.
constexpr std::string_view kInicioEnvelope = "<kvt-fragmento>";
constexpr std::string_view kFimEnvelope = "</kvt-fragmento>";

struct LiberarContexto {
  void operator()(xmlParserCtxt* contexto) const { xmlFreeParserCtxt(contexto); }
};

// Set on the parser context when the document declares a DTD.
struct EstadoAnalise {
  bool temDtd = false;
};

// Stops the parse at the DOCTYPE, before any declaration of its subset is
// read, so that no entity is ever defined.
void RecusarDtd(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(contexto);
  static_cast<EstadoAnalise*>(ctxt->_private)->temDtd = true;
  xmlStopParser(ctxt);
}

void IniciarLibxml() {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { xmlInitParser(); });
}

std::string DescreverErro(xmlParserCtxt* contexto) {
  const xmlError* erro = xmlCtxtGetLastError(contexto);
  if (erro == nullptr || erro->message == nullptr) return "XML mal formado";
  return core::Format("XML mal formado: %s (linha %d)", core::TrimView(erro->message), erro->line);
}

// Whether the XML declaration at the start of the text names an encoding.
bool DeclaraCodificacao(std::string_view texto) {
  if (!texto.starts_with("<?xml")) return false;
  const std::size_t fim = texto.find("?>");
  return fim != std::string_view::npos && texto.substr(0, fim).find("encoding") != std::string_view::npos;
}

}  // namespace

std::string CodificacaoDeclarada(std::string_view texto) {
  texto = SemMarcaDeOrdem(texto);
  if (!DeclaraCodificacao(texto)) return {};
  const std::string_view declaracao = texto.substr(0, texto.find("?>"));
  std::size_t inicio = declaracao.find_first_of("\"'", declaracao.find("encoding"));
  if (inicio == std::string_view::npos) return {};
  const std::size_t fim = declaracao.find(declaracao[inicio], inicio + 1);
  if (fim == std::string_view::npos) return {};
  ++inicio;
  return std::string(declaracao.substr(inicio, fim - inicio));
}

std::string TrechoEmUtf8(std::string_view trecho, std::string_view codificacao) {
  if (codificacao.empty() || core::EqualsIgnoreAsciiCase(codificacao, "UTF-8")) return std::string(trecho);
  const std::string nome(codificacao);
  const iconv_t conversor = iconv_open("UTF-8", nome.c_str());
  if (conversor == reinterpret_cast<iconv_t>(-1)) {
    throw ErroXml(core::Format("Codificação não suportada: %s", nome));
  }
  std::string saida(trecho.size() * 4, '\0');  // one byte of a one-byte encoding takes at most 4
  char* entrada = const_cast<char*>(trecho.data());
  std::size_t restante = trecho.size();
  char* destino = saida.data();
  std::size_t livre = saida.size();
  const std::size_t resultado = iconv(conversor, &entrada, &restante, &destino, &livre);
  iconv_close(conversor);
  if (resultado == static_cast<std::size_t>(-1)) {
    throw ErroXml(core::Format("XML com bytes que não são da codificação %s", nome));
  }
  saida.resize(saida.size() - livre);
  return saida;
}

void LiberarDocumentoXml::operator()(_xmlDoc* documento) const { xmlFreeDoc(documento); }

std::string_view SemMarcaDeOrdem(std::string_view texto) {
  if (texto.starts_with(kMarcaDeOrdemUtf8)) texto.remove_prefix(kMarcaDeOrdemUtf8.size());
  return texto;
}

DocumentoXml AnalisarXml(std::string_view texto) {
  texto = SemMarcaDeOrdem(texto);
  if (texto.size() > kTamanhoMaximoXml) {
    throw ErroXml(core::Format("XML maior que o tamanho máximo permitido de %d bytes", kTamanhoMaximoXml));
  }
  if (core::TrimView(texto).empty()) throw ErroXml("XML vazio");
  IniciarLibxml();

  std::unique_ptr<xmlParserCtxt, LiberarContexto> contexto(xmlNewParserCtxt());
  if (!contexto) throw std::bad_alloc();
  EstadoAnalise estado;
  contexto->_private = &estado;
  contexto->sax->internalSubset = RecusarDtd;

  // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: entities are never
  // substituted and no external subset is fetched. A text that names its
  // encoding (suppliers still send ISO-8859-1) is converted by it; any other
  // is UTF-8. Either way the tree holds UTF-8.
  constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const bool declarada = DeclaraCodificacao(texto);
  DocumentoXml documento(xmlCtxtReadMemory(contexto.get(), texto.data(), static_cast<int>(texto.size()), nullptr,
                                           declarada ? nullptr : "UTF-8",
                                           declarada ? kOpcoes : kOpcoes | XML_PARSE_IGNORE_ENC));
  if (estado.temDtd) throw ErroXml("XML com declaração de DTD não é aceito");
  if (!documento || !contexto->wellFormed) throw ErroXml(DescreverErro(contexto.get()));
  return documento;
}

std::string MotivoXmlInvalido(std::string_view texto) {
  try {
    AnalisarXml(texto);
    return {};
  } catch (const ErroXml& erro) {
    return erro.what();
  }
}

std::string MotivoFragmentoXmlInvalido(std::string_view fragmento) {
  std::string envelope;
  envelope.reserve(fragmento.size() + kInicioEnvelope.size() + kFimEnvelope.size());
  envelope.append(kInicioEnvelope).append(fragmento).append(kFimEnvelope);
  return MotivoXmlInvalido(envelope);
}

}  // namespace kvt::nfe
