/*
 * Builds an ordered JSON document from text through the library's event reader. LerJsonOrdenado
 * hands a Construtor to sax_parse; events store a value, note a name, or open or close a
 * container, and a false return ends the reading with no result. The stack abertos_ holds the open
 * containers, innermost last, and each open object carries an ObjetoOrdenado that maps its names
 * to positions until it closes.
 */
#include "core/json/leitura_ordenada.h"

#include <memory>
#include <utility>
#include <vector>

namespace kvt::core {
namespace {

using nlohmann::ordered_json;

// The library's reader calls these in the order of the text; each value goes
// into the innermost open array or object.
class Construtor final : public nlohmann::json_sax<ordered_json> {
 public:
  explicit Construtor(std::size_t profundidade) : profundidade_(profundidade) {}

  bool null() override { return Colocar(nullptr); }
  bool boolean(bool valor) override { return Colocar(valor); }
  bool number_integer(number_integer_t valor) override { return Colocar(valor); }
  bool number_unsigned(number_unsigned_t valor) override { return Colocar(valor); }
  bool number_float(number_float_t valor, const string_t&) override { return Colocar(valor); }
  bool string(string_t& valor) override { return Colocar(std::move(valor)); }
  bool binary(binary_t& valor) override { return Colocar(ordered_json::binary(std::move(valor))); }
  bool start_object(std::size_t) override { return Abrir(ordered_json::object()); }
  // The name waits in nome_ for the next value. A nested object may overwrite it, because Lugar
  // has by then used it to place that object.
  bool key(string_t& nome) override {
    nome_ = std::move(nome);
    return true;
  }
  bool end_object() override { return Fechar(); }
  bool start_array(std::size_t) override { return Abrir(ordered_json::array()); }
  bool end_array() override { return Fechar(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  ordered_json& Raiz() { return raiz_; }

 private:
  struct Aberto {
    ordered_json* valor;
    std::unique_ptr<ObjetoOrdenado> objeto;  // for an object
  };

  // The place of the next value. A value's parents do not change while it
  // is open (their next value comes after it closes), so it stays put.
  ordered_json* Lugar() {
    if (abertos_.empty()) return &raiz_;
    Aberto& a = abertos_.back();
    if (a.objeto) return &(*a.objeto)[nome_];
    a.valor->push_back(nullptr);
    return &a.valor->back();
  }
  bool Colocar(ordered_json valor) {
    *Lugar() = std::move(valor);
    return true;
  }
  bool Abrir(ordered_json vazio) {
    // Counts the containers already open: with a limit of 2, [[1]] is read and [[[1]]] is refused
    // at its third bracket.
    if (abertos_.size() >= profundidade_) return false;
    ordered_json* lugar = Lugar();
    *lugar = std::move(vazio);
    // The index is bound to the object in its final place, after the move. It sits behind a
    // pointer, so growth of abertos_ does not move it.
    abertos_.push_back({lugar, lugar->is_object() ? std::make_unique<ObjetoOrdenado>(*lugar) : nullptr});
    return true;
  }
  bool Fechar() {
    abertos_.pop_back();
    return true;
  }

  std::size_t profundidade_;
  ordered_json raiz_;
  std::vector<Aberto> abertos_;
  std::string nome_;
};

}  // namespace

// The value must already be a JSON object, since get_ptr gives null for other types.
ObjetoOrdenado::ObjetoOrdenado(nlohmann::ordered_json& objeto)
    : pares_(*objeto.get_ptr<nlohmann::ordered_json::object_t*>()) {
  for (std::size_t i = 0; i < pares_.size(); ++i) posicoes_.try_emplace(pares_[i].first, i);
}

nlohmann::ordered_json& ObjetoOrdenado::operator[](std::string_view nome) {
  const auto [it, novo] = posicoes_.try_emplace(std::string(nome), pares_.size());
  // The new pair lands at the position just recorded, the size before it was added. Growth of the
  // list can move the pairs, so a returned reference holds only until the next new name.
  if (novo) pares_.emplace_back(it->first, nullptr);
  return pares_[it->second].second;
}

std::optional<nlohmann::ordered_json> LerJsonOrdenado(std::string_view texto, std::size_t profundidade) {
  Construtor construtor(profundidade);
  if (!nlohmann::ordered_json::sax_parse(texto.begin(), texto.end(), &construtor)) return std::nullopt;
  return std::move(construtor.Raiz());
}

}  // namespace kvt::core
