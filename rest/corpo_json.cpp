#include "rest/corpo_json.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_ordenada.h"
#include "core/text/format.h"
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

// Reads a text with nlohmann-json's reader, which counts the bytes it read,
// without building a value; only the place where it stopped is kept.
class LeituraSemValores : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t posicao, const std::string&, const nlohmann::detail::exception&) override {
    parou_ = posicao;
    return false;
  }
  // The count of bytes read up to and with the one that was not JSON; 0 when
  // the text read to its end.
  std::size_t Parou() const { return parou_; }

 private:
  std::size_t parou_ = 0;
};

// Where the text stops being JSON, as an operator finds it in an editor:
// the line and the column (characters, not bytes) of the first character
// that is not JSON, or the place where the text ends too early.
std::string OndeOJsonFalha(std::string_view texto) {
  if (texto.find_first_not_of(" \t\r\n") == std::string_view::npos) return "o corpo está vazio";
  LeituraSemValores leitura;
  nlohmann::json::sax_parse(texto.begin(), texto.end(), &leitura);
  if (leitura.Parou() == 0) return "";
  const std::size_t falha = leitura.Parou() - 1;
  const std::size_t fim = std::min(falha, texto.size());
  int linha = 1;
  int coluna = 1;
  for (std::size_t i = 0; i < fim; ++i) {
    if (texto[i] == '\n') {
      ++linha;
      coluna = 1;
    } else if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {
      ++coluna;  // a UTF-8 continuation byte belongs to the character before it
    }
  }
  if (falha >= texto.size()) {
    return core::Format("o texto termina na linha %d, coluna %d, antes do fim do JSON", linha, coluna);
  }
  return core::Format("linha %d, coluna %d", linha, coluna);
}

}  // namespace

core::TExcecoesWebService CorpoNaoJson(std::string_view texto) {
  const std::string onde = OndeOJsonFalha(texto);
  if (onde.empty()) return core::TExcecoesWebService(kCorpoNaoJson);
  return core::TExcecoesWebService("O corpo da requisição não é um JSON válido (%s): envie-o como texto JSON em UTF-8.",
                                   onde);
}

namespace {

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
    if (erro != simdjson::NUMBER_ERROR) throw CorpoNaoJson(texto_);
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
    if (!lido) throw CorpoNaoJson(leitura.Texto());
    return std::move(*lido);
  } else {
    json = Json::parse(leitura.Texto().begin(), leitura.Texto().end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) throw CorpoNaoJson(leitura.Texto());
    return json;
  }
}

}  // namespace

nlohmann::json LerCorpoJson(const std::string& corpo) { return Ler<nlohmann::json>(corpo); }

nlohmann::ordered_json LerCorpoJsonOrdenado(const std::string& corpo) { return Ler<nlohmann::ordered_json>(corpo); }

void ConferirCorpoJson(const std::string& corpo) {
  const Leitura leitura(corpo);
  if (!leitura.Lida() && !nlohmann::json::accept(leitura.Texto().begin(), leitura.Texto().end())) {
    throw CorpoNaoJson(leitura.Texto());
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
