/*
 * Keeps a stack of open groups and, in step with it, a stack of their places in the schema;
 * opening a group pushes onto both and closing pops both, so either top describes the innermost
 * group. Start and end tags are appended straight to the XML text, while the same call adds
 * records to the TXT image when a layout is set. Values the schema refuses, and separators removed
 * for the TXT image, end in wAlerta, which formats the line, stores it and keeps its details.
 * FrasesDosAlertas later matches lines to those details by text.
 */
#include "nfe/model/xml/gerador.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_set>

#include "core/files/gravacao_arquivo.h"
#include "core/log/server_log.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/listas.h"
#include "nfe/model/text/texto_auxiliar.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/nome_xml.h"

namespace kvt::nfe {

// `id` names the group in the TXT image of a document (with its tag where
// one identifier serves two groups); the XML text needs only the tag.
void TGerador::wGrupo(std::string_view tag, std::string_view id, bool identar, const AtributosXml& atributos) {
  if (tag.starts_with('/')) {
    const std::string_view nome = tag.substr(1);
    // The innermost group's name was checked when it opened.
    if (gruposAbertos_.empty() || gruposAbertos_.back().nome != nome) {
      ValidarNomeXml(nome);
      throw std::logic_error(core::Format("Grupo XML fechado fora de ordem: </%s>", nome));
    }
    // The level drops before the end tag is written and rises only after the start tag, so both
    // stand in the same column. Callers must close with the same `identar` they opened with.
    if (identar && nivelIdentacao_ > 0) --nivelIdentacao_;
    EscreverMarcacao({"</", nome, ">"});
    gruposAbertos_.pop_back();
    posicoes_.pop_back();
    return;
  }

  if (tag.starts_with('?')) {
    // The XML declaration: no group, no indentation step.
    if (tag != "?xml") throw std::invalid_argument(core::Format("Declaração XML inválida: '%s'", tag));
    EscreverLinha("<?xml" + TextoAtributos(atributos) + "?>");
    return;
  }

  // An empty element opens nothing, so it neither indents what follows
  // nor enters the tag path.
  const bool vazio = tag.ends_with('/');
  const std::string_view nome = vazio ? tag.substr(0, tag.size() - 1) : tag;
  if (vazio) {
    ValidarNomeXml(nome);
    EscreverLinha("<" + std::string(nome) + TextoAtributos(atributos) + "/>");
    return;
  }
  // A name the schema declares is a valid one.
  const EsquemaFacetas::Elemento* elemento = ElementoNoEsquema(nome);
  if (elemento == nullptr) ValidarNomeXml(nome);
  std::string inicio(nome);
  // Attributes are filtered only where the schema declares some for the element; otherwise they
  // are written as given, without a copy.
  const bool conferir = !atributos.empty() && elemento != nullptr && !elemento->atributos.empty();
  // The group is not on the stack yet, so an alert raised for one of its attributes shows the path
  // of the enclosing groups.
  const AtributosXml aceitos = conferir ? AtributosAceitos(elemento, atributos) : AtributosXml();
  const AtributosXml& escritos = conferir ? aceitos : atributos;
  if (!escritos.empty()) inicio += TextoAtributos(escritos);
  EscreverMarcacao({"<", inicio, ">"});
  if (identar) ++nivelIdentacao_;
  // Tested on the whole start tag, attributes included, and before `inicio` is moved into the
  // stack.
  const bool noCaminho = !TagPertenceALista(inicio, FIgnorarTagNivel);
  const ImagemTXT::Faixa txt = gtNivel(id, nome);
  gruposAbertos_.push_back({std::string(nome), std::move(inicio), noCaminho, core::UpperAscii(id), txt});
  posicoes_.push_back({elemento, 0});
  // The first attribute is a field of the group's records (an item's number).
  if (!escritos.empty()) gtCampo(id, escritos.front().nome, {}, escritos.front().valor);
}

// An empty range marks a group without records of its own; gtCampo then passes over it to an
// enclosing group.
ImagemTXT::Faixa TGerador::gtNivel(std::string_view id, std::string_view tag) {
  if (!imagem_ || Opcoes.SomenteValidar || id.empty()) return {};
  return imagem_->Abrir(id, tag);
}

void TGerador::gtNivelCampo(std::string_view id) {
  if (!imagem_ || Opcoes.SomenteValidar) return;
  faixaDoCampo_ = imagem_->Abrir(id, {});
}

void TGerador::gtCampo(std::string_view id, std::string_view tag, std::string_view descricao,
                       std::string_view conteudo) {
  if (!imagem_ || Opcoes.SomenteValidar) return;
  ImagemTXT::Faixa faixa;
  // Records opened by gtNivelCampo take precedence, even when that range is empty: the field is
  // then left out of the image instead of falling back to a group.
  if (faixaDoCampo_) {
    faixa = *faixaDoCampo_;
  } else {
    for (auto grupo = gruposAbertos_.rbegin(); grupo != gruposAbertos_.rend() && faixa.Vazia(); ++grupo) {
      faixa = grupo->txt;
    }
  }
  if (faixa.Vazia()) return;
  constexpr std::string_view kSeparadores = "|\r\n";
  if (conteudo.find_first_of(kSeparadores) == std::string_view::npos) {
    imagem_->Preencher(faixa, tag, conteudo);
    return;
  }
  // A separator inside a value would break its record into others.
  std::string limpo;
  // "A|B" goes into the record as "AB"; the XML text is not touched here.
  for (const char c : conteudo) {
    if (kSeparadores.find(c) == std::string_view::npos) limpo += c;
  }
  const std::string_view registro = imagem_->Preencher(faixa, tag, limpo);
  if (!registro.empty()) {
    wAlerta(id, tag, descricao,
            core::Format("Caractere \"|\", CR ou LF retirado do valor no registro TXT %s", std::string(registro)));
  }
}

void TGerador::SetLayoutArquivoTXT(std::shared_ptr<const LayoutTXT> layout) {
  ArquivoFormatoTXT.clear();
  // A pending range belongs to the image being replaced, so it is dropped with it.
  faixaDoCampo_.reset();
  if (layout && !layout->Linhas().empty()) {
    imagem_.emplace(std::move(layout));
  } else {
    imagem_.reset();
  }
}

const std::vector<std::string>& TGerador::LayoutArquivoTXT() const {
  static const std::vector<std::string> kNenhuma;
  return imagem_ ? imagem_->Layout().Linhas() : kNenhuma;
}

const std::string& TGerador::IDNivel() const {
  static const std::string kNenhum;
  return gruposAbertos_.empty() ? kNenhum : gruposAbertos_.back().idNivel;
}

// Without an image ArquivoFormatoTXT keeps what it held.
void TGerador::gtAjustarRegistros(std::string_view id) {
  if (imagem_) ArquivoFormatoTXT = imagem_->Texto(id);
}

const EsquemaFacetas::Elemento* TGerador::ElementoNoEsquema(std::string_view nome) {
  if (Esquema == nullptr) return nullptr;
  // Outside the schema only the root's name starts the checks, at whatever depth, so a document
  // nested in an envelope group is still checked. An undeclared child yields null, and the groups
  // below it go unchecked until the root's name appears.
  if (posicoes_.empty() || posicoes_.back().elemento == nullptr) {
    return Esquema->Raiz().nome == nome ? &Esquema->Raiz() : nullptr;
  }
  PosicaoEsquema& grupo = posicoes_.back();
  return grupo.elemento->Filho(nome, grupo.cursor);
}

namespace {

// Together with std::equal_to<>, `is_transparent` lets find() take a string_view without building
// a string for each lookup.
struct HashTexto {
  using is_transparent = void;
  std::size_t operator()(std::string_view texto) const { return std::hash<std::string_view>()(texto); }
};

// The values each type of a schema accepted, per thread: a thread writes
// note after note, and notes repeat their codes, units and amounts.
struct Lembrados {
  const EsquemaFacetas* esquema = nullptr;
  std::vector<std::unordered_set<std::string, HashTexto, std::equal_to<>>> porTipo;
};

}  // namespace

// Only acceptances are remembered; a refused value is evaluated again each time. `tipo` must not
// be null and must belong to Esquema, since its index selects the table.
bool TGerador::AceitoPeloEsquema(const EsquemaFacetas::TipoSimples* tipo, std::string_view valor) {
  constexpr std::size_t kLembradosNoMaximo = 4096;
  if (!EsquemaFacetas::ValeLembrar(*tipo)) return EsquemaFacetas::Aceita(*tipo, valor);
  thread_local Lembrados aceitos;
  // The table is shared by all writers on the thread, so one with another schema replaces it
  // whole, with one empty set per type. Being per thread, it needs no lock.
  if (aceitos.esquema != Esquema) aceitos = {Esquema, decltype(Lembrados::porTipo)(Esquema->Tipos())};
  auto& lembrados = aceitos.porTipo[EsquemaFacetas::Indice(*tipo)];
  if (lembrados.find(valor) != lembrados.end()) return true;
  if (!EsquemaFacetas::Aceita(*tipo, valor)) return false;
  // A full set is emptied rather than trimmed: with 4096 values held, the next new one leaves a
  // set of one. This bounds memory at the price of checking some values again.
  if (lembrados.size() >= kLembradosNoMaximo) lembrados.clear();
  lembrados.emplace(valor);
  return true;
}

AtributosXml TGerador::AtributosAceitos(const EsquemaFacetas::Elemento* elemento, const AtributosXml& atributos) {
  AtributosXml aceitos;
  for (const AtributoXml& atributo : atributos) {
    const EsquemaFacetas::TipoSimples* tipo = elemento->Atributo(atributo.nome);
    // An attribute the schema does not declare has no facets to break, so it is kept.
    if (tipo == nullptr || AceitoPeloEsquema(tipo, atributo.valor)) {
      aceitos.push_back(atributo);
    } else {
      AlertarRecusa({}, atributo.nome, {}, atributo.valor);
    }
  }
  return aceitos;
}

void TGerador::wAlerta(std::string_view id, std::string_view tag, std::string_view descricao,
                       std::string_view alerta) {
  if (core::TrimView(alerta).empty()) return;
  // One pass over the template: text put in place of a placeholder is
  // never examined again, so a value holding "%ID%" stays as it is.
  const std::string caminho = TagNivel();
  // These are views, so `caminho` must live until the line is built.
  const std::array<std::pair<std::string_view, std::string_view>, 5> marcadores{{
      {"%TAGNIVEL%", caminho},
      {"%TAG%", tag},
      {"%ID%", id},
      {"%MSG%", alerta},
      {"%DESCRICAO%", core::TrimView(descricao)},
  }};
  const std::string_view formato = Opcoes.FormatoAlerta;
  std::string linha;
  for (std::size_t pos = 0; pos < formato.size();) {
    bool trocado = false;
    for (const auto& [marcador, valor] : marcadores) {
      if (formato.substr(pos).starts_with(marcador)) {
        linha.append(valor);
        pos += marcador.size();
        trocado = true;
        break;
      }
    }
    // Text that matches no placeholder, an unknown "%X%" included, is copied one character at a
    // time.
    if (!trocado) linha += formato[pos++];
  }
  // A check of the writer that names the same field says more than the
  // schema's refusal just raised for it: its alert takes that one's place.
  if (recusa_ && recusa_->indice + 1 == ListaDeAlertas.size() && (recusa_->id.empty() || recusa_->id == id) &&
      recusa_->tag == tag) {
    // The index test ensures that the last line is still the refusal, as callers may change the
    // list. The refusal's entry in `detalhes_` may stay behind; lookups go by line text, so it
    // does not disturb them.
    ListaDeAlertas.pop_back();
  }
  recusa_.reset();
  // An empty list means no earlier line is left to explain, so old details go and do not pile up
  // from one document to the next.
  if (ListaDeAlertas.empty()) detalhes_.clear();
  // Copies `linha`, so it must come before the move below. Kind and bounds keep their defaults, as
  // wAlerta does not receive them.
  detalhes_.push_back({linha, std::string(id), std::string(tag), std::string(descricao), std::string(alerta)});
  ListaDeAlertas.push_back(std::move(linha));
}

std::vector<std::string> TGerador::FrasesDosAlertas() const {
  std::vector<std::string> frases;
  frases.reserve(ListaDeAlertas.size());
  for (const std::string& linha : ListaDeAlertas) {
    // Searched from the newest, so a line raised twice with the same text takes its latest
    // details. A line a caller rewrote matches none and is parsed by FraseDaLinha.
    const auto detalhe = std::find_if(detalhes_.rbegin(), detalhes_.rend(),
                                      [&linha](const DetalheAlerta& d) { return d.linha == linha; });
    frases.push_back(detalhe != detalhes_.rend() ? FraseDoAlerta(*detalhe) : FraseDaLinha(linha));
  }
  return frases;
}

std::string TGerador::MensagemDosAlertas() const {
  core::AddLog("Alertas da validação do XML: %s", core::JuntarTextos(ListaDeAlertas, " | "));
  return core::JuntarTextos(FrasesDosAlertas(), " ");
}

void TGerador::AlertarRecusa(std::string_view id, std::string_view tag, std::string_view descricao,
                             std::string_view valor) {
  // Cleared first, or wAlerta would take a second refusal of the same tag for a more telling alert
  // and remove the first.
  recusa_.reset();
  wAlerta(id, tag, descricao, std::string(kRecusadoPeloEsquema) + " [" + std::string(valor) + "]");
  // Set after wAlerta, which clears it. The alert text is never blank, so a line was stored and
  // the index is valid.
  recusa_ = Recusa{ListaDeAlertas.size() - 1, std::string(id), std::string(tag)};
}

void TGerador::wTexto(std::string_view texto) {
  // When only validating, the fragment is not examined either, so a malformed one does not throw.
  if (Opcoes.SomenteValidar) return;
  const std::string motivo = MotivoFragmentoXmlInvalido(texto);
  if (!motivo.empty()) throw ErroXml(core::Format("Fragmento XML inválido: %s", motivo));
  ArquivoFormatoXML.append(texto);
}

void TGerador::wGrupoNFSe(std::string_view tag, std::string_view id, bool identar, const AtributosXml& atributos) {
  // The slash must stay first for wGrupo to see an end tag: with the prefix "p:", "/Rps" becomes
  // "/p:Rps".
  const std::string comPrefixo =
      tag.starts_with('/') ? "/" + Prefixo + std::string(tag.substr(1)) : Prefixo + std::string(tag);
  wGrupo(comPrefixo, id, identar, atributos);
}

void TGerador::wCampoNFSe(TnfeTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max,
                          int ocorrencias, const core::Value& valor, std::string_view descricao,
                          bool parseTextoXML, const AtributosXml& atributos) {
  wCampo(tipo, id, Prefixo + std::string(tag), min, max, ocorrencias, valor, descricao, parseTextoXML, atributos);
}

bool TGerador::SalvarArquivo(const std::filesystem::path& caminhoArquivo, TnfeFormatoGravacao formato) const {
  core::GravarArquivo(caminhoArquivo, (formato == fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML) + "\r\n");
  return true;
}

std::string TGerador::TagNivel() const {
  std::string caminho;
  for (const GrupoAberto& grupo : gruposAbertos_) {
    if (grupo.noCaminho) caminho.append("<").append(grupo.inicio).append(">");
  }
  return caminho;
}

void TGerador::EscreverLinha(std::string_view marcacao) { EscreverMarcacao({marcacao}); }

// The pieces go straight into the document: building each line as a
// string of its own first cost as much as the rest of writing a field.
void TGerador::EscreverMarcacao(std::initializer_list<std::string_view> pecas) {
  // Only the text is suppressed; wGrupo still keeps its stacks and indentation level, so order
  // checks and alert paths work as usual.
  if (Opcoes.SomenteValidar) return;
  if (Opcoes.IdentarXML) {
    // Level 2 with 3 blanks per level gives 6. The floor at 0 matters for a negative
    // TamanhoIdentacao, which would turn into a huge unsigned count.
    ArquivoFormatoXML.append(static_cast<std::size_t>(std::max(0, nivelIdentacao_ * Opcoes.TamanhoIdentacao)), ' ');
  }
  for (const std::string_view peca : pecas) ArquivoFormatoXML.append(peca);
  if (Opcoes.IdentarXML) ArquivoFormatoXML.append("\r\n");
}

}  // namespace kvt::nfe
