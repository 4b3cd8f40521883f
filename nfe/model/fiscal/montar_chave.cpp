/*
 * Builds the access key by joining fixed-width digit fields into one text and appending a check
 * digit computed over it. The eight-digit code inside the key comes from the caller, from a random
 * draw, or from a hash of the 35 digits that precede it. Since each field has a fixed width, those
 * 35 digits can be cut out of a key composed with a zero code.
 */
#include "nfe/model/fiscal/montar_chave.h"

#include <sodium.h>

#include <stdexcept>

#include "core/text/textos.h"
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/fiscal/excecoes_dfe.h"

namespace kvt::nfe {
namespace {

// The draw gives 0 to 99999997 and the caller adds 1, so the code runs from 1 to 99999998.
constexpr int kMaiorCodigoSorteado = 99999998;

// `digitos` brought to `largura`: zeros on the left, or its leading digits.
std::string Ajustar(std::string digitos, std::size_t largura) {
  // Keeps the leading digits: 1234567890 at width 9 becomes 123456789.
  if (digitos.size() >= largura) return digitos.substr(0, largura);
  return std::string(largura - digitos.size(), '0') + digitos;
}

std::string Numero(std::int64_t valor, std::size_t largura) {
  return Ajustar(std::to_string(valor < 0 ? -valor : valor), largura);
}

}  // namespace

std::uint32_t SorteioCriptografico(std::uint32_t limite) {
  // sodium_init is idempotent and thread-safe; it fails only without an
  // entropy source, and then no key may be made.
  if (sodium_init() < 0) throw std::runtime_error("libsodium indisponível para sortear o código numérico");
  return randombytes_uniform(limite);
}

int SortearCodigoNumerico(const SorteioUniforme& sorteio) {
  int codigo = 0;
  while (codigo == 0) codigo = static_cast<int>(sorteio(kMaiorCodigoSorteado)) + 1;
  return codigo;
}

std::string MontarChaveAcesso(int cUF, core::DateTime dataEmissao, std::string_view cnpjCpf, int serie,
                              int numero, int tpEmis, int codigo, int modelo, const SorteioUniforme& sorteio) {
  if (codigo < -2) throw EKVTDFeException("Código Numérico inválido, Chave não Gerada");
  if (codigo == -1 || codigo == 0) codigo = SortearCodigoNumerico(sorteio);
  // This must follow the draw above, or the 0 set here would be taken for a missing code and
  // replaced by a random one.
  if (codigo == -2) codigo = 0;

  const core::DateParts data = dataEmissao.Date();
  // The widths add up to 43 digits, and the check digit makes 44.
  std::string corpo = Numero(cUF, 2) + Numero(data.year % 100, 2) + Numero(data.month, 2) +
                      Ajustar(core::SomenteNumeros(cnpjCpf, false), 14) + Numero(modelo, 2) + Numero(serie, 3) +
                      Numero(numero, 9) + Numero(tpEmis, 1) + Numero(codigo, 8);
  int digito = 0;
  CalcularDigitoChave(digito, corpo);
  return corpo + std::to_string(digito);
}

namespace {

bool CodigoRecusado(int codigo, int numero) {
  // Compared as eight digits, so leading zeros count: 1111111 is 01111111 and is not a repeated
  // digit.
  const std::string digitos = Numero(codigo, 8);
  const bool repetido = digitos.find_first_not_of(digitos[0]) == std::string::npos;
  // A note number can have nine digits and the code only eight, so the number's last eight are
  // compared: 123456789 refuses 23456789.
  return codigo == 0 || codigo == numero % 100000000 || repetido || digitos == "12345678" || digitos == "87654321";
}

}  // namespace

int CodigoNumericoDaIdentidade(int cUF, core::DateTime dataEmissao, std::string_view cnpjCpf, int serie, int numero,
                               int tpEmis, int modelo) {
  // With -2 nothing is drawn, so the text hashed depends on the arguments alone.
  const std::string identidade =
      MontarChaveAcesso(cUF, dataEmissao, cnpjCpf, serie, numero, tpEmis, -2, modelo).substr(0, 35);
  unsigned char resumo[8];
  crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(identidade.data()),
                     identidade.size(), nullptr, 0);
  std::uint64_t valor = 0;
  // Joining the bytes from the highest down gives the same value on machines of either byte order.
  for (unsigned char byte : resumo) valor = (valor << 8) | byte;
  // The remainder plus 1 falls in 1 to 99999998. A refused code moves on to the next one, and
  // 99999998 wraps round to 1.
  int codigo = static_cast<int>(valor % kMaiorCodigoSorteado) + 1;
  while (CodigoRecusado(codigo, numero)) codigo = codigo % kMaiorCodigoSorteado + 1;
  return codigo;
}

std::string AgruparDigitosChave(std::string_view texto) {
  const std::string digitos = core::SomenteNumeros(texto, false);
  std::string agrupado;
  for (std::size_t i = 0; i < digitos.size(); ++i) {
    if (i > 0 && i % 4 == 0) agrupado += ' ';
    agrupado += digitos[i];
  }
  return agrupado;
}

}  // namespace kvt::nfe
