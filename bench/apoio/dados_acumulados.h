#pragma once
// A business cycle measured on a database already holding ten times the data
// the cycle leaves behind against one holding once that much: the cycle
// costs the same when the documents pile up, or some step scans what an
// index or a kept balance should reach. Besides the rounds, the rows each
// side read in sequence per cycle are printed (leituras_tabelas.h), which
// name the table a growing step scans.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bench/apoio/laco_medido.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection_config.h"

namespace kvt::bench {

struct LadoDados {
  std::string nome;                  // "20000 earlier", say
  core::db::ConnectionConfig banco;  // the side's database
  // Makes ready, outside the time measured, what a figure of that many
  // seconds uses at about the side's last rate (0 before the first figure).
  std::function<void(double taxaAnterior, double segundos)> abastecer;
  std::function<double(double segundos)> medir;  // cycles per second, 0 on failure
};

// A side whose figure is `passo` of a loop state made by `preparar`, run on
// one thread (laco_medido.h), times `unidadesPorPasso`.
template <typename Laco, typename Resultado>
LadoDados LadoDeLaco(std::string nome, const core::db::ConnectionConfig& banco,
                     std::function<std::unique_ptr<Laco>()> preparar, Resultado (Laco::*passo)(),
                     std::function<void(double, double)> abastecer = {}, double unidadesPorPasso = 1) {
  return LadoDados{std::move(nome), banco, std::move(abastecer),
                   [preparar = std::move(preparar), passo, unidadesPorPasso](double segundos) {
                     return unidadesPorPasso *
                            RodarLaco<Laco>(1, segundos, preparar, [passo](Laco& l) { (l.*passo)(); });
                   }};
}

// Alternating rounds of the two sides (goal: the fuller one at least
// `metaPorcento` of the other's rate); false when a figure failed.
bool CompararDadosAcumulados(const OpcoesRodadas& opcoes, const std::string& unidade, const LadoDados& muitos,
                             const LadoDados& poucos, double metaPorcento = 90);

// The value of --anteriores=N, or `padrao`; never under `minimo`.
int LerAnteriores(int argc, char** argv, int padrao, int minimo = 20);

}  // namespace kvt::bench
