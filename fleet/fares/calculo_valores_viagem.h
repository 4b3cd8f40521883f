#pragma once
// The price of an executive-taxi trip on a chosen route: the tariff flag
// from the planned day and hour, the per-km tariff times the charged
// distance, the toll, the stop hours and the flag-fall or the fixed
// destination's value, and the discount allowed to the client with its
// split between company and driver. A pure function of its inputs: the
// route search gathers them, the fare method answers what it computes.

#include <string>

#include "core/money/currency.h"

namespace kvt::fleet {

// The company's taxi settings (TCONFIGFROTA) the fare reads.
struct ConfiguracaoTaxi {
  core::Currency valorBandeirada;
  core::Currency valorHoraParada;
  int biSegSexDas = 0, biSegSexAte = 0, biSabadoDas = 0, biSabadoAte = 0;
  core::Currency valorBandeiraI;  // per km
  int biiSegSexDas = 0, biiSegSexAte = 0, biiSabadoDas = 0, biiSabadoAte = 0;
  core::Currency valorBandeiraII;  // per km
  std::string entidadePrecosTabelado;
  double percentualDescontoMaximo = 0;
  double percentualDescontoMaximoParcelado = 0;
  double percentualDescontoPadrao = 0;
  double percentualDescontoExtraEmpresa = 0;
  double percentualDescontoExtraMotorista = 0;
  bool descontoExtraPorContaMotorista = false;
  bool considerarPedagio = false;       // every city's toll counts
  bool informarUFCidadeViagem = false;  // flag I needs the destination's city and state
};

// A fixed-price destination as the fare reads it; cleared: type 2, all 0.
struct DadosDestinoFixo {
  int chave = 0;
  double distancia = 0;  // km covered by its value
  core::Currency valorBandeiraI;
  core::Currency valorBandeiraII;
  core::Currency valorFixo;
  bool considerarValorTabelado = false;
  int tipoValor = 2;
  bool naoPermitirDesconto = false;
};

struct EntradaValoresViagem {
  double distancia = 0;  // km of the priced route (the fixed part included); 0 without route
  int horasParadas = 0;
  int diaSemana = 1;  // 1 Sunday ... 7 Saturday, of the planned moment
  int hora = 0;       // 0-23, of the planned moment
  bool feriado = false;
  bool parcelado = false;
  core::Currency valorPedagio;
  bool aceitaBandeiraI = false;
  bool naoPermitirDescontoCidade = false;
  core::Currency valorMinimoViagemDescontoCidade;
  double descontoExtraBIIEmpresa = 0;  // of the destination's city
  DadosDestinoFixo destinoFixo;
};

enum class Bandeira { I, II, Indefinida };

struct ValoresViagem {
  Bandeira bandeira = Bandeira::Indefinida;
  double distancia = 0;  // charged km (without the fixed part)
  core::Currency valorHorasParadas;
  core::Currency valorTotal;
  core::Currency valorOriginalViagem;
  double percentualDesconto = 0;
  double percentualEmpresa = 0;
  double percentualMotorista = 0;
  core::Currency valorDesconto;
  double percentualDescontoMaximo = 0;
  double percentualDescontoMaximoEfetivoEmpresa = 0;
  double percentualDescontoMaximoEfetivoMotorista = 0;
  double percentualDescontoMaximoEfetivo = 0;
  // The texts shown beside the values.
  std::string bandeirada, textoDistancia, pedagio, horasParadas, textoBandeira, valorViagem, desconto, descontoEmpresa,
      descontoMotorista, textoValorTotal;
};

// Whether the hour lies in a window from `das` until `ate` (one that
// starts at or after its end passes midnight).
bool HoraNaJanela(int hora, int das, int ate);

// "0.## Km"-like text: at most two decimals, the regional separator.
std::string FormatarDuasCasas(double valor);

ValoresViagem CalcularValoresViagem(const ConfiguracaoTaxi& configuracao, const EntradaValoresViagem& entrada);

}  // namespace kvt::fleet
