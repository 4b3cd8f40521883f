#include "nfe/model/codes/chave_acesso.h"

#include <array>
#include <cstddef>

#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/validacoes.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {
namespace {

constexpr std::size_t kTamanhoChave = 44;
constexpr std::size_t kTamanhoCorpo = 43;
constexpr std::string_view kPesosChave = "4329876543298765432987654329876543298765432";
static_assert(kPesosChave.size() == kTamanhoCorpo);

// The digits of a text: the first 44 kept in order, all of them counted. A
// key is looked at often, so this stays on the stack.
struct DigitosChave {
  std::array<char, kTamanhoChave> digitos{};
  std::size_t total = 0;

  explicit DigitosChave(std::string_view texto) {
    for (char c : texto) {
      if (c < '0' || c > '9') continue;
      if (total < kTamanhoChave) digitos[total] = c;
      ++total;
    }
  }

  // Digits from 1-based position `inicio`, `quantos` of them; callers check
  // `total` first.
  std::string_view Trecho(std::size_t inicio, std::size_t quantos) const {
    return std::string_view(digitos.data() + inicio - 1, quantos);
  }

  int Numero(std::size_t inicio, std::size_t quantos) const {
    int valor = 0;
    for (char c : Trecho(inicio, quantos)) valor = valor * 10 + (c - '0');
    return valor;
  }
};

int DigitoDoCorpo(const DigitosChave& d) {
  int soma = 0;
  for (std::size_t i = 0; i < kTamanhoCorpo; ++i) soma += (d.digitos[i] - '0') * (kPesosChave[i] - '0');
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// An issuer without a CNPJ (a farmer issuing with a CPF) fills the CNPJ's
// 14 places with "000" and the 11 digits of the CPF.
bool EmissorValido(const DigitosChave& d) {
  return ValidarCNPJ(d.Trecho(7, 14)) || (d.Trecho(7, 3) == "000" && ValidarCPF(d.Trecho(10, 11)));
}

bool ChaveValida(const DigitosChave& d) {
  return d.total == kTamanhoChave && DigitoDoCorpo(d) == d.Numero(44, 1) && ValidarCodigoUF(d.Numero(1, 2)) &&
         ValidarAnoMes(d.Trecho(3, 4)) && EmissorValido(d);
}

std::string_view ModeloDaChave(const DigitosChave& d) { return ChaveValida(d) ? d.Trecho(21, 2) : std::string_view{}; }

}  // namespace

bool CalcularDigitoChave(int& digito, std::string_view corpo) {
  const DigitosChave d(corpo);
  digito = 0;
  if (d.total < kTamanhoCorpo) return false;
  digito = DigitoDoCorpo(d);
  return d.total == kTamanhoCorpo;
}

bool ValidarChaveAcesso(std::string_view chave) { return ChaveValida(DigitosChave(chave)); }

std::string ExtrairModeloChave(std::string_view chave) { return std::string(ModeloDaChave(DigitosChave(chave))); }

int ExtrairUFChave(std::string_view chave) {
  const DigitosChave d(chave);
  return d.total < 2 ? 0 : d.Numero(1, 2);
}

int ExtrairCodigoNumericoChave(std::string_view chave) {
  const DigitosChave d(chave);
  if (d.total < kTamanhoCorpo) return 0;
  return ModeloDaChave(d) == "59" ? d.Numero(38, 6) : d.Numero(36, 8);
}

int ExtrairTipoEmissaoChave(std::string_view chave) {
  const DigitosChave d(chave);
  const std::string_view modelo = ModeloDaChave(d);
  return modelo == "55" || modelo == "65" ? d.Numero(35, 1) : 0;
}

int ExtrairDigitoChave(std::string_view chave) {
  for (auto it = chave.rbegin(); it != chave.rend(); ++it) {
    if (*it >= '0' && *it <= '9') return *it - '0';
  }
  return -1;
}

}  // namespace kvt::nfe
