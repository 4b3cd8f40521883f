/*
 * Prices one trip and writes the texts shown beside the numbers. The path is strictly ordered: the
 * km a fixed destination covers are taken off, the tariff flag prices the remaining km, toll and
 * stop hours are added with either the flag-fall or the destination's value, and only then is the
 * discount measured on that sum. ValoresViagem is the working state throughout, so a field such as
 * distancia or valorTotal means different things at different steps. Nothing is stored between
 * calls.
 */
#include "fleet/fares/calculo_valores_viagem.h"

#include <algorithm>
#include <cmath>

#include "core/money/moeda.h"
#include "core/text/format.h"
#include "core/types/regional.h"

namespace kvt::fleet {
namespace {

using core::Currency;

// The system's tolerance for amounts: differences up to 0.009 count as equal.
const Currency kTolerancia = Currency::FromUnits(90);

std::string Moeda(Currency valor, bool comSimbolo) { return core::FormatarMoeda(valor.ToDouble(), comSimbolo); }

Currency Km(double km) { return Currency(km); }

Bandeira EscolherBandeira(const ConfiguracaoTaxi& c, const EntradaValoresViagem& e) {
  if (!e.aceitaBandeiraI || e.diaSemana == 1 || e.feriado) return Bandeira::II;
  const bool sabado = e.diaSemana == 7;
  const int biDas = sabado ? c.biSabadoDas : c.biSegSexDas;
  const int biAte = sabado ? c.biSabadoAte : c.biSegSexAte;
  const int biiDas = sabado ? c.biiSabadoDas : c.biiSegSexDas;
  const int biiAte = sabado ? c.biiSabadoAte : c.biiSegSexAte;
  if (HoraNaJanela(e.hora, biDas, biAte)) return Bandeira::I;
  if (HoraNaJanela(e.hora, biiDas, biiAte)) return Bandeira::II;
  return Bandeira::Indefinida;
}

}  // namespace

// The end hour is excluded. From 20 until 6, hour 23 passes as 23 >= 20 and hour 5 as 5 < 6, while
// hour 6 passes neither test. Equal bounds cover the whole day, so settings left at 0 and 0 accept
// every hour.
bool HoraNaJanela(int hora, int das, int ate) {
  if (das < ate) return das <= hora && hora < ate;
  return hora >= das || hora < ate;
}

// A small negative such as -0.001 rounds to minus zero, which compares equal to 0 and is replaced
// so that no sign is shown.
std::string FormatarDuasCasas(double valor) {
  const double arredondado = std::round(valor * 100) / 100;
  return core::Regional().FormatFloat(arredondado == 0 ? 0.0 : arredondado);
}

ValoresViagem CalcularValoresViagem(const ConfiguracaoTaxi& c, const EntradaValoresViagem& e) {
  ValoresViagem v;
  const DadosDestinoFixo& fixo = e.destinoFixo;
  const bool comDistanciaFixa = fixo.distancia > 0;
  v.distancia = e.distancia;
  v.valorHorasParadas = c.valorHoraParada * static_cast<std::int64_t>(e.horasParadas);

  v.bandeirada = comDistanciaFixa ? std::string() : "Bandeirada: " + Moeda(c.valorBandeirada, true);
  // Built before the fixed km are subtracted, so the text shows the whole route while the returned
  // distancia holds only the charged km.
  v.textoDistancia = "Distância: " + FormatarDuasCasas(v.distancia) + " Km";
  v.pedagio = "Pedágio: " + Moeda(e.valorPedagio, true);
  v.horasParadas = "Horas paradas: " + Moeda(v.valorHorasParadas, true);

  // The fixed part of the distance is paid by the destination's value.
  if (comDistanciaFixa) v.distancia -= fixo.distancia;

  v.bandeira = EscolherBandeira(c, e);
  switch (v.bandeira) {
    case Bandeira::I:
      v.textoBandeira = core::Format("Bandeira I (%s / Km)", Moeda(c.valorBandeiraI, true));
      v.valorTotal = c.valorBandeiraI * Km(v.distancia);
      break;
    case Bandeira::II:
      v.textoBandeira = core::Format("Bandeira II (%s / Km)", Moeda(c.valorBandeiraII, true));
      v.valorTotal = c.valorBandeiraII * Km(v.distancia);
      break;
    case Bandeira::Indefinida:
      v.textoBandeira = "Bandeira indefinida";
      v.valorTotal = Currency();
      break;
  }

  if (comDistanciaFixa) {
    if (fixo.considerarValorTabelado) v.textoBandeira = "Valor Tabelado (" + c.entidadePrecosTabelado + ")";
    const Currency extras = e.valorPedagio + v.valorHorasParadas;
    switch (fixo.tipoValor) {
      case 0:
        v.valorTotal = v.valorTotal + extras + (v.bandeira == Bandeira::I ? fixo.valorBandeiraI : fixo.valorBandeiraII);
        break;
      case 1: v.valorTotal = v.valorTotal + extras + fixo.valorBandeiraII; break;
      case 2: v.valorTotal = v.valorTotal + extras + fixo.valorFixo; break;
      default: break;
    }
  } else {
    v.valorTotal = v.valorTotal + e.valorPedagio + v.valorHorasParadas + c.valorBandeirada;
  }
  v.valorOriginalViagem = v.valorTotal;

  // A destination that refuses discounts blocks them only when no km is charged beyond its fixed
  // part; a city that refuses them blocks them in every case.
  const bool considerarDesconto =
      (v.distancia > 0 || (comDistanciaFixa && !fixo.naoPermitirDesconto)) && !e.naoPermitirDescontoCidade;
  if (considerarDesconto) {
    // A trip not clearly above the city's minimum skips the block, leaving the discount and all
    // its percentages at 0.
    if (v.valorOriginalViagem - e.valorMinimoViagemDescontoCidade > kTolerancia) {
      double maximo = e.parcelado ? c.percentualDescontoMaximoParcelado : c.percentualDescontoMaximo;
      if (!e.parcelado && e.descontoExtraBIIEmpresa > maximo && v.bandeira != Bandeira::I && !comDistanciaFixa) {
        maximo = e.descontoExtraBIIEmpresa;
      }
      v.percentualDescontoMaximo = maximo;
      v.percentualDesconto = std::min(c.percentualDescontoPadrao, maximo);
      // The extra percentages apply to what remains after the maximum.
      const double resto = 1 - maximo / 100;
      // With a maximum of 10 and extras of 5 for each side, resto is 0.9: the company reaches
      // 14.5, both together 19, and the driver's own part is 4.5.
      v.percentualDescontoMaximoEfetivoEmpresa = maximo + resto * c.percentualDescontoExtraEmpresa;
      v.percentualDescontoMaximoEfetivo =
          maximo + resto * (c.percentualDescontoExtraEmpresa + c.percentualDescontoExtraMotorista);
      v.percentualDescontoMaximoEfetivoMotorista =
          c.descontoExtraPorContaMotorista ? 100 : resto * c.percentualDescontoExtraMotorista;
      v.valorDesconto =
          Currency::Proporcao(v.valorOriginalViagem, Currency(v.percentualDesconto), Currency::FromInteger(100), 4);
      // The discount never takes the trip below the city's minimum.
      if (e.valorMinimoViagemDescontoCidade - (v.valorOriginalViagem - v.valorDesconto) > kTolerancia) {
        // The percentage is derived again from the reduced amount to keep the two in step: 100.00
        // with a minimum of 95.00 and 10% off would fall to 90.00, so the discount becomes 5.00
        // and 5%.
        v.valorDesconto = v.valorOriginalViagem - e.valorMinimoViagemDescontoCidade;
        v.percentualDesconto = v.valorDesconto.ToDouble() * 100 / v.valorOriginalViagem.ToDouble();
      }
    }
  }

  // Up to the maximum the company bears the discount; beyond it the excess
  // is halved; from the effective maximum on the driver bears the rest.
  if (v.percentualDesconto >= v.percentualDescontoMaximoEfetivo) {
    // Also taken when no discount was allowed: both percentages are then 0, and so is the
    // company's share.
    v.percentualEmpresa = v.percentualDescontoMaximoEfetivoEmpresa;
  } else if (v.percentualDesconto > v.percentualDescontoMaximo) {
    v.percentualEmpresa = v.percentualDescontoMaximo + (v.percentualDesconto - v.percentualDescontoMaximo) / 2;
  } else {
    v.percentualEmpresa = v.percentualDesconto;
  }
  v.percentualMotorista = v.percentualDesconto - v.percentualEmpresa;
  v.valorTotal = v.valorTotal - v.valorDesconto;

  // Turns a share into money on the value before the discount, the same base percentualDesconto
  // refers to.
  const auto parte = [&v](double percentual) {
    return Currency::Proporcao(v.valorOriginalViagem, Currency(percentual), Currency::FromInteger(100), 4);
  };
  v.valorViagem = "Valor: " + Moeda(v.valorOriginalViagem, true);
  v.desconto =
      "Desconto: " + Moeda(v.valorDesconto, true) + " (" + core::FormatarMoeda(v.percentualDesconto, false) + "%)";
  v.descontoEmpresa = core::Format("Desc. Empresa: %s (%s%%)", Moeda(parte(v.percentualEmpresa), true),
                                   core::FormatarMoeda(v.percentualEmpresa, false));
  v.descontoMotorista = core::Format("Desc. Motorista: %s (%s%%)", Moeda(parte(v.percentualMotorista), true),
                                     core::FormatarMoeda(v.percentualMotorista, false));
  v.textoValorTotal = "Valor Total:\r" + Moeda(v.valorTotal, true);
  return v;
}

}  // namespace kvt::fleet
