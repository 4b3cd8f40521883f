/*
 * Reads fields, attributes and whole groups out of an XML text through a libxml2 tree. SetArquivo
 * or CarregarArquivo stores the text, and the first look-up parses it through Documento.
 * SelecionarDocumento or rExtrai then chooses the current group, which rCampo, rAtributo and Grupo
 * read; with no group chosen they find nothing. rExtrai searches level n inside the element last
 * found at level n - 1, so outer levels have to be extracted first. Estado holds the tree, the
 * level pointers and the search shortcuts, and is replaced as a whole when the text changes.
 */
#include "nfe/model/xml/leitor.h"

#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "nfe/model/text/utf8.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/elementos_por_nome.h"
#include "nfe/model/xml/escape_xml.h"

namespace kvt::nfe {
namespace {

using core::ConversionError;
using core::DateTime;

// ---- Names and the walk over a group ---------------------------------------

// The name alone ("protNFe") or with its prefix ("ns2:protNFe"), letter case
// counting.
bool MesmoNome(const xmlChar* local, const xmlNs* ns, std::string_view nome) {
  // A node without a prefix matches the bare name only; the prefixed form is tried further down.
  if (ns == nullptr || ns->prefix == nullptr) {
    // The reader asks for names one after another over the same nodes, and
    // most differ in their first characters: compared as they are, without
    // measuring the node's name first.
    std::size_t i = 0;
    while (i < nome.size() && local[i] == static_cast<xmlChar>(nome[i])) ++i;
    // Both names must end together: "prot" against "protNFe" stops at i = 4, where the node still
    // has an "N".
    return i == nome.size() && local[i] == 0;
  }
  return TextoXml(local) == nome || NomeComPrefixo(nome, TextoXml(ns->prefix), TextoXml(local), false);
}

bool ElementoChamado(const xmlNode* no, std::string_view nome) {
  return no->type == XML_ELEMENT_NODE && MesmoNome(no->name, no->ns, nome);
}

// The item-th element named `nome` from `inicio` on, inside `raiz` (itself
// included), in document order.
xmlNode* ProcurarElemento(xmlNode* raiz, xmlNode* inicio, std::string_view nome, int item = 1) {
  // With item = 2 the first match lowers the count to 1 and the second to 0, which returns it. An
  // item of 0 or less acts as 1.
  for (xmlNode* no = inicio; no != nullptr; no = ProximoNo(no, raiz)) {
    if (ElementoChamado(no, nome) && --item <= 0) return no;
  }
  return nullptr;
}

// Strings that libxml2 allocates go back through xmlFree, not delete.
struct LiberarXml {
  void operator()(xmlChar* texto) const { xmlFree(texto); }
};

std::string ConteudoDe(const xmlNode* no) {
  // Most fields hold one text and nothing else: read in place, without the
  // copy libxml2 makes to join the texts of a whole subtree.
  const xmlNode* filho = no->children;
  if (filho == nullptr) return {};
  // CDATA, entity references and mixed content fail this test and take the general path below.
  if (filho->next == nullptr && filho->type == XML_TEXT_NODE)
    return std::string(core::TrimView(TextoXml(filho->content)));
  const std::unique_ptr<xmlChar, LiberarXml> conteudo(xmlNodeGetContent(no));
  return core::Trim(TextoXml(conteudo.get()));
}

std::optional<std::string> ValorAtributo(const xmlNode* elemento, std::string_view nome) {
  // libxml2 keeps namespace declarations in nsDef, apart from the ordinary attributes, so they
  // need their own search. "xmlns:ds" looks for the prefix "ds", plain "xmlns" for the empty one.
  if (nome == "xmlns" || nome.starts_with("xmlns:")) {
    const std::string_view prefixo = nome.size() > 6 ? nome.substr(6) : std::string_view();
    for (const xmlNs* ns = elemento->nsDef; ns != nullptr; ns = ns->next) {
      if (TextoXml(ns->prefix) == prefixo) return core::Trim(TextoXml(ns->href));
    }
    return std::nullopt;
  }
  for (const xmlAttr* atributo = elemento->properties; atributo != nullptr; atributo = atributo->next) {
    if (MesmoNome(atributo->name, atributo->ns, nome)) {
      // The cast works because xmlAttr begins with the same fields as xmlNode, including type and
      // children, and an attribute's value hangs below it as text nodes.
      return ConteudoDe(reinterpret_cast<const xmlNode*>(atributo));
    }
  }
  // Absent differs from empty here: rAtributo goes on to the next element when there is no value,
  // but stops at an empty one.
  return std::nullopt;
}

// ---- Contents by kind -------------------------------------------------------

[[noreturn]] void ConteudoInvalido(std::string_view nome, std::string_view conteudo) {
  // Callers count on this not returning: LerData and Converter have no return value on the
  // branches that end here.
  throw ConversionError(core::Format("Tag <%s> com conteúdo inválido. %s", nome, conteudo));
}

// A whole number with an optional sign; nothing else is taken.
std::int64_t LerInteiro(std::string_view nome, std::string_view conteudo) {
  std::string_view digitos = conteudo;
  // from_chars takes a leading "-" but refuses "+", so the plus is removed by hand.
  if (digitos.starts_with('+')) digitos.remove_prefix(1);
  std::int64_t valor = 0;
  const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
  // Leftover characters and overflow are both refused: "12a" stops before the "a", and a number
  // beyond 64 bits sets erro. Converter turns an empty field into 0 before it gets here.
  if (digitos.empty() || erro != std::errc() || fim != digitos.data() + digitos.size()) {
    ConteudoInvalido(nome, conteudo);
  }
  return valor;
}

// "." and "," both separate the decimals; anything else reads as 0.
double LerDecimal(std::string_view conteudo) {
  std::string texto(conteudo.starts_with('+') ? conteudo.substr(1) : conteudo);
  for (char& c : texto) {
    if (c == ',') c = '.';
  }
  double valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // from_chars would also take "inf" and "nan", hence isfinite. "10,50" gives 10.5, while
  // "1.234,56" becomes "1.234.56", stops at the second point and gives 0.
  if (erro != std::errc() || fim != texto.data() + texto.size() || !std::isfinite(valor)) return 0;
  return valor;
}

// Reads the digits at 1-based positions [inicio, inicio + tamanho).
class PartesDeData {
 public:
  // Holds views only, so both texts must outlive the object; LerData uses it within a single call.
  PartesDeData(std::string_view nome, std::string_view conteudo) : nome_(nome), conteudo_(conteudo) {}

  int Parte(std::size_t inicio, std::size_t tamanho) const {
    // Checked before the substr, so that a short text fails with the tag's name instead of
    // yielding a truncated part. Parte(6, 2) needs at least 7 bytes and reads "05" from
    // "2024-05-10".
    if (inicio + tamanho - 1 > conteudo_.size()) ConteudoInvalido(nome_, conteudo_);
    int valor = 0;
    for (const char c : conteudo_.substr(inicio - 1, tamanho)) {
      if (c < '0' || c > '9') ConteudoInvalido(nome_, conteudo_);
      valor = valor * 10 + (c - '0');
    }
    return valor;
  }

  DateTime Data(int ano, int mes, int dia) const {
    // Digits alone do not make a date: month 13 passes Parte and is refused here.
    if (!DateTime::IsValidDate(ano, mes, dia)) ConteudoInvalido(nome_, conteudo_);
    return DateTime::FromDate(ano, mes, dia);
  }

  DateTime Hora(int hora, int minuto, int segundo) const {
    if (!DateTime::IsValidTime(hora, minuto, segundo, 0)) ConteudoInvalido(nome_, conteudo_);
    return DateTime::FromTime(hora, minuto, segundo);
  }

 private:
  std::string_view nome_;
  std::string_view conteudo_;
};

// Picks the parts by fixed position for each kind. Separators are not checked, and whatever
// follows the last part is ignored: "2024-05-10T08:30:00-03:00" read as tcDatHor uses the first 19
// characters and drops the offset.
DateTime LerData(TnfeTipoCampo tipo, std::string_view nome, std::string_view conteudo) {
  const PartesDeData p(nome, conteudo);
  switch (tipo) {
    case tcDat: return p.Data(p.Parte(1, 4), p.Parte(6, 2), p.Parte(9, 2));
    case tcDatHor:
      return p.Data(p.Parte(1, 4), p.Parte(6, 2), p.Parte(9, 2)) +
             p.Hora(p.Parte(12, 2), p.Parte(15, 2), p.Parte(18, 2)).Serial();
    case tcHor: return p.Hora(p.Parte(1, 2), p.Parte(4, 2), p.Parte(7, 2));
    case tcDatCFe: return p.Data(p.Parte(1, 4), p.Parte(5, 2), p.Parte(7, 2));
    case tcHorCFe: return p.Hora(p.Parte(1, 2), p.Parte(3, 2), p.Parte(5, 2));
    // Day first, as in "10/05/2024": the year starts at position 7, the month at 4, the day at 1.
    case tcDatVcto: return p.Data(p.Parte(7, 4), p.Parte(4, 2), p.Parte(1, 2));
    case tcDatHorCFe:
      return p.Data(p.Parte(1, 4), p.Parte(5, 2), p.Parte(7, 2)) +
             p.Hora(p.Parte(9, 2), p.Parte(11, 2), p.Parte(13, 2)).Serial();
    default: ConteudoInvalido(nome, conteudo);
  }
}

// Empty content, which is also what rCampo passes for an absent element, becomes empty text, 0 or
// a default DateTime. Malformed content throws for integers and dates but reads as 0 for decimals.
core::Value Converter(TnfeTipoCampo tipo, std::string_view nome, std::string conteudo) {
  switch (tipo) {
    case tcStr:
    case tcEsp: return core::Value(std::move(conteudo));
    case tcInt: return core::Value(conteudo.empty() ? 0 : LerInteiro(nome, conteudo));
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe10: return core::Value(conteudo.empty() ? 0.0 : LerDecimal(conteudo));
    // These kinds cannot be read back, so they throw even when the content is empty.
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr: ConteudoInvalido(nome, conteudo);
    default: return core::Value::Timestamp(conteudo.empty() ? DateTime() : LerData(tipo, nome, conteudo));
  }
}

std::string LerFluxo(std::istream& fluxo) {
  std::string texto;
  char bloco[65536];
  // The last block is usually short: read then fails, but gcount still says how much arrived. For
  // 70000 bytes the second read fails with 4464 bytes, which must be appended.
  while (fluxo.read(bloco, sizeof bloco) || fluxo.gcount() > 0) {
    texto.append(bloco, static_cast<std::size_t>(fluxo.gcount()));
    // Tested after each block, so an oversized stream is dropped early instead of being held
    // whole. The extra 3 bytes leave room for a UTF-8 byte order mark, removed at the end.
    if (texto.size() > kTamanhoMaximoXml + 3) {
      throw std::runtime_error(core::Format("XML maior que o tamanho máximo permitido de %d bytes", kTamanhoMaximoXml));
    }
  }
  // Reaching the end also sets the fail state, so only bad() tells a real read error.
  if (fluxo.bad()) throw std::runtime_error("Erro ao ler o XML");
  return std::string(SemMarcaDeOrdem(texto));
}

}  // namespace

struct TLeitor::Estado {
  // The last item found at a level: readers visit items 1, 2, 3... of a
  // group (and come back to the current one after reading inside it), so
  // a search goes on from the item before instead of counting again from
  // the start.
  struct UltimoItem {
    // acima, nome and item together identify the search; a null achado means there is nothing to
    // resume from.
    const xmlNode* acima = nullptr;
    std::string nome;
    int item = 0;
    xmlNode* achado = nullptr;
  };

  DocumentoXml documento;
  bool analisado = false;
  // Level 0 is the document node; a null level has never been found.
  std::array<xmlNode*, kNivelMaximo + 1> niveis{};
  // Indexed by the level being searched for, while elementos is indexed by the level searched in.
  std::array<UltimoItem, kNivelMaximo + 1> ultimos{};
  // Each level's group by element name, built the first time the group is
  // searched: the reader looks for many elements a group does not have.
  std::array<ElementosPorNome, kNivelMaximo + 1> elementos;
  // Null while nothing is selected, which is also how a failed rExtrai leaves it.
  xmlNode* grupo = nullptr;
  int nivelGrupo = 0;  // the level whose group is the current one

  const ElementosPorNome& Elementos(int nivel) {
    ElementosPorNome& indice = elementos[static_cast<std::size_t>(nivel)];
    xmlNode* raiz = niveis[static_cast<std::size_t>(nivel)];
    // Moving a level to another element changes its root, and that alone triggers a new index.
    // Repeated searches in the same group reuse the old one.
    if (indice.Raiz() != raiz) indice.Indexar(raiz);
    return indice;
  }
};

TLeitor::TLeitor() : estado_(std::make_unique<Estado>()) {}
// Defined here because destroying estado_ needs the complete Estado.
TLeitor::~TLeitor() = default;

void TLeitor::SetArquivo(std::string texto) {
  arquivo_ = std::move(texto);
  // A new Estado drops the tree together with the pointers into it, so no level or group can refer
  // to the old document. Parsing waits for the first look-up.
  estado_ = std::make_unique<Estado>();
}

bool TLeitor::CarregarArquivo(const std::filesystem::path& caminhoArquivo) {
  std::ifstream arquivo(caminhoArquivo, std::ios::binary);
  if (!arquivo) throw std::runtime_error(core::Format("Arquivo não encontrado: %s", caminhoArquivo.string()));
  // LerFluxo finishes before anything is replaced, so a failed read leaves the previous document
  // in place. Failure is reported by exception; the result is always true.
  SetArquivo(LerFluxo(arquivo));
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& stream) {
  SetArquivo(LerFluxo(stream));
  return true;
}

TLeitor::Estado& TLeitor::Documento() {
  if (!estado_->analisado) {
    // A blank text is no document: every look-up finds nothing.
    if (!core::TrimView(SemMarcaDeOrdem(arquivo_)).empty()) {
      estado_->documento = AnalisarXml(arquivo_);
      // The document node can stand as level 0 because xmlDoc shares its leading fields with
      // xmlNode.
      estado_->niveis[0] = reinterpret_cast<xmlNode*>(estado_->documento.get());
    }
    // Set last: if the parse throws, the next look-up tries again instead of treating the text as
    // an empty document.
    estado_->analisado = true;
  }
  return *estado_;
}

void TLeitor::SelecionarDocumento() {
  Estado& estado = Documento();
  // For a blank text niveis[0] is null, so no group is selected.
  estado.grupo = estado.niveis[0];
  estado.nivelGrupo = 0;
}

std::string TLeitor::Grupo() const {
  const xmlNode* grupo = estado_->grupo;
  if (grupo == nullptr) return {};
  // The whole document comes back as the text that was loaded, not as a new serialization.
  if (grupo->type == XML_DOCUMENT_NODE) return arquivo_;
  const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  if (!buffer) throw std::bad_alloc();
  // Level 0 and format 0 keep libxml2 from adding indentation, so the blanks inside the group stay
  // as parsed.
  xmlNodeDump(buffer.get(), estado_->documento.get(), const_cast<xmlNode*>(grupo), 0, 0);
  return core::Trim(TextoXml(xmlBufferContent(buffer.get())));
}

// Finds the namespaces the group uses but that an ancestor declares. One walk collects the
// declarations inside the group, a second collects the uses not among them. For an NFe inside
// <nfeProc xmlns="u"> that declares nothing itself, the result is ' xmlns="u"'.
std::string TLeitor::DeclaracoesHerdadas() const {
  xmlNode* grupo = estado_->grupo;
  if (grupo == nullptr || grupo->type != XML_ELEMENT_NODE) return {};
  std::vector<const xmlNs*> declarados;
  for (xmlNode* no = grupo; no != nullptr; no = ProximoNo(no, grupo)) {
    if (no->type != XML_ELEMENT_NODE) continue;
    for (const xmlNs* ns = no->nsDef; ns != nullptr; ns = ns->next) declarados.push_back(ns);
  }
  std::vector<const xmlNs*> herdados;
  const auto usar = [&](const xmlNs* ns) {
    // The prefix "xml" is bound by the XML standard itself and needs no declaration.
    if (ns == nullptr || TextoXml(ns->prefix) == "xml") return;
    // Compared by pointer: a libxml2 node refers to the very xmlNs declaration that applies to it.
    if (std::find(declarados.begin(), declarados.end(), ns) != declarados.end()) return;
    if (std::find(herdados.begin(), herdados.end(), ns) == herdados.end()) herdados.push_back(ns);
  };
  for (xmlNode* no = grupo; no != nullptr; no = ProximoNo(no, grupo)) {
    if (no->type != XML_ELEMENT_NODE) continue;
    usar(no->ns);
    for (const xmlAttr* atributo = no->properties; atributo != nullptr; atributo = atributo->next) usar(atributo->ns);
  }
  std::string declaracoes;
  for (const xmlNs* ns : herdados) {
    // The leading blank lets ComDeclaracoes insert the text straight after the element's name.
    declaracoes += " xmlns";
    if (ns->prefix != nullptr) declaracoes += ":" + std::string(TextoXml(ns->prefix));
    const std::string_view href = TextoXml(ns->href);
    // Namespace names are plain URIs: escaped only when one is not.
    const bool simples = href.find_first_of("&<>\"'\r\n\t") == std::string_view::npos;
    declaracoes += "=\"" + (simples ? std::string(href) : EscaparAtributoXML(href)) + "\"";
  }
  return declaracoes;
}

// A group cut out of its document loses the declarations of its ancestors; adding them to its
// start tag lets it be parsed alone. The document node already has its own.
std::string TLeitor::GrupoAutonomo() const {
  const xmlNode* grupo = estado_->grupo;
  if (grupo == nullptr || grupo->type == XML_DOCUMENT_NODE) return Grupo();
  return ComDeclaracoes(Grupo(), DeclaracoesHerdadas());
}

std::string TLeitor::ComDeclaracoes(std::string elemento, std::string_view declaracoes) {
  // After "<" and the element's name as written (with its prefix).
  std::size_t fimNome = 1;
  // In '<ns2:NFe Id="1">' this stops at 8, the blank before Id, and in "<a/>" at the slash.
  // elemento must start with "<"; an empty one makes insert throw.
  while (fimNome < elemento.size() && elemento[fimNome] != ' ' && elemento[fimNome] != '>' &&
         elemento[fimNome] != '/' && elemento[fimNome] != '\t' && elemento[fimNome] != '\r' &&
         elemento[fimNome] != '\n') {
    ++fimNome;
  }
  elemento.insert(fimNome, declaracoes);
  return elemento;
}

std::string TLeitor::NamespaceGrupo() const {
  const xmlNode* grupo = estado_->grupo;
  if (grupo == nullptr || grupo->type != XML_ELEMENT_NODE || grupo->ns == nullptr) return {};
  return std::string(TextoXml(grupo->ns->href));
}

std::string TLeitor::AtributoGrupo(std::string_view atributo) const {
  const xmlNode* grupo = estado_->grupo;
  if (grupo == nullptr || grupo->type != XML_ELEMENT_NODE) return {};
  // Looks at the group's own element only, unlike rAtributo, and gives an empty text for an absent
  // attribute as for an empty one.
  return ValorAtributo(grupo, core::TrimView(atributo)).value_or(std::string());
}

bool TLeitor::rExtrai(int nivel, std::string_view tagInicio, std::string_view tagFim, int item) {
  if (nivel < 1 || nivel > kNivelMaximo) {
    throw std::out_of_range(core::Format("Nível de leitura %d fora do intervalo de 1 a %d", nivel, kNivelMaximo));
  }
  const std::string_view nome = core::TrimView(tagInicio);
  const std::string_view fim = core::TrimView(tagFim);
  // An element ends with its own name: an end name can only repeat the
  // start name, with or without a prefix.
  const auto semPrefixo = [](std::string_view n) { return n.substr(n.find(':') + 1); };
  // Without a colon, find returns npos and adding 1 wraps to 0, which keeps the whole name.
  // "ns2:NFe" and "NFe" therefore agree.
  if (!fim.empty() && semPrefixo(fim) != semPrefixo(nome)) {
    throw std::invalid_argument(core::Format("Tag final %s diferente da inicial %s", fim, nome));
  }
  Estado& estado = Documento();
  // Cleared before the search, so that after a miss rCampo reads empty values and not those of the
  // previous group.
  estado.grupo = nullptr;
  xmlNode* acima = estado.niveis[static_cast<std::size_t>(nivel - 1)];
  if (acima == nullptr || nome.empty()) return false;
  Estado::UltimoItem& ultimo = estado.ultimos[static_cast<std::size_t>(nivel)];
  // The parent is compared too: the same name under another parent must be counted from the start.
  const bool mesmaBusca = ultimo.achado != nullptr && ultimo.acima == acima && ultimo.nome == nome;
  xmlNode* achado = nullptr;
  if (mesmaBusca && item == ultimo.item) {
    achado = ultimo.achado;
  } else if (mesmaBusca && item == ultimo.item + 1) {
    // Going on from the node after the last hit avoids recounting: for items 1, 2, 3 the document
    // is walked about once. Elements nested in the last hit are visited as well.
    achado = ProcurarElemento(acima, ProximoNo(ultimo.achado, acima), nome);
  } else {
    // Every element of that name, letter case counting, comes at or after
    // the first one of the name with letter case ignored.
    const ElementosPorNome::Achado primeiro = estado.Elementos(nivel - 1).Primeiro(nome);
    if (primeiro.elemento != nullptr) achado = ProcurarElemento(acima, primeiro.elemento, nome, item);
  }
  // A miss is stored with a null achado, which makes mesmaBusca false and sends the next call
  // through the index.
  ultimo = {acima, std::string(nome), item, achado};
  if (achado == nullptr) return false;
  // Only a hit moves the level; after a miss it still points to the element found before.
  estado.niveis[static_cast<std::size_t>(nivel)] = achado;
  estado.grupo = achado;
  estado.nivelGrupo = nivel;
  return true;
}

core::Value TLeitor::rCampo(TnfeTipoCampo tipo, std::string_view tag, std::string_view tagParada) {
  // The upper-cased name is also the one a conversion error shows.
  const std::string nome = core::UpperAscii(core::TrimView(tag));
  const std::string_view parada = core::TrimView(tagParada);
  std::string conteudo;
  Estado& estado = Documento();
  if (estado.grupo != nullptr) {
    const ElementosPorNome& elementos = estado.Elementos(estado.nivelGrupo);
    const ElementosPorNome::Achado achado = elementos.Primeiro(nome);
    // An element named as the stop tag counts only when it starts before.
    const ElementosPorNome::Achado fim = parada.empty() ? ElementosPorNome::Achado{} : elementos.Primeiro(parada);
    // ordem compares places in the document: a field at 5 with the stop tag at 9 is read, one at
    // 12 is not. Without a stop element there is no limit.
    if (achado.elemento != nullptr && (fim.elemento == nullptr || achado.ordem <= fim.ordem)) {
      conteudo = ConteudoDe(achado.elemento);
    }
  }
  return Converter(tipo, nome, std::move(conteudo));
}

std::string TLeitor::rCampoCNPJCPF(std::string_view tagParada) {
  std::string cnpj = rCampo(tcStr, "CNPJ", tagParada).AsText();
  // A CNPJ that is present but blank still falls through to the CPF.
  if (!core::TrimView(cnpj).empty()) return cnpj;
  return rCampo(tcStr, "CPF", tagParada).AsText();
}

std::string TLeitor::rAtributo(std::string_view atributo, std::string_view tag) {
  std::string_view nome = core::TrimView(atributo);
  // Accepts the name written with its equals sign, such as "Id=".
  if (nome.ends_with('=')) nome = core::TrimView(nome.substr(0, nome.size() - 1));
  // "Reference URI" names the attribute URI of an element Reference.
  std::string_view elemento;
  if (const std::size_t espaco = nome.find(' '); espaco != std::string_view::npos) {
    elemento = nome.substr(0, espaco);
    nome = core::TrimView(nome.substr(espaco + 1));
  }

  xmlNode* grupo = Documento().grupo;
  if (grupo == nullptr || nome.empty()) return {};
  const std::string_view inicioBusca = core::TrimView(tag);
  xmlNode* inicio = inicioBusca.empty() ? nullptr : ProcurarElemento(grupo, grupo, inicioBusca);
  // The start tag sets only where the walk begins; it runs on to the end of the group, past that
  // element. If the tag is not found, the walk covers the whole group.
  for (xmlNode* no = inicio != nullptr ? inicio : grupo; no != nullptr; no = ProximoNo(no, grupo)) {
    if (no->type != XML_ELEMENT_NODE) continue;
    if (!elemento.empty() && !ElementoChamado(no, elemento)) continue;
    if (std::optional<std::string> valor = ValorAtributo(no, nome)) return *valor;
  }
  return {};
}

// Gives the 1-based position, in characters, of the last occurrence, or 0 when there is none. For
// "b" in "ãbãb" the match is at byte 5, with three characters before it, so the result is 4.
std::size_t TLeitor::PosLast(std::string_view subTexto, std::string_view texto) {
  if (subTexto.empty()) return 0;
  const std::size_t achado = texto.rfind(subTexto);
  if (achado == std::string_view::npos) return 0;
  return ContarCaracteres(texto.substr(0, achado)) + 1;
}

}  // namespace kvt::nfe
