#include "nfe/model/xml/esquema_facetas.h"

#include <libxml/tree.h>
#include <libxml/xmlregexp.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/text/format.h"
#include "nfe/model/text/utf8.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/padrao_xsd.h"
#include "nfe/model/xml/texto_libxml.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kNamespaceXsd = "http://www.w3.org/2001/XMLSchema";
// No NF-e type nests this deep; the bound only stops a recursive type.
constexpr int kProfundidadeMaxima = 40;

bool DoEsquema(const xmlNode* no, std::string_view nome) {
  return no->type == XML_ELEMENT_NODE && no->ns != nullptr && TextoXml(no->ns->href) == kNamespaceXsd &&
         TextoXml(no->name) == nome;
}

// "ds:SignatureType" gives the prefix "ds" and the name "SignatureType".
std::pair<std::string, std::string> NomeQualificado(const std::string& nome) {
  const std::size_t doisPontos = nome.find(':');
  if (doisPontos == std::string::npos) return {std::string(), nome};
  return {nome.substr(0, doisPontos), nome.substr(doisPontos + 1)};
}

std::string LerArquivoTexto(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) throw std::runtime_error(core::Format("Esquema não encontrado: %s", arquivo.string()));
  std::ostringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

// The pattern of the layout's text type: printable characters up to
// U+00FF, blanks inside but not at either end. It is checked natively, as
// most fields are texts and the regular-expression engine is slow.
constexpr std::string_view kPadraoTexto = "[!-\u00ff]{1}[ -\u00ff]*[!-\u00ff]{1}|[!-\u00ff]{1}";

// Whether every byte is printable ASCII: most values are, and then neither
// the text pattern nor the lengths need the text decoded.
bool AsciiImprimivel(std::string_view valor) {
  for (const char c : valor) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

bool TextoDoLeiaute(std::string_view valor) {
  if (valor.empty() || valor.front() == ' ' || valor.back() == ' ') return false;
  if (AsciiImprimivel(valor)) return true;
  for (std::size_t pos = 0; pos < valor.size();) {
    const CaractereUTF8 caractere = LerCaractereUTF8(valor, pos);
    if (!caractere.valido || caractere.codigo < U' ' || caractere.codigo > U'\u00ff') return false;
    pos += caractere.bytes;
  }
  return true;
}

struct LiberarRegex {
  void operator()(xmlRegexp* regex) const { xmlRegFreeRegexp(regex); }
};

// One pattern of a type: the layout's text pattern when `regex` is null;
// otherwise checked by `nativo` when the pattern is plain enough for it,
// by libxml2 for the rest.
struct PadraoCompilado {
  std::shared_ptr<xmlRegexp> regex;
  std::shared_ptr<const PadraoXsd> nativo;

  bool Casa(std::string_view valor) const {
    if (!regex) return TextoDoLeiaute(valor);
    if (nativo) {
      if (const std::optional<bool> casou = nativo->Casa(valor)) return *casou;
    }
    const std::string terminado(valor);
    return xmlRegexpExec(regex.get(), BAD_CAST terminado.c_str()) == 1;
  }

  // Whether checking a value costs more than looking it up among the
  // values accepted before: even natively, a pattern costs about as much
  // as that lookup, and libxml2's engine several times more.
  bool Custoso() const { return regex != nullptr; }
};

}  // namespace

class EsquemaFacetas::TipoSimples {
 public:
  // Each derivation step adds its patterns: a value must match one pattern
  // of every step.
  std::vector<std::vector<PadraoCompilado>> padroes;
  std::vector<std::string> enumeracao;  // the most derived step's list, when it has one
  int minimo = -1;                      // characters; -1 when not limited
  int maximo = -1;
  std::size_t indice = 0;
  bool custoso = false;  // some pattern other than the text pattern
};

bool EsquemaFacetas::ValeLembrar(const TipoSimples& tipo) { return tipo.custoso; }

std::size_t EsquemaFacetas::Indice(const TipoSimples& tipo) { return tipo.indice; }

const EsquemaFacetas::Elemento* EsquemaFacetas::Elemento::Filho(std::string_view nome, std::size_t& cursor) const {
  const std::size_t quantos = filhos.size();
  std::size_t i = cursor < quantos ? cursor : 0;
  for (std::size_t passo = 0; passo < quantos; ++passo) {
    const std::string& candidato = filhos[i]->nome;
    if (candidato.size() == nome.size() && candidato.front() == nome.front() && candidato == nome) {
      cursor = i + 1;
      return filhos[i].get();
    }
    if (++i == quantos) i = 0;
  }
  return nullptr;
}

const EsquemaFacetas::TipoSimples* EsquemaFacetas::Elemento::Atributo(std::string_view nome) const {
  for (const auto& [nomeAtributo, tipoAtributo] : atributos) {
    if (nomeAtributo == nome) return tipoAtributo;
  }
  return nullptr;
}

bool EsquemaFacetas::Aceita(const TipoSimples& tipo, std::string_view valor) {
  if (tipo.minimo >= 0 || tipo.maximo >= 0) {
    const auto tamanho = static_cast<int>(AsciiImprimivel(valor) ? valor.size() : ContarCaracteres(valor));
    if (tamanho < tipo.minimo || (tipo.maximo >= 0 && tamanho > tipo.maximo)) return false;
  }
  if (!tipo.enumeracao.empty()) {
    bool listado = false;
    for (const std::string& membro : tipo.enumeracao) listado = listado || membro == valor;
    if (!listado) return false;
  }
  for (const auto& passo : tipo.padroes) {
    bool casou = false;
    for (const auto& padrao : passo) {
      if (padrao.Casa(valor)) {
        casou = true;
        break;
      }
    }
    if (!casou) return false;
  }
  return true;
}

// Builds the element tree from the schema documents: named types are
// found by name across every included file, and each element's type is
// expanded where the element is declared.
class EsquemaFacetas::Leitor {
 public:
  explicit Leitor(EsquemaFacetas& esquema) : esquema_(esquema) {}

  void LerArquivo(const std::filesystem::path& arquivo) {
    documentos_.push_back(AnalisarXml(LerArquivoTexto(arquivo)));
    const xmlNode* raiz = xmlDocGetRootElement(documentos_.back().get());
    for (const xmlNode* no = raiz->children; no != nullptr; no = no->next) {
      if (DoEsquema(no, "include")) LerArquivo(arquivo.parent_path() / AtributoXml(no, "schemaLocation"));
      if (DoEsquema(no, "complexType")) complexos_[AtributoXml(no, "name")] = no;
      if (DoEsquema(no, "simpleType")) simples_[AtributoXml(no, "name")] = no;
      if (DoEsquema(no, "element")) elementos_[AtributoXml(no, "name")] = no;
    }
  }

  std::unique_ptr<Elemento> Global(std::string_view nome) {
    const auto achado = elementos_.find(std::string(nome));
    if (achado == elementos_.end()) {
      throw std::runtime_error(core::Format("Elemento %s não declarado no esquema", nome));
    }
    return Declarado(achado->second, 0);
  }

 private:
  // An element declaration; null for a reference to another schema's
  // element (the signature), which the writers do not write field by field.
  std::unique_ptr<Elemento> Declarado(const xmlNode* declaracao, int profundidade) {
    if (profundidade > kProfundidadeMaxima || !AtributoXml(declaracao, "ref").empty()) return nullptr;
    auto elemento = std::make_unique<Elemento>();
    elemento->nome = AtributoXml(declaracao, "name");
    const std::string tipo = AtributoXml(declaracao, "type");
    if (!tipo.empty()) {
      Tipado(*elemento, tipo, profundidade);
    }
    for (const xmlNode* no = declaracao->children; no != nullptr; no = no->next) {
      if (DoEsquema(no, "simpleType")) elemento->tipo = Simples(no);
      if (DoEsquema(no, "complexType")) Conteudo(*elemento, no, profundidade);
    }
    return elemento;
  }

  // A type named by an element: one of this schema's own (a built-in type
  // or another schema's is not checked).
  void Tipado(Elemento& elemento, const std::string& tipo, int profundidade) {
    const auto [prefixo, nome] = NomeQualificado(tipo);
    if (prefixo == "xs" || prefixo == "ds") return;
    if (const auto simples = simples_.find(nome); simples != simples_.end()) {
      elemento.tipo = Simples(simples->second);
    } else if (const auto complexo = complexos_.find(nome); complexo != complexos_.end()) {
      Conteudo(elemento, complexo->second, profundidade);
    }
  }

  // The children and attributes a complex type declares, through its
  // sequences and choices.
  void Conteudo(Elemento& elemento, const xmlNode* tipo, int profundidade) {
    for (const xmlNode* no = tipo->children; no != nullptr; no = no->next) {
      if (DoEsquema(no, "element")) {
        if (auto filho = Declarado(no, profundidade + 1)) Acrescentar(elemento, std::move(filho));
      } else if (DoEsquema(no, "attribute")) {
        elemento.atributos.emplace_back(AtributoXml(no, "name"), TipoDoAtributo(no));
      } else if (DoEsquema(no, "sequence") || DoEsquema(no, "choice") || DoEsquema(no, "all")) {
        Conteudo(elemento, no, profundidade);
      }
    }
  }

  const TipoSimples* TipoDoAtributo(const xmlNode* atributo) {
    for (const xmlNode* no = atributo->children; no != nullptr; no = no->next) {
      if (DoEsquema(no, "simpleType")) return Simples(no);
    }
    const auto [prefixo, nome] = NomeQualificado(AtributoXml(atributo, "type"));
    const auto simples = simples_.find(nome);
    return prefixo.empty() && simples != simples_.end() ? Simples(simples->second) : nullptr;
  }

  // Alternatives of a choice may repeat a name; what they share is kept,
  // and a value whose type differs between them is not checked.
  static void Acrescentar(Elemento& pai, std::unique_ptr<Elemento> filho) {
    for (auto& existente : pai.filhos) {
      if (existente->nome != filho->nome) continue;
      if (existente->tipo != filho->tipo) existente->tipo = nullptr;
      for (auto& neto : filho->filhos) Acrescentar(*existente, std::move(neto));
      return;
    }
    pai.filhos.push_back(std::move(filho));
  }

  const TipoSimples* Simples(const xmlNode* declaracao) {
    if (const auto lido = lidos_.find(declaracao); lido != lidos_.end()) return lido->second;
    auto tipo = std::make_unique<TipoSimples>();
    for (const xmlNode* restricao = declaracao->children; restricao != nullptr; restricao = restricao->next) {
      if (DoEsquema(restricao, "restriction")) Restringir(*tipo, restricao);
    }
    const TipoSimples* pronto = tipo.get();
    tipo->indice = esquema_.tipos_.size();
    esquema_.tipos_.push_back(std::move(tipo));
    lidos_[declaracao] = pronto;
    return pronto;
  }

  void Restringir(TipoSimples& tipo, const xmlNode* restricao) {
    const auto [prefixo, base] = NomeQualificado(AtributoXml(restricao, "base"));
    if (const auto simples = simples_.find(base); prefixo.empty() && simples != simples_.end()) {
      const std::size_t indice = tipo.indice;
      tipo = *Simples(simples->second);
      tipo.indice = indice;
    }
    std::vector<std::string> enumeracao;
    std::vector<PadraoCompilado> padroes;
    for (const xmlNode* faceta = restricao->children; faceta != nullptr; faceta = faceta->next) {
      const std::string valor = faceta->type == XML_ELEMENT_NODE ? AtributoXml(faceta, "value") : std::string();
      if (DoEsquema(faceta, "enumeration")) enumeracao.push_back(valor);
      if (DoEsquema(faceta, "pattern")) {
        padroes.push_back(Padrao(valor));
        tipo.custoso = tipo.custoso || padroes.back().Custoso();
      }
      if (DoEsquema(faceta, "length")) tipo.minimo = tipo.maximo = std::stoi(valor);
      if (DoEsquema(faceta, "minLength")) tipo.minimo = std::stoi(valor);
      if (DoEsquema(faceta, "maxLength")) tipo.maximo = std::stoi(valor);
    }
    if (!enumeracao.empty()) tipo.enumeracao = std::move(enumeracao);
    if (!padroes.empty()) tipo.padroes.push_back(std::move(padroes));
  }

  // libxml2 compiles every pattern, so that a pattern it refuses is
  // refused as before, and judges what the native matcher cannot.
  static PadraoCompilado Padrao(const std::string& padrao) {
    if (padrao == kPadraoTexto) return {};
    std::shared_ptr<xmlRegexp> regex(xmlRegexpCompile(BAD_CAST padrao.c_str()), LiberarRegex());
    if (!regex) throw std::runtime_error(core::Format("Padrão inválido no esquema: %s", padrao));
    return {std::move(regex), PadraoXsd::Compilar(padrao)};
  }

  EsquemaFacetas& esquema_;
  std::vector<DocumentoXml> documentos_;
  std::map<std::string, const xmlNode*> complexos_;
  std::map<std::string, const xmlNode*> simples_;
  std::map<std::string, const xmlNode*> elementos_;
  std::map<const xmlNode*, const TipoSimples*> lidos_;
};

EsquemaFacetas::EsquemaFacetas(const std::filesystem::path& arquivo, std::string_view raiz) {
  Leitor leitor(*this);
  leitor.LerArquivo(arquivo);
  raiz_ = leitor.Global(raiz);
}

EsquemaFacetas::~EsquemaFacetas() = default;

const EsquemaFacetas& EsquemaNFe400() {
  struct Carga {
    std::unique_ptr<EsquemaFacetas> esquema;
    std::string erro;
  };
  // Reading and compiling the schema is costly: once per process.
  static const Carga carga = []() {
    try {
      return Carga{std::make_unique<EsquemaFacetas>(std::filesystem::path(KVT_PASTA_ESQUEMAS_NFE) / "nfe_v4.00.xsd",
                                                    "NFe"),
                   {}};
    } catch (const std::exception& erro) {
      return Carga{nullptr, erro.what()};
    }
  }();
  if (!carga.esquema) throw std::runtime_error(carga.erro);
  return *carga.esquema;
}

}  // namespace kvt::nfe
