/*
 * Answers a fare request by checking the input, taking a search slot, running the route search and
 * turning its result into JSON. Input the caller got wrong raises an error, while anything that
 * merely prevents a fare goes through SemTarifa and comes back as an empty object. The cheap
 * checks come first, so a slot is taken only for a request that can be searched.
 */
#include "fleet/fares/server_rotas_taxis_executivos.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/money/moeda.h"
#include "core/money/validacao_valores.h"
#include "core/text/utf8.h"
#include "fleet/routes/pesquisa_rota.h"
#include "fleet/routes/pool_mapa.h"
#include "fleet/routes/provedor_rotas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::fleet {
namespace {

// The stops one fare may charge: a week's hours.
constexpr double kHorasParadasMaximas = 168;

// The pairs keep the order in which they are added, because the object is an ordered_json. Most
// amounts go out twice, as a number and as text. DISTANCIA is the charged distance, without the km
// covered by a fixed destination, and VALOR_VIAGEM is the value before the discount that
// VALOR_TOTAL has already lost.
nlohmann::ordered_json Tarifa(const ResultadoPesquisaRota& r) {
  const ValoresViagem& v = r.valores;
  const auto moeda = [](core::Currency valor, bool simbolo) { return core::FormatarMoeda(valor.ToDouble(), simbolo); };
  nlohmann::ordered_json j;
  j["BANDEIRADA"] = r.valorBandeirada.ToDouble();
  j["BANDEIRADA_FORMATADA"] = moeda(r.valorBandeirada, true);
  j["BANDEIRA"] = v.textoBandeira;
  j["DISTANCIA"] = v.distancia;
  j["DISTANCIA_FORMATADA"] = core::FormatarMoeda(v.distancia, false) + " Km";
  j["VALOR_PEDAGIO"] = r.entrada.valorPedagio.ToDouble();
  j["VALOR_PEDAGIO_FORMATADO"] = moeda(r.entrada.valorPedagio, true);
  j["VALOR_HORAS_PARADAS"] = v.valorHorasParadas.ToDouble();
  // Formatted without the currency symbol, unlike the other amounts here.
  j["VALOR_HORAS_PARADAS_FORMATADO"] = moeda(v.valorHorasParadas, false);
  j["VALOR_VIAGEM"] = v.valorOriginalViagem.ToDouble();
  j["VALOR_VIAGEM_FORMATADO"] = moeda(v.valorOriginalViagem, true);
  j["CIDADE_PERMITE_DESCONTO"] = !r.entrada.naoPermitirDescontoCidade;
  j["VALOR_MINIMO_VIAGEM_DESCONTO"] = r.entrada.valorMinimoViagemDescontoCidade.ToDouble();
  j["VALOR_DESCONTO"] = v.valorDesconto.ToDouble();
  j["VALOR_DESCONTO_FORMATADO"] = moeda(v.valorDesconto, true);
  j["PERCENTUAL_DESCONTO"] = v.percentualDesconto;
  j["PERCENTUAL_DESCONTO_FORMATADO"] = core::FormatarMoeda(v.percentualDesconto, false) + "%";
  j["VALOR_TOTAL"] = v.valorTotal.ToDouble();
  j["VALOR_TOTAL_FORMATADO"] = moeda(v.valorTotal, true);
  j["ORIGEM_FORMATADA"] = r.origemFormatada;
  j["ORIGEM_LAT"] = r.latOrigem;
  j["ORIGEM_LNG"] = r.lngOrigem;
  j["DESTINO_FORMATADO"] = r.destinoFormatado + " " + r.informacaoAdicionalRota;
  j["DESTINO_LAT"] = r.latDestino;
  j["DESTINO_LNG"] = r.lngDestino;
  return j;
}

// The caller sees a normal answer without pairs; the cause goes only to the log.
rest::ResultadoRest SemTarifa(const std::string& causa) {
  core::AddLog("CalculaRota sem tarifa: %s.", causa);
  return rest::ResultadoRest::Json("{}");
}

}  // namespace

rest::ResultadoRest TdmServerRotasTaxisExecutivos::UpdateCalculaRota(
    int AEmpresa, const std::string& AOrigem, const std::string& ADestino, int AChaveDestinoFixo,
    core::DateTime ADataHoraPrevista, int AHorasParadas, bool AEvitarRodovias, bool AEvitarPedagios,
    bool APriorizarMenorDistancia, const nlohmann::json& APontosParada) {
  // Checked outside the try below, so the refusal reaches the caller as an error instead of
  // becoming an empty fare.
  core::ExigirFaixa(AHorasParadas, 0, kHorasParadasMaximas, "O número de horas paradas");
  ParametrosPesquisaRota p;
  p.empresa = AEmpresa;
  p.origem = AOrigem;
  p.destino = ADestino;
  p.chaveDestinoFixo = AChaveDestinoFixo;
  p.dataHoraPrevista = ADataHoraPrevista;
  p.horasParadas = AHorasParadas;
  p.evitarRodovias = AEvitarRodovias;
  p.evitarPedagios = AEvitarPedagios;
  p.priorizarMenorDistancia = APriorizarMenorDistancia;
  // A null list means a trip without stops. One element that is not text refuses the whole
  // request, so no trip is priced with a stop left out.
  if (!APontosParada.is_null()) {
    if (!APontosParada.is_array()) {
      throw core::TExcecoesWebService("A lista de pontos de parada deve ser uma lista de endereços em texto.");
    }
    for (const nlohmann::json& parada : APontosParada) {
      if (!parada.is_string()) {
        throw core::TExcecoesWebService(
            "A lista de pontos de parada deve conter apenas endereços em texto: %s não é um.",
            core::TextoParaMensagem(parada.dump()));
      }
      p.paradas.push_back(parada.get<std::string>());
    }
  }

  const ConfiguracaoMapa configuracao = ConfiguracaoMapaAtual();
  if (configuracao.urlRotas.empty() || configuracao.urlGeocodificador.empty()) {
    return SemTarifa("URLRotas ou URLGeocodificador não configurada");
  }
  // The slot is held in this local until the method returns, so it spans the whole search and the
  // building of the answer.
  std::optional<VagaMapa> vaga = ObterVagaMapa(configuracao.tempoEspera);
  if (!vaga) {
    // A pool of size 0 can give no slot however long the wait, so the log tells that setting apart
    // from a busy pool.
    return SemTarifa(VagasMapa() == 0 ? "PoolMapa é 0" : "nenhuma vaga de pesquisa livre em TempoEsperaMapa");
  }
  // The route provider is an outside service: a rerun would ask it again.
  Contexto().MarcarEfeitoExterno();
  try {
    ProvedorRotasHttp provedor(configuracao);
    const ResultadoPesquisaRota r = PesquisarRota(Contexto(), provedor, p);
    // The search's own cause is tested before the flag: bandeira starts as Indefinida, so the
    // opposite order could log an undefined flag in place of the real reason.
    if (!r.semTarifa.empty()) return SemTarifa(r.semTarifa);
    // Without a flag the km were priced at zero, so the total would hold only the other parts of
    // the fare and must not be shown.
    if (r.valores.bandeira == Bandeira::Indefinida) return SemTarifa("bandeira indefinida no horário previsto");
    // The dump stays inside the try because it throws on text that is not valid UTF-8; such an
    // address then ends as a trip without fare.
    return rest::ResultadoRest::Json(Tarifa(r).dump());
  } catch (const std::exception& e) {
    return SemTarifa(e.what());
  }
}

void TdmServerRotasTaxisExecutivos::Registrar(rest::Registros& registros) {
  using M = TdmServerRotasTaxisExecutivos;
  registros.modulos.Registrar<M>().Metodo<&M::UpdateCalculaRota>("UpdateCalculaRota");
}

}  // namespace kvt::fleet
