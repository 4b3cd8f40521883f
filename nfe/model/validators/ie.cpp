// State registration check: finds the formats of the state and tries the
// registration against each of them.

#include <algorithm>

#include "core/text/ascii.h"
#include "nfe/model/validators/digitos.h"
#include "nfe/model/validators/ie_regras.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {

namespace {

using detail::Digitos;
using detail::FormatoIE;
using detail::MetodoDigito;
using detail::Verificador;

constexpr std::string_view kPontuacao = "./- ";

// AP adds a constant to the sum and maps a result of 11 to a digit that
// both depend on the range of the first eight digits.
int DigitoAmapa(unsigned soma, std::uint32_t numero) {
  unsigned constante = 0;
  int digito_se_onze = 0;
  if (numero >= 3000001 && numero <= 3017000) {
    constante = 5;
  } else if (numero >= 3017001 && numero <= 3019022) {
    constante = 9;
    digito_se_onze = 1;
  }
  const int digito = 11 - static_cast<int>((soma + constante) % 11);
  if (digito == 10) return 0;
  if (digito == 11) return digito_se_onze;
  return digito;
}

// GO gives 1 instead of 0 for a remainder of 1 within one range of
// numbers, and one registration issued before the rule settled may carry
// either digit.
bool ConfereGoias(unsigned soma, std::uint32_t numero, int atual) {
  if (numero == 11094402) return atual == 0 || atual == 1;
  const unsigned resto = soma % 11;
  if (resto == 1) return atual == ((numero >= 10103105 && numero <= 10119997) ? 1 : 0);
  return atual == detail::DigitoModulo11(soma);
}

bool Confere(const Verificador& v, const Digitos& d) {
  const std::size_t usados = std::min(d.tamanho, v.pesos.size());
  unsigned soma = 0;
  for (std::size_t i = 0; i < usados; ++i) {
    const unsigned produto = static_cast<unsigned>(v.pesos[i]) * d[i];
    soma += v.metodo == MetodoDigito::kModulo10Algarismos ? produto / 10 + produto % 10 : produto;
  }
  const int atual = d[v.posicao];
  switch (v.metodo) {
    case MetodoDigito::kModulo11:
      return atual == detail::DigitoModulo11(soma);
    case MetodoDigito::kModulo11MenosDez:
      return atual == (11 - static_cast<int>(soma % 11)) % 10;
    case MetodoDigito::kRestoModulo11:
      return atual == static_cast<int>(soma % 11 % 10);
    case MetodoDigito::kModulo10:
    case MetodoDigito::kModulo10Algarismos:
      return atual == static_cast<int>((10 - soma % 10) % 10);
    case MetodoDigito::kModulo9:
      return atual == static_cast<int>(soma % 9);
    case MetodoDigito::kAmapa:
      return atual == DigitoAmapa(soma, d.Numero(8));
    case MetodoDigito::kGoias:
      return ConfereGoias(soma, d.Numero(8), atual);
  }
  return false;
}

bool FixosConferem(const detail::DigitosFixos& fixos, const Digitos& d) {
  if (fixos.valores.empty()) return true;
  const std::size_t espaco = fixos.valores.find(' ');
  const std::size_t largura = espaco == std::string_view::npos ? fixos.valores.size() : espaco;
  for (std::size_t inicio = 0; inicio < fixos.valores.size(); inicio += largura + 1) {
    bool igual = true;
    for (std::size_t i = 0; i < largura && igual; ++i) {
      igual = d[fixos.posicao + i] == fixos.valores[inicio + i] - '0';
    }
    if (igual) return true;
  }
  return false;
}

// The digits as the format reads them: its own length, reached by padding
// with zeros on the left where the state allows shorter numbers.
bool NoTamanhoDoFormato(const Digitos& d, const FormatoIE& f, Digitos& saida) {
  if (d.tamanho == f.tamanho) {
    saida = d;
    return true;
  }
  if (f.completar_a_partir_de == 0 || d.tamanho < f.completar_a_partir_de || d.tamanho > f.tamanho) return false;
  const std::size_t zeros = f.tamanho - d.tamanho;
  saida.valor.fill(0);
  std::copy_n(d.valor.begin(), d.tamanho, saida.valor.begin() + static_cast<std::ptrdiff_t>(zeros));
  saida.tamanho = f.tamanho;
  return true;
}

bool ConfereFormato(const Digitos& d, const FormatoIE& f) {
  Digitos numero;
  if (!NoTamanhoDoFormato(d, f, numero) || !FixosConferem(f.fixos, numero)) return false;
  for (std::size_t i = 0; i < f.quantidade_verificadores; ++i) {
    if (!Confere(f.verificadores[i], numero)) return false;
  }
  return true;
}

}  // namespace

bool ValidarIE(std::string_view ie, std::string_view uf) {
  const std::string_view sigla = core::TrimView(uf);
  if (sigla.size() != 2) return false;
  const char maiusculas[2] = {core::UpperAscii(sigla[0]), core::UpperAscii(sigla[1])};
  const auto formatos = detail::FormatosDaUF(std::string_view(maiusculas, 2));
  if (formatos.empty()) return false;

  std::string_view texto = core::TrimView(ie);
  if (core::EqualsIgnoreAsciiCase(texto, "ISENTO")) return true;

  const bool produtor_rural = !texto.empty() && core::UpperAscii(texto.front()) == 'P';
  if (produtor_rural) texto.remove_prefix(1);

  Digitos digitos;
  if (!detail::ExtrairDigitos(texto, kPontuacao, digitos) || digitos.tamanho == 0) return false;
  // A registration of zeros is a placeholder, whatever its check digit.
  if (digitos.TodosIguais() && digitos[0] == 0) return false;

  return std::any_of(formatos.begin(), formatos.end(), [&](const FormatoIE& f) {
    return f.produtor_rural == produtor_rural && ConfereFormato(digitos, f);
  });
}

}  // namespace kvt::nfe
