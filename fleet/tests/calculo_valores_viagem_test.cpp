// The executive-taxi fare as a table of cases over the pure function: the
// tariff flag from the day and hour, the fixed destinations' kinds of
// value, the discount with its cap, the city's minimum and its split.

#include "fleet/fares/calculo_valores_viagem.h"

#include <gtest/gtest.h>

namespace kvt::fleet {
namespace {

using core::Currency;

constexpr int kDomingo = 1, kQuarta = 4, kSabado = 7;

ConfiguracaoTaxi Configuracao() {
  ConfiguracaoTaxi c;
  c.valorBandeirada = Currency(5.0);
  c.valorHoraParada = Currency(30.0);
  c.biSegSexDas = 6, c.biSegSexAte = 20, c.biiSegSexDas = 20, c.biiSegSexAte = 6;
  c.biSabadoDas = 6, c.biSabadoAte = 14, c.biiSabadoDas = 14, c.biiSabadoAte = 6;
  c.valorBandeiraI = Currency(3.0);
  c.valorBandeiraII = Currency(4.0);
  c.entidadePrecosTabelado = "Cooperativa";
  c.percentualDescontoMaximo = 10;
  c.percentualDescontoMaximoParcelado = 5;
  c.percentualDescontoPadrao = 15;
  return c;
}

EntradaValoresViagem Entrada(int dia, int hora, double km) {
  EntradaValoresViagem e;
  e.diaSemana = dia;
  e.hora = hora;
  e.distancia = km;
  e.aceitaBandeiraI = true;
  return e;
}

TEST(CalculoValoresViagem, BandeiraPeloDiaEHora) {
  struct Caso {
    const char* nome;
    int dia, hora;
    bool feriado, aceitaI;
    Bandeira esperada;
  };
  const Caso casos[] = {
      {"início da janela I", kQuarta, 6, false, true, Bandeira::I},
      {"fim da janela I", kQuarta, 19, false, true, Bandeira::I},
      {"início da janela II", kQuarta, 20, false, true, Bandeira::II},
      {"II passa da meia-noite", kQuarta, 0, false, true, Bandeira::II},
      {"II até as 5", kQuarta, 5, false, true, Bandeira::II},
      {"sábado de manhã", kSabado, 10, false, true, Bandeira::I},
      {"sábado à tarde", kSabado, 15, false, true, Bandeira::II},
      {"sábado feriado", kSabado, 10, true, true, Bandeira::II},
      {"feriado na semana", kQuarta, 10, true, true, Bandeira::II},
      {"domingo", kDomingo, 10, false, true, Bandeira::II},
      {"cidade sem bandeira I", kQuarta, 10, false, false, Bandeira::II},
  };
  for (const Caso& c : casos) {
    EntradaValoresViagem e = Entrada(c.dia, c.hora, 10);
    e.feriado = c.feriado;
    e.aceitaBandeiraI = c.aceitaI;
    EXPECT_EQ(CalcularValoresViagem(Configuracao(), e).bandeira, c.esperada) << c.nome;
  }
}

TEST(CalculoValoresViagem, HoraForaDasJanelasDeixaBandeiraIndefinidaSemValorPorKm) {
  ConfiguracaoTaxi c = Configuracao();
  c.biSegSexDas = 6, c.biSegSexAte = 18, c.biiSegSexDas = 20, c.biiSegSexAte = 23;
  const ValoresViagem v = CalcularValoresViagem(c, Entrada(kQuarta, 19, 10));
  EXPECT_EQ(v.bandeira, Bandeira::Indefinida);
  EXPECT_EQ(v.textoBandeira, "Bandeira indefinida");
  EXPECT_EQ(v.valorOriginalViagem, Currency(5.0));  // the flag-fall alone
}

TEST(CalculoValoresViagem, ValoresEDescontos) {
  struct Caso {
    const char* nome;
    EntradaValoresViagem entrada;
    double total, original, percentual, empresa, motorista;
  };
  const auto com = [](EntradaValoresViagem e, auto mudar) {
    mudar(e);
    return e;
  };
  const EntradaValoresViagem base = Entrada(kQuarta, 10, 10);  // 10 km on flag I: 30 + 5
  DadosDestinoFixo fixo;
  fixo.chave = 7, fixo.distancia = 20, fixo.tipoValor = 2, fixo.valorFixo = Currency(100.0);
  const Caso casos[] = {
      {"máximo 10 limita o padrão 15", base, 31.5, 35, 10, 10, 0},
      {"parcelado usa o máximo parcelado", com(base, [](auto& e) { e.parcelado = true; }), 33.25, 35, 5, 5, 0},
      {"valor a menos de 0,009 do mínimo: sem desconto",
       com(base, [](auto& e) { e.valorMinimoViagemDescontoCidade = Currency(34.995); }), 35, 35, 0, 0, 0},
      {"desconto não leva abaixo do mínimo",
       com(base, [](auto& e) { e.valorMinimoViagemDescontoCidade = Currency(33.0); }), 33, 35, 200.0 / 35, 200.0 / 35,
       0},
      {"cidade impede desconto", com(base, [](auto& e) { e.naoPermitirDescontoCidade = true; }), 35, 35, 0, 0, 0},
      {"bandeira II com desconto extra da cidade",
       com(Entrada(kQuarta, 22, 10), [](auto& e) { e.descontoExtraBIIEmpresa = 12; }), 39.6, 45, 12, 12, 0},
      {"pedágio e horas paradas somam", com(base, [](auto& e) { e.valorPedagio = Currency(10.0), e.horasParadas = 2; }),
       94.5, 105, 10, 10, 0},
      {"destino fixo de valor fixo: só o que passa da distância fixa",
       com(Entrada(kQuarta, 10, 30), [&](auto& e) { e.destinoFixo = fixo; }), 117, 130, 10, 10, 0},
      {"destino fixo tipo 3: só o valor por km",
       com(Entrada(kQuarta, 10, 30), [&](auto& e) { e.destinoFixo = fixo, e.destinoFixo.tipoValor = 3; }), 27, 30, 10,
       10, 0},
      {"destino fixo sem desconto e sem km cobrado",
       com(Entrada(kQuarta, 10, 20), [&](auto& e) { e.destinoFixo = fixo, e.destinoFixo.naoPermitirDesconto = true; }),
       100, 100, 0, 0, 0},
  };
  for (const Caso& c : casos) {
    const ValoresViagem v = CalcularValoresViagem(Configuracao(), c.entrada);
    EXPECT_NEAR(v.valorTotal.ToDouble(), c.total, 0.0001) << c.nome;
    EXPECT_NEAR(v.valorOriginalViagem.ToDouble(), c.original, 0.0001) << c.nome;
    EXPECT_NEAR(v.percentualDesconto, c.percentual, 0.0001) << c.nome;
    EXPECT_NEAR(v.percentualEmpresa, c.empresa, 0.0001) << c.nome;
    EXPECT_NEAR(v.percentualMotorista, c.motorista, 0.0001) << c.nome;
  }
}

TEST(CalculoValoresViagem, DescontoAlemDoMaximoDivideOExcessoEOMotoristaArcaComOResto) {
  ConfiguracaoTaxi c = Configuracao();
  c.percentualDescontoExtraEmpresa = 10;
  c.percentualDescontoExtraMotorista = 10;
  c.percentualDescontoPadrao = 10;
  EntradaValoresViagem e = Entrada(kQuarta, 10, 10);
  // Up to the maximum the company bears all of it.
  ValoresViagem v = CalcularValoresViagem(c, e);
  EXPECT_DOUBLE_EQ(v.percentualDescontoMaximoEfetivoEmpresa, 19);
  EXPECT_DOUBLE_EQ(v.percentualDescontoMaximoEfetivo, 28);
  EXPECT_DOUBLE_EQ(v.percentualDescontoMaximoEfetivoMotorista, 9);
  EXPECT_DOUBLE_EQ(v.percentualEmpresa, 10);
  c.descontoExtraPorContaMotorista = true;
  v = CalcularValoresViagem(c, e);
  EXPECT_DOUBLE_EQ(v.percentualDescontoMaximoEfetivoMotorista, 100);
}

TEST(CalculoValoresViagem, TextosNoFormatoRegional) {
  EntradaValoresViagem e = Entrada(kQuarta, 10, 12.34);
  e.valorPedagio = Currency(7.5);
  const ValoresViagem v = CalcularValoresViagem(Configuracao(), e);
  EXPECT_EQ(v.bandeirada, "Bandeirada: R$ 5,00");
  EXPECT_EQ(v.textoDistancia, "Distância: 12,34 Km");
  EXPECT_EQ(v.pedagio, "Pedágio: R$ 7,50");
  EXPECT_EQ(v.textoBandeira, "Bandeira I (R$ 3,00 / Km)");
  EXPECT_EQ(v.valorViagem, "Valor: R$ 49,52");
  EXPECT_EQ(v.desconto, "Desconto: R$ 4,95 (10,00%)");
  EXPECT_EQ(v.descontoEmpresa, "Desc. Empresa: R$ 4,95 (10,00%)");
  EXPECT_EQ(v.descontoMotorista, "Desc. Motorista: R$ 0,00 (0,00%)");
  EXPECT_EQ(v.textoValorTotal, "Valor Total:\rR$ 44,57");

  e.destinoFixo.distancia = 5, e.destinoFixo.considerarValorTabelado = true;
  const ValoresViagem tabelado = CalcularValoresViagem(Configuracao(), e);
  EXPECT_EQ(tabelado.bandeirada, "");
  EXPECT_EQ(tabelado.textoBandeira, "Valor Tabelado (Cooperativa)");
}

}  // namespace
}  // namespace kvt::fleet
