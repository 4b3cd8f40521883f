/*
 * Builds the insert and update hooks that check the links of one settings table. Both hooks carry
 * the table's name and pass the delta to one routine, which walks the matching rows of a constant
 * table, skips the columns the delta leaves out or sets to none, and queries the referenced table
 * on the request's connection for each remaining key. The first key without a record ends the
 * write with an exception; otherwise the hook returns true and the delta is unchanged.
 */
#include "core/system_tables/vinculos_configuracoes.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/text/ascii.h"

namespace kvt::core {
namespace {

// Each link column of a settings table and the table whose CHAVE it names.
struct Vinculo {
  std::string_view tabela, coluna, referenciada;
};

// A link column without a row here is not checked. The table name is compared exactly with an
// upper-cased one, so it must be written in capitals.
constexpr Vinculo kVinculos[] = {
    {"TCONFIGFINANCEIRO", "NTIPOPAGAMENTOCHEQUESEMITIDOS", "TTIPOSPAGAMENTO"},
    {"TCONFIGFINANCEIRO", "NTIPOPAGAMENTOCHEQUESRECEBIDOS", "TTIPOSPAGAMENTO"},
    {"TCONFIGFINANCEIRO", "NTIPOPAGAMENTOTAXAOP_BANCARIAS", "TTIPOSPAGAMENTO"},
    {"TCONFIGFINANCEIRO", "NTIPOPAGAMENTOPADRAO_COMISSAO", "TTIPOSPAGAMENTO"},
    {"TCONFIGFINANCEIRO", "NCHCOND_PAG_PADRAO_RECEBER", "TCONDICOES_PAGAMENTO"},
    {"TCONFIGFINANCEIRO", "NCHCOND_PAG_PADRAO_PAGAR", "TCONDICOES_PAGAMENTO"},
    {"TCONFIGFINANCEIRO", "NCHMOEDA_PADRAO", "TMOEDAS"},
    {"TCONFIGFINANCEIRO", "NCHOP_BANCARIA_TRANSF_CREDITO", "TOPERACAOBANCARIA"},
    {"TCONFIGFINANCEIRO", "NCHOP_BANCARIA_TRANSF_DEBITO", "TOPERACAOBANCARIA"},
    {"TCONFIGFINANCEIRO", "NCHOP_BANCARIA_TRANSF_TAXA", "TOPERACAOBANCARIA"},
    {"TCONFIGCADASTROS", "NNCHCONTA_EMAIL_RELAC_CLIENTE", "TCONTAS_EMAIL"},
    {"TCONFIGFUNCIONARIOS", "NNCHCONTA_EMAIL", "TCONTAS_EMAIL"},
    {"TCONFIGFROTA", "NNCHCONTA_EMAIL", "TCONTAS_EMAIL"},
    {"TCONFIGFROTA", "NNCHCONTA_EMAIL_ORCAMENTO", "TCONTAS_EMAIL"},
    {"TCONFIGFROTA", "NCHCONTA_EMAIL_REM_VOUCHERS", "TCONTAS_EMAIL"},
    {"TCONFIGFROTA", "NCHENTIDADE_MULTAS", "TENTIDADES"},
    {"TCONFIGFROTA", "NCHPONTO_CAPTACAO_PADRAO", "TPONTOS_CAPTACAO_PASSAGEIROS"},
    {"TCONFIGFROTA", "NCHUNIDADE_MEDIDA_ETANOL", "TUNIDADES_MEDIDA"},
    {"TCONFIGFROTA", "NCHUNIDADE_MEDIDA_GASOLINA", "TUNIDADES_MEDIDA"},
    {"TCONFIGFROTA", "NCHUNIDADE_MEDIDA_DIESEL", "TUNIDADES_MEDIDA"},
    {"TCONFIGFROTA", "NCHUNIDADE_MEDIDA_ELETRICO", "TUNIDADES_MEDIDA"},
    {"TCONFIGFROTA", "NCHUNIDADE_MEDIDA_GNV", "TUNIDADES_MEDIDA"},
    {"TCONFIGFROTA", "NCHUNIDADE_MEDIDA_BIODIESEL", "TUNIDADES_MEDIDA"},
    {"TCONFIGIMPRESSORAS", "NCHIMP_COMPROVANTE_VIAGEM", "TIMPRESSORASNF"},
    {"TCONFIGIMPRESSORAS", "NCHIMP_ORCAMENTO_VIAGEM", "TIMPRESSORASNF"},
    {"TCONFIGIMPRESSORAS", "NCHIMP_RECIBO_MOTORISTA", "TIMPRESSORASNF"},
    {"TCONFIGESTOQUE", "NCHSUBESTOQUE_PADRAO", "TSUBESTOQUES"},
    {"TCONFIGVENDAS", "NCHTABELA_PRECO_PADRAO", "TTABELAS_PRECO"},
    {"TCONFIGVENDAS", "NCHGRUPOCONTA_VENDAS", "TGRUPOCONTA"},
    {"TCONFIGCOMPRAS", "NCHGRUPOCONTA_COMPRAS", "TGRUPOCONTA"},
    {"TCONFIGVIAGENS", "NCHMODELO_CONTRATO_VENDA", "TMODELOS_CONTRATO"},
};

// Expects a key other than 0, since the caller has already let "none" pass.
void ExigirRegistroVinculado(RequestContext& ctx, const Vinculo& v, long long chave) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  // Both names are this file's literals.
  const std::string sql = "SELECT COUNT(*) FROM " + std::string(v.referenciada) + " WHERE CHAVE = :CHAVE";
  if (db::ExisteDecisivo(ctx.Conexao(), sql, &p)) return;
  throw TExcecoesWebService(
      "O registro %d de %s (informado em %s) não foi encontrado: informe um registro existente, ou 0 para nenhum.",
      chave, std::string(v.referenciada), std::string(v.coluna));
}

// The delta's values of the table's link columns; the others it leaves as
// they are.
void ExigirVinculos(RequestContext& ctx, const std::string& tabela, const nlohmann::ordered_json& delta) {
  // The fields are the second element of the delta, an object; a delta of another shape has no
  // links to read and passes.
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return;
  Parametros campos;
  CamposJSonToParametros(delta[1], campos);
  for (const Vinculo& v : kVinculos) {
    if (v.tabela != tabela) continue;
    const Parametro* campo = campos.FindParam(v.coluna);
    // A column left out and a column set to null are both skipped, so an update of other fields is
    // not refused for a link the row already holds.
    if (!campo || campo->IsNull()) continue;
    const long long chave = campo->value.AsInteger();
    // With NCHMOEDA_PADRAO = 7, TMOEDAS is searched for CHAVE 7; a negative key is searched too,
    // as only 0 means none.
    if (chave != 0) ExigirRegistroVinculado(ctx, v, chave);
  }
}

}  // namespace

GanchosEscrita GanchosVinculosConfiguracao(std::string_view tabela) {
  GanchosEscrita ganchos;
  // An owned copy: the hooks outlive this call, and the text behind the view may not.
  const std::string nome = UpperAscii(tabela);
  ganchos.ConsistirInsert = [nome](RequestContext& ctx, nlohmann::ordered_json& delta) {
    ExigirVinculos(ctx, nome, delta);
    return true;
  };
  // The row's key is not needed, because the check depends on the delta alone.
  ganchos.ConsistirUpdate = [nome](RequestContext& ctx, int, nlohmann::ordered_json& delta) {
    ExigirVinculos(ctx, nome, delta);
    return true;
  };
  return ganchos;
}

}  // namespace kvt::core
