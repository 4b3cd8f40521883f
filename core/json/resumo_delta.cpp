#include "core/json/resumo_delta.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace kvt::core {
namespace {

constexpr std::string_view kClasseServidor = "ClasseServidor";

// Follows the containers as they open and close; each knows its role in a
// delta by where it stands.
class LeitorResumo : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit LeitorResumo(ResumoDelta& resumo) : resumo_(resumo) {}

  bool null() override { return Valor(); }
  bool boolean(bool) override { return Valor(); }
  bool number_integer(number_integer_t) override { return Valor(); }
  bool number_unsigned(number_unsigned_t) override { return Valor(); }
  bool number_float(number_float_t, const string_t&) override { return Valor(); }
  bool binary(binary_t&) override { return Valor(); }
  bool string(string_t& texto) override {
    if (!niveis_.empty() && niveis_.back().papel == Papel::Classe && chaveClasse_) resumo_.classe = texto;
    return Valor();
  }
  bool start_object(std::size_t) override { return Abrir(true); }
  bool start_array(std::size_t) override { return Abrir(false); }
  bool end_object() override { return Fechar(); }
  bool end_array() override { return Fechar(); }
  bool key(string_t& chave) override {
    const Papel papel = niveis_.back().papel;
    chaveClasse_ = papel == Papel::Classe && chave == kClasseServidor;
    if (papel == Papel::Campos) {
      ++resumo_.campos;
    } else if (!chaveClasse_) {
      ++resumo_.outrasChaves;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Papel { Delta, Classe, Campos, Outro };
  struct Nivel {
    Papel papel;
    bool objeto;
    std::size_t elementos = 0;  // of an array, so far
  };

  // The place of a value that starts now: its index in the delta array, or
  // none when it stands anywhere else.
  std::optional<std::size_t> PosicaoNoDelta() {
    if (niveis_.empty() || niveis_.back().objeto) return std::nullopt;
    const std::size_t posicao = niveis_.back().elementos++;
    if (niveis_.back().papel != Papel::Delta) return std::nullopt;
    return posicao;
  }
  bool Valor() {
    PosicaoNoDelta();
    return true;
  }
  bool Abrir(bool objeto) {
    const bool raiz = niveis_.empty();
    const std::optional<std::size_t> posicao = PosicaoNoDelta();
    Papel papel = Papel::Outro;
    if (raiz && !objeto) {
      papel = Papel::Delta;
    } else if (objeto && posicao == 0u) {
      papel = Papel::Classe;
    } else if (objeto && posicao == 1u) {
      papel = Papel::Campos;
    }
    niveis_.push_back({papel, objeto});
    return true;
  }
  bool Fechar() {
    niveis_.pop_back();
    chaveClasse_ = false;
    return true;
  }

  ResumoDelta& resumo_;
  std::vector<Nivel> niveis_;
  bool chaveClasse_ = false;  // the last key read was "ClasseServidor" of the class object
};

}  // namespace

std::optional<ResumoDelta> ResumirDelta(std::string_view texto) {
  ResumoDelta resumo;
  LeitorResumo leitor(resumo);
  if (!nlohmann::json::sax_parse(texto.begin(), texto.end(), &leitor)) return std::nullopt;
  return resumo;
}

}  // namespace kvt::core
