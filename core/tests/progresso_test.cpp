/*
 * Checks a progress bar whose begin and end calls nest. A level counter rises and falls with them,
 * and only the outermost level changes the position and text shown. Work may also be passed as a
 * callable, which closes its own level even when it throws.
 */
#include <gtest/gtest.h>

#include "core/progress/progresso.h"

namespace kvt::core {
namespace {

TEST(ProgressoTest, StepsMoveTheBarOnlyAtTheOutermostLevel) {
  Progresso p;
  p.IniciarProgresso(5, "Atualizando o sistema");
  p.AvancarProgresso("Atualização 1");
  p.IniciarProgresso(3, "interno");  // nested: neither resets nor renames
  p.AvancarProgresso("passo interno");
  EXPECT_EQ(p.Estado().posicao, 1);
  EXPECT_EQ(p.Estado().texto, "Atualização 1");
  p.FinalizarProgresso("fim interno");
  EXPECT_TRUE(p.Estado().ativo);
  // The nested step added nothing, so the bar goes on from 1 and four more steps bring it to 5.
  for (int i = 2; i <= 5; ++i) p.AvancarProgresso("Atualização " + std::to_string(i));
  EXPECT_EQ(p.Estado().posicao, 5);
  p.FinalizarProgresso("Atualização concluída.");
  const EstadoProgresso e = p.Estado();
  EXPECT_FALSE(e.ativo);
  EXPECT_EQ(e.posicao, 5);
  EXPECT_EQ(e.texto, "Atualização concluída.");
  EXPECT_EQ(p.Nivel(), 0);
  p.FinalizarProgresso("sobra");  // an end without a begin changes nothing
  EXPECT_EQ(p.Nivel(), 0);
}

TEST(ProgressoTest, ZeroStepsIsAnEndlessBar) {
  Progresso p;
  p.IniciarProgresso(0, "Backup");
  EXPECT_TRUE(p.Estado().continuo);
  EXPECT_EQ(p.Estado().passos, 100);
  p.FinalizarProgresso("");
}

TEST(ProgressoTest, WorkThatRaisesAnswersFalseAndCloses) {
  Progresso p;
  EXPECT_FALSE(p.IniciarProgresso(1, "x", [] () -> bool { throw std::runtime_error("falhou"); }));
  EXPECT_EQ(p.Nivel(), 0);
  // The same object takes new work after the failure, because its level went back to 0.
  EXPECT_TRUE(p.IniciarProgresso(1, "x", [] { return true; }));
}

}  // namespace
}  // namespace kvt::core
