/*
 * Compares the same work on two databases in alternating rounds, then prints the rows each side
 * read per cycle. Each side keeps its last rate, which sizes the supply for its next figure. The
 * read counts add up over all the rounds, so they are printed after the comparison.
 */
#include "bench/apoio/dados_acumulados.h"

#include <algorithm>
#include <cstdlib>

#include "bench/apoio/leituras_tabelas.h"

namespace kvt::bench {

namespace {

// One side's figure with its supply and its count of sequential reads.
class LadoMedido {
 public:
  explicit LadoMedido(const LadoDados& lado) : lado_(lado), leituras_(lado.banco) {}

  double Medir(double segundos) {
    // Supplied before Iniciar, so that the set-up's own reads stay out of the counts.
    if (lado_.abastecer) lado_.abastecer(taxa_, segundos);
    leituras_.Iniciar();
    taxa_ = lado_.medir(segundos);
    // Rounds to the nearest whole cycle: 12.36 a second over 10 seconds counts as 124.
    leituras_.Parar(static_cast<long>(taxa_ * segundos + 0.5));
    return taxa_;
  }

  void Mostrar() const { leituras_.Mostrar(lado_.nome + ":"); }

 private:
  const LadoDados& lado_;
  LeiturasTabelas leituras_;
  double taxa_ = 0;
};

}  // namespace

bool CompararDadosAcumulados(const OpcoesRodadas& opcoes, const std::string& unidade, const LadoDados& muitos,
                             const LadoDados& poucos, double metaPorcento) {
  LadoMedido medido(muitos);
  LadoMedido referencia(poucos);
  const bool ok = CompararEmRodadas(
      opcoes, unidade, [&](double segundos) { return medido.Medir(segundos); },
      [&](double segundos) { return referencia.Medir(segundos); }, metaPorcento);
  medido.Mostrar();
  referencia.Mostrar();
  return ok;
}

int LerAnteriores(int argc, char** argv, int padrao, int minimo) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--anteriores=", 0) == 0) return std::max(minimo, std::atoi(arg.c_str() + 13));
  }
  return std::max(minimo, padrao);
}

}  // namespace kvt::bench
