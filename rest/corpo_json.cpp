#include "rest/corpo_json.h"

#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_ordenada.h"
#include "rest/argumentos_rest.h"
#include "rest/textos_simples.h"

namespace kvt::rest {
namespace {

namespace dom = simdjson::dom;

static_assert(kFolgaCorpoJson >= simdjson::SIMDJSON_PADDING);
// A parser allocates for the nesting it reads to at its first use.
static_assert(kProfundidadeCorpoJson == simdjson::DEFAULT_MAX_DEPTH);

constexpr std::string_view kMarcaOrdemBytes = "\xEF\xBB\xBF";
// Each thread keeps its parser and the buffers it grew to, so that a body
// is read into memory already in use (on a virtual machine, touching fresh
// pages for a body of megabytes costs more than reading it); bodies above
// this size get a parser of their own, whose buffers go with it.
constexpr std::size_t kCorpoMaximoMantido = 64u * 1024u * 1024u;

// The body without a leading UTF-8 byte-order mark.
std::string_view SemMarcaOrdemBytes(const std::string& corpo) {
  std::string_view texto = corpo;
  if (texto.starts_with(kMarcaOrdemBytes)) texto.remove_prefix(kMarcaOrdemBytes.size());
  return texto;
}

template <typename Json>
void Converter(dom::element elemento, Json& destino) {
  switch (elemento.type()) {
    case dom::element_type::ARRAY: {
      destino = Json::array();
      for (dom::element item : dom::array(elemento)) {
        Json valor;
        Converter(item, valor);
        destino.push_back(std::move(valor));
      }
      break;
    }
    case dom::element_type::OBJECT:
      destino = Json::object();
      // Assigning by name: a name given twice keeps its last value. An
      // ordered object finds its names by hash, not by a walk through them.
      if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
        core::ObjetoOrdenado objeto(destino);
        for (dom::key_value_pair par : dom::object(elemento)) Converter(par.value, objeto[par.key]);
      } else {
        for (dom::key_value_pair par : dom::object(elemento)) {
          Converter(par.value, destino[typename Json::string_t(par.key)]);
        }
      }
      break;
    case dom::element_type::INT64: {
      // Non-negative integers are unsigned, as nlohmann-json reads them.
      const std::int64_t valor = elemento.get_int64().value_unsafe();
      if (valor >= 0) {
        destino = static_cast<std::uint64_t>(valor);
      } else {
        destino = valor;
      }
      break;
    }
    case dom::element_type::UINT64: destino = elemento.get_uint64().value_unsafe(); break;
    case dom::element_type::DOUBLE: destino = elemento.get_double().value_unsafe(); break;
    case dom::element_type::STRING: destino = typename Json::string_t(elemento.get_string().value_unsafe()); break;
    case dom::element_type::BOOL: destino = elemento.get_bool().value_unsafe(); break;
    case dom::element_type::NULL_VALUE: destino = nullptr; break;
  }
}

// One look at a body by simdjson, on the thread's parser (or one of its own
// for a body above kCorpoMaximoMantido), which holds what it read while this
// lives. Raises what a body that is not JSON, or too deep, gets.
class Leitura {
 public:
  explicit Leitura(const std::string& corpo) : texto_(SemMarcaOrdemBytes(corpo)) {
    // The text is read in place when the string has the room simdjson reads
    // past its end; otherwise simdjson copies it first.
    const bool copiar = corpo.capacity() - corpo.size() < simdjson::SIMDJSON_PADDING;
    thread_local dom::parser mantido(kCorpoMaximoMantido);
    // What was read stays in the parser while this lives: a reading made
    // meanwhile on the same thread (a call inside a method) gets its own.
    thread_local bool mantidoEmUso = false;
    dom::parser* leitor = nullptr;
    if (texto_.size() <= kCorpoMaximoMantido && !mantidoEmUso) {
      leitor = &mantido;
      emUso_ = &mantidoEmUso;
      mantidoEmUso = true;
    } else {
      leitor = &avulso_.emplace();
    }
    const simdjson::error_code erro = leitor->parse(texto_.data(), texto_.size(), copiar).get(raiz_);
    if (erro == simdjson::SUCCESS) return;
    if (erro == simdjson::DEPTH_ERROR) {
      throw core::TExcecoesWebService("O corpo da requisição passa de %d níveis de arrays e objetos.",
                                      static_cast<long long>(kProfundidadeCorpoJson));
    }
    // simdjson stops at integers beyond 64 bits, which JSON allows and which
    // have always read as doubles: such a body (and one with a malformed
    // number) is left to nlohmann-json, which takes the first and refuses
    // the second as simdjson does.
    if (erro != simdjson::NUMBER_ERROR) throw core::TExcecoesWebService(kCorpoNaoJson);
    numeroLongo_ = true;
  }

  ~Leitura() {
    if (emUso_) *emUso_ = false;
  }
  Leitura(const Leitura&) = delete;
  Leitura& operator=(const Leitura&) = delete;

  // False for a body left to nlohmann-json.
  bool Lida() const { return !numeroLongo_; }
  dom::element Raiz() const { return raiz_; }
  std::string_view Texto() const { return texto_; }

 private:
  std::string_view texto_;
  std::optional<dom::parser> avulso_;
  bool* emUso_ = nullptr;  // the thread's parser, taken by this
  dom::element raiz_;
  bool numeroLongo_ = false;
};

template <typename Json>
Json Ler(const std::string& corpo) {
  const Leitura leitura(corpo);
  Json json;
  if (leitura.Lida()) {
    Converter(leitura.Raiz(), json);
    return json;
  }
  if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
    std::optional<Json> lido = core::LerJsonOrdenado(leitura.Texto(), kProfundidadeCorpoJson);
    if (!lido) throw core::TExcecoesWebService(kCorpoNaoJson);
    return std::move(*lido);
  } else {
    json = Json::parse(leitura.Texto().begin(), leitura.Texto().end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) throw core::TExcecoesWebService(kCorpoNaoJson);
    return json;
  }
}

}  // namespace

nlohmann::json LerCorpoJson(const std::string& corpo) { return Ler<nlohmann::json>(corpo); }

nlohmann::ordered_json LerCorpoJsonOrdenado(const std::string& corpo) { return Ler<nlohmann::ordered_json>(corpo); }

void ConferirCorpoJson(const std::string& corpo) {
  const Leitura leitura(corpo);
  if (!leitura.Lida() && !nlohmann::json::accept(leitura.Texto().begin(), leitura.Texto().end())) {
    throw core::TExcecoesWebService(kCorpoNaoJson);
  }
}

namespace {

// The first pair of an object as a view of the text the reading holds; a
// name given twice keeps its last value, at its first place.
TextoDoObjeto PrimeiroPar(dom::object objeto) {
  auto par = objeto.begin();
  if (par == objeto.end()) return {};
  const std::string_view nome = par.key();
  dom::element valor = par.value();
  for (auto outro = ++objeto.begin(); outro != objeto.end(); ++outro) {
    if (outro.key() == nome) valor = outro.value();
  }
  if (!valor.is_string()) return TextoDoObjeto(false, {});
  return TextoDoObjeto(true, valor.get_string().value_unsafe());
}

}  // namespace

// A body of objects with one plain text each (a file as clients send it) is
// read by the quick road; any other is read once by simdjson and each
// object's first text handed over from what it read, instead of being
// copied again into a JSON value.
struct TextosDoCorpo::Leitura {
  std::unique_ptr<char[]> simples;  // the texts of a body of the quick road
  std::optional<rest::Leitura> simd;
  std::vector<nlohmann::ordered_json> objetos;  // a body left to nlohmann-json
};

TextosDoCorpo::TextosDoCorpo(const std::string& corpo, std::size_t quantidade)
    : leitura_(std::make_unique<Leitura>()), textos_(quantidade) {
  if (LerTextosSimples(SemMarcaOrdemBytes(corpo), textos_, leitura_->simples)) return;
  if (leitura_->simd.emplace(corpo).Lida()) {
    const dom::element raiz = leitura_->simd->Raiz();
    if (raiz.is_object()) {
      textos_[0] = PrimeiroPar(raiz.get_object().value_unsafe());
      return;
    }
    if (raiz.is_array()) {
      const dom::array itens = raiz.get_array().value_unsafe();
      bool objetos = itens.size() <= quantidade;
      for (dom::element item : itens) objetos = objetos && item.is_object();
      if (objetos) {
        std::size_t i = 0;
        for (dom::element item : itens) textos_[i++] = PrimeiroPar(item.get_object().value_unsafe());
        return;
      }
    }
  }
  // Any other shape gets the message of the rule; a body simdjson left
  // (an integer beyond 64 bits) is read into JSON values.
  leitura_->simd.reset();
  leitura_->objetos = ObjetosDoCorpo(corpo, quantidade);
  for (std::size_t i = 0; i < quantidade; ++i) {
    const nlohmann::ordered_json& objeto = leitura_->objetos[i];
    if (objeto.empty()) {
      textos_[i] = TextoDoObjeto();
    } else if (objeto.begin()->is_string()) {
      textos_[i] = TextoDoObjeto(true, objeto.begin()->get_ref<const std::string&>());
    } else {
      textos_[i] = TextoDoObjeto(false, {});
    }
  }
}

TextosDoCorpo::~TextosDoCorpo() = default;

}  // namespace kvt::rest
