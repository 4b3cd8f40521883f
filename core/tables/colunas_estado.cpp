#include "core/tables/colunas_estado.h"

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros.h"
#include "core/tables/valor_guardado.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

// Kept in step with the README's list of state columns.
constexpr std::array<ColunaEstado, 23> kColunasEstado{{
    {"TPEDIDO_VENDA", "LVENDA_FINALIZADA", "FinalizarVenda"},
    {"TRECEBIMENTO_PRODUTOS", "LRECEBIMENTO_FINALIZADO", "FinalizarRecebimento"},
    {"TDEVOLUCOES", "LDEVOLUCAO_FINALIZADA", "FinalizarDevolucao"},
    {"TINVENTARIOS_ESTOQUE", "DDHTERMINO_INVENTARIO", "FinalizarInventario"},
    {"TINVENTARIOS_ESTOQUE", "NCHUSUARIO_TERMINO_INVENTARIO", "FinalizarInventario"},
    {"TPLANILHAS_VIAGENS", "LCAIXA_FECHADO", "FecharCaixaPlanilha"},
    {"TPLANILHAS_VIAGENS", "NCHUSUARIO_FECHAMENTO", "FecharCaixaPlanilha"},
    {"TPLANILHAS_VIAGENS", "DDATA_HORA_FECHAMENTO", "FecharCaixaPlanilha"},
    {"TVIAGENS_PLANILHA_VIAGEM", "LCONFERIDA", "ConferirLancarViagemPlanilha"},
    {"TVIAGENS_PLANILHA_VIAGEM", "NCHLANCAMENTO_FROTA", "ConferirLancarViagemPlanilha"},
    {"TPONTOS_FUNCIONARIOS", "NCHFECHAMENTO_PONTO", "FecharPontoFuncionario"},
    {"TNOTA_FISCAL", "LASSINADA", "TransmitirNotaFiscal"},
    {"TNOTA_FISCAL", "LTRANSMITIDA", "TransmitirNotaFiscal"},
    {"TNOTA_FISCAL", "DTRANSMISSAO_ATE", "TransmitirNotaFiscal"},
    {"TNOTA_FISCAL", "LDENEGADA", "TransmitirNotaFiscal"},
    {"TNOTA_FISCAL", "NSTATUS_DENEGACAO", "TransmitirNotaFiscal"},
    {"TNOTA_FISCAL", "LCANCELADA", "CancelarNotaFiscal"},
    {"TNOTA_FISCAL", "DDATA_HORA_CANCELAMENTO", "CancelarNotaFiscal"},
    {"TNOTA_FISCAL", "TPROTOCOLO_CANCELAMENTO", "CancelarNotaFiscal"},
    {"TNOTA_FISCAL", "MXML_CANCELAMENTO", "CancelarNotaFiscal"},
    {"TINUTILIZACAO_NUMERACAO_NFE", "DDATA_HORA_INUTILIZACAO", "InutilizarNumeracaoNFe"},
    {"TINUTILIZACAO_NUMERACAO_NFE", "NSTATUS", "InutilizarNumeracaoNFe"},
    {"TINUTILIZACAO_NUMERACAO_NFE", "TPROTOCOLO", "InutilizarNumeracaoNFe"},
}};

// The state column of the table that a delta field names, or null.
const ColunaEstado* ColunaDoCampo(std::string_view tabela, std::string_view campo) {
  for (const ColunaEstado& c : kColunasEstado) {
    if (EqualsIgnoreAsciiCase(c.tabela, tabela) && EqualsIgnoreAsciiCase(c.coluna, campo)) return &c;
  }
  return nullptr;
}

bool TabelaComEstado(std::string_view tabela) {
  for (const ColunaEstado& c : kColunasEstado) {
    if (EqualsIgnoreAsciiCase(c.tabela, tabela)) return true;
  }
  return false;
}

// What a state column holds before its method ever ran.
bool ValorVazio(const Value& v) {
  if (v.IsNull()) return true;
  if (v.kind() == ValueKind::Text && v.Text().empty()) return true;
  try {
    return v.AsReal() == 0;
  } catch (const ConversionError&) {
    return false;
  }
}

struct CampoEstado {
  const ColunaEstado* coluna;
  const Parametro* valor;
};

std::vector<CampoEstado> CamposDeEstado(std::string_view tabela, const Parametros& campos) {
  std::vector<CampoEstado> achados;
  for (const Parametro& p : campos) {
    if (const ColunaEstado* c = ColunaDoCampo(tabela, p.name)) achados.push_back({c, &p});
  }
  return achados;
}

[[noreturn]] void RecusarNaInsercao(const ColunaEstado& c) {
  throw TExcecoesWebService(
      "O campo %s da tabela %s só é preenchido pelo método %s; deixe-o fora do registro novo ou envie-o vazio.",
      std::string(c.coluna), std::string(c.tabela), std::string(c.metodo));
}

[[noreturn]] void RecusarNaAlteracao(const ColunaEstado& c) {
  throw TExcecoesWebService(
      "O campo %s da tabela %s só é alterado pelo método %s; deixe-o fora da alteração ou envie o valor gravado.",
      std::string(c.coluna), std::string(c.tabela), std::string(c.metodo));
}

void ConferirAlteracao(RequestContext& ctx, std::string_view tabela, int chave,
                       const std::vector<CampoEstado>& campos) {
  std::string colunas;
  for (const CampoEstado& c : campos) {
    if (!colunas.empty()) colunas += ", ";
    colunas += c.coluna->coluna;  // our own literal, never the client's spelling
  }
  const db::RowSet gravado = db::TravarLinha(ctx.Conexao(), tabela, colunas, chave);
  if (gravado.IsEmpty()) return;  // the update matches no row and says so
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const Value& novo = campos[i].valor->value;
    const Value atual = gravado.GetValue(0, i);
    if (ValorIgualAoGuardado(novo, atual) || (ValorVazio(novo) && ValorVazio(atual))) continue;
    RecusarNaAlteracao(*campos[i].coluna);
  }
}

}  // namespace

std::span<const ColunaEstado> ColunasEstado() { return kColunasEstado; }

EscritaDeEstado::EscritaDeEstado(RequestContext& ctx) : ctx_(ctx) { ++ctx_.escritasDeEstado_; }
EscritaDeEstado::~EscritaDeEstado() { --ctx_.escritasDeEstado_; }

void ConferirColunasEstado(RequestContext& ctx, std::string_view tabela, int chave,
                           const nlohmann::ordered_json& campos) {
  if (ctx.EscritaDeEstadoAberta() || !campos.is_object() || !TabelaComEstado(tabela)) return;
  bool algum = false;
  for (auto it = campos.begin(); it != campos.end() && !algum; ++it) algum = ColunaDoCampo(tabela, it.key()) != nullptr;
  if (!algum) return;
  Parametros valores;
  CamposJSonToParametros(campos, valores);
  const std::vector<CampoEstado> achados = CamposDeEstado(tabela, valores);
  if (chave == 0) {
    for (const CampoEstado& c : achados) {
      if (!ValorVazio(c.valor->value)) RecusarNaInsercao(*c.coluna);
    }
    return;
  }
  ConferirAlteracao(ctx, tabela, chave, achados);
}

}  // namespace kvt::core
