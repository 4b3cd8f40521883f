/*
 * Builds the whole punch file in memory as one string, record by record. Every record but the
 * trailer takes the next value of one running counter, so the order of the calls to `linha` fixes
 * the numbering. The padding helpers only widen: a text or number must already fit the width it is
 * given.
 */
#include "bench/apoio/afd_sintetico.h"

#include "core/text/utf8.h"

namespace kvt::bench {
namespace {

// `texto` left-aligned in `largura` characters (not bytes: names carry accents).
std::string Preencher(const std::string& texto, std::size_t largura) {
  return texto + std::string(largura - core::ContarCaracteres(texto), ' ');
}

std::string Zeros(std::int64_t n, std::size_t largura) {
  const std::string s = std::to_string(n);
  return std::string(largura - s.size(), '0') + s;
}

std::string Dia(core::DateTime dia) {
  const core::DateParts d = dia.Date();
  return Zeros(d.day, 2) + Zeros(d.month, 2) + Zeros(d.year, 4);
}

}  // namespace

std::string AfdSintetico(const OpcoesAfd& o) {
  std::string texto;
  std::int64_t nsr = 1;
  const auto linha = [&texto](const std::string& l) { texto += l + "\r\n"; };
  // Days needed at four punches per employee, rounded up: 20000 punches by 200 employees give
  // 20799 / 800 = 25. There must be at least one employee, since the count divides here and below.
  const int dias = (o.marcacoes + 4 * o.funcionarios - 1) / (4 * o.funcionarios);
  const std::string primeiro = Dia(o.primeiroDia), ultimo = Dia(o.primeiroDia + (dias - 1));
  linha(Zeros(nsr++, 9) + "11" + o.cnpj + Preencher("", 12) + Preencher("Viação Exemplo Ltda", 150) +
        Preencher("00004000040000123", 17) + primeiro + ultimo + Dia(o.primeiroDia + dias) + "0800");
  linha(Zeros(nsr++, 9) + "2" + primeiro + "0700" + "1" + o.cnpj + Preencher("", 12) +
        Preencher("Viação Exemplo Ltda", 150) + Preencher("Garagem Central", 100));
  for (int f = 0; f < o.funcionarios; ++f) {
    linha(Zeros(nsr++, 9) + "5" + primeiro + "0600" + "I" + Zeros(o.primeiroPis + f, 12) +
          Preencher("Funcionário " + std::to_string(f), 52));
  }
  linha(Zeros(nsr++, 9) + "4" + primeiro + "1000" + primeiro + "1005");
  static constexpr int kHoras[] = {8, 12, 13, 18};
  for (int i = 0; i < o.marcacoes; ++i) {
    // Punches run employee by employee within a day. With 200 employees, i = 805 falls on day 1,
    // employee 201 % 200 = 1, at 12:25.
    const int dia = i / (o.funcionarios * 4);
    const int funcionario = (i / 4) % o.funcionarios;
    linha(Zeros(nsr++, 9) + "3" + Dia(o.primeiroDia + dia) + Zeros(kHoras[i % 4], 2) + Zeros(i % 60, 2) +
          Zeros(o.primeiroPis + funcionario, 12));
  }
  // The trailer counts the records of types 2, 3, 4 and 5, in that order, so a record added above
  // must be counted here too.
  linha("999999999" + Zeros(1, 9) + Zeros(o.marcacoes, 9) + Zeros(1, 9) + Zeros(o.funcionarios, 9) + "9");
  return texto;
}

}  // namespace kvt::bench
