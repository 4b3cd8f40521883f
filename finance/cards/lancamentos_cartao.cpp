/*
 * Builds the SQL text for card payment rows, card operators, their instalment options and invoice
 * closings; nothing here runs a statement. Apart from the list of card brands, the SQL methods
 * share one state, the object's parameter list: they convert, default or copy values in it and
 * then return text that refers to those values by name, so the preparation has to come before the
 * statement is run. The Registrar methods bind statement names to these methods. CopiarDadosCartao
 * stands apart: it fills a payment row from a dataset instead of building SQL.
 */
#include "finance/cards/lancamentos_cartao.h"

#include <regex>

#include "core/context/request_context.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/fixed_tables/tabela_fixa.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"
#include "core/tables/colunas_estado.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;
using core::Parametros;

// The parameter's value when given and not NULL, else `padrao`.
std::int64_t InteiroOuZero(const Parametros& p, std::string_view nome) {
  // Absent, NULL and a real 0 all come back as 0, which lets SQLPagamentosCartao read the three
  // alike as "no filter".
  const Parametro* par = p.FindParam(nome);
  return par && !par->IsNull() ? par->value.AsInteger() : 0;
}

// The period DATA_INI..DATA_FIM on one column, as whole days: the given
// names take the first day and the day after the last.
void PeriodoCartao(Parametros& p, std::string& filtro, const char* coluna, const char* inicio, const char* fim) {
  // Both ends are required, so a period filter that is switched on without its dates raises
  // instead of listing everything. When both are missing, the message names DATA_INI.
  const Parametro* dataIni = p.FindParam("DATA_INI");
  const Parametro* dataFim = p.FindParam("DATA_FIM");
  if (!dataIni || !dataFim || dataIni->IsNull() || dataFim->IsNull()) {
    throw core::TExcecoesWebService("Valor inválido para o parâmetro %s: ",
                                    !dataIni || dataIni->IsNull() ? "DATA_INI" : "DATA_FIM");
  }
  // The time of day is dropped from both ends, else rows earlier on the first day would be lost.
  const core::DateTime primeiro = dataIni->value.AsDateTime().DatePart();
  const core::DateTime ultimo = dataFim->value.AsDateTime().DatePart();
  p.ParamByName(inicio).SetDateTime(primeiro);
  // The upper bound is exclusive: for 1 to 31 March the condition is >= 1 March and < 1 April, so
  // a row of 31 March at 18:00 still counts.
  p.ParamByName(fim).SetDateTime(ultimo + 1);
  core::AdicionarCondicaoSQL(filtro, "%s >= :%s AND %s < :%s", coluna, inicio, coluna, fim);
}

// "1.234,56" as 1234.56: digits, dots only between groups of three, one
// comma before the decimals. Anything else is refused, so that the value
// is a number before it reaches the statement.
double ValorBrasileiro(const Parametro& p) {
  // Accepts "1.234,56", "1234,5" and "-10"; refuses "1234.56", "12.34" and blank text. A lone dot
  // before three digits is a group separator, so "1.234" means 1234.
  static const std::regex kFormato(R"(^-?(\d{1,3}(\.\d{3})+|\d+)(,\d+)?$)");
  const std::string texto = core::Trim(p.value.AsText());
  if (!std::regex_match(texto, kFormato)) {
    throw core::TExcecoesWebService("Valor inválido para o parâmetro %s: %s", p.name, core::TextoParaMensagem(texto));
  }
  std::string numero;
  // Dropping the dots and turning the comma into a point makes "-1.234,56" into "-1234.56", the
  // form stod reads.
  for (const char c : texto) {
    if (c == ',') {
      numero += '.';
    } else if (c != '.') {
      numero += c;
    }
  }
  // The pattern sets no limit on length, so a number too large for a double gets here and makes
  // stod throw std::out_of_range. The process's numeric locale must use the point as decimal
  // separator.
  return std::stod(numero);
}

}  // namespace

// Both conditions always: a call that names no payment deletes nothing
// rather than every card row.
void TBD_LancamentosCartao::CopiarDadosCartao(const core::TKVTClientDataSet& dados, int empresa) {
  // Copies only the terms the instalments of a payment have in common. The payment key, its type,
  // the instalment's number and its expected date are not set here, nor is the row saved; the
  // company comes from the argument, not from the dataset.
  SetEmpresa(empresa);
  SetContaBancaria(dados.GetInt("NCONTABANCARIA"));
  SetParcelas(dados.GetInt("NPARCELAS"));
  SetDebito(dados.GetBln("LDEBITO"));
  SetValorParcela(dados.GetExt("NVALORPARCELA"));
  SetDataLancamento(dados.GetDH("DTLANCAMENTO"));
  SetOperadoraCartao(dados.GetInt("NCHOPERADORA_CARTAO"));
  SetTaxaOperadora(dados.GetExt("NTAXA_OPERADORA"));
  SetTaxaJuros(dados.GetExt("NTAXA_JUROS"));
  SetOperacaoBancaria(dados.GetInt("NOPERACAOBANCARIA"));
  SetOperacaoBancariaEstorno(dados.GetInt("NOPERACAOBANCARIA_ESTORNO"));
}

// The type is part of the key: NCHPAGAMENTO points to TPAGAMENTOSRECEBIDOS for type 1 and to
// TPAGAMENTOSEFETUADOS for type 2, so payment 50 may exist in both, and deleting by the key alone
// would take the other one's card rows too.
std::string TBD_LancamentosCartao::SQLExcluirLancamentos() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO", "PAGAMENTO"});
  return "DELETE FROM TPAGAMENTOSCARTAO WHERE NTIPO = :TIPO AND NCHPAGAMENTO = :PAGAMENTO";
}

// The instalment values already include interest, so it is taken back out: 110 at 10% gives 110 -
// 110 / 1.1 = 10. Grouping by rate unwinds each sum with its own rate, a NULL rate counts as no
// interest, and an account without card rows answers 0.
std::string TBD_LancamentosCartao::SQLValorJurosPagamentoCartao() {
  core::Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO", "CONTA"});
  // The account is used in two subqueries under two names, so both must carry the same value.
  p.ParamByName("AUX_CONTA").SetInteger(p.ParamByName("CONTA").value.AsInteger());
  return "SELECT COALESCE(SUM(J.JUROS), 0) NVALOR_JUROS_CARTAO\r\n"
         "  FROM (SELECT SUM(C.NVALORPARCELA) - SUM(C.NVALORPARCELA) / (1 + COALESCE(C.NTAXA_JUROS, 0) / 100) JUROS\r\n"
         "          FROM TPAGAMENTOSCARTAO C\r\n"
         "         WHERE C.NTIPO = :TIPO\r\n"
         "           AND (C.NCHPAGAMENTO IN (SELECT PE.CHAVE FROM TPAGAMENTOSEFETUADOS PE\r\n"
         "                                    WHERE PE.NTIPOCONTA = C.NTIPO AND PE.NCONTA = :CONTA)\r\n"
         "             OR C.NCHPAGAMENTO IN (SELECT PR.CHAVE FROM TPAGAMENTOSRECEBIDOS PR\r\n"
         "                                    WHERE PR.NTIPOCONTA = C.NTIPO AND PR.NCONTA = :AUX_CONTA))\r\n"
         "         GROUP BY C.NTAXA_JUROS) J";
}

std::string TBD_LancamentosCartao::SQLPagamentosCartao() {
  Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO", "CONTA_BANCARIA", "OPERACAO_BANCARIA"});
  std::string filtro;
  // A filter whose parameter is 0, NULL or absent is left out of the statement.
  if (InteiroOuZero(p, "TIPO") != 0) core::AdicionarCondicaoSQL(filtro, "PC.NTIPO = :TIPO");
  if (InteiroOuZero(p, "CONTA_BANCARIA") != 0)
    core::AdicionarCondicaoSQL(filtro, "PC.NCONTABANCARIA = :CONTA_BANCARIA");
  if (InteiroOuZero(p, "OPERACAO_BANCARIA") != 0) {
    core::AdicionarCondicaoSQL(filtro, "PC.NOPERACAOBANCARIA = :OPERACAO_BANCARIA");
  }
  if (core::ParametroVerdadeiro(p, "LANCAMENTOS_NAO_EFETIVADOS")) {
    core::AdicionarCondicaoSQL(filtro, "COALESCE(PC.LEFETIVADO, 'F') <> 'T'");
  }
  if (core::ParametroVerdadeiro(p, "SOMENTE_CREDITO"))
    core::AdicionarCondicaoSQL(filtro, "COALESCE(PC.LDEBITO, 0) = 0");
  // The three periods read the same DATA_INI and DATA_FIM. Each writes its bounds under names of
  // its own, so several can be switched on in one statement.
  if (core::ParametroVerdadeiro(p, "FILTRO_DATA_LANCAMENTO")) {
    PeriodoCartao(p, filtro, "PC.DTLANCAMENTO", "DATA1_INI", "DATA1_FIM");
  }
  if (core::ParametroVerdadeiro(p, "FILTRO_DATA_DEPOSITO")) {
    PeriodoCartao(p, filtro, "PC.DTDEBITO", "DATA2_INI", "DATA2_FIM");
  }
  if (core::ParametroVerdadeiro(p, "FILTRO_DATA_VENCIMENTO")) {
    PeriodoCartao(p, filtro, "PC.DTPREVISTADEBITO", "DATA3_INI", "DATA3_FIM");
  }
  // Added whatever the other filters are, so asking for TIPO 3 or 4 gives an empty list. A row
  // with a NULL type drops out too.
  core::AdicionarCondicaoSQL(filtro, "PC.NTIPO NOT IN (3, 4)");
  // The type tests sit in the join conditions, so at most one of the two payment tables supplies
  // NCONTA, and a row of another type stays in the list with NCONTA NULL. The filter text must
  // follow the last join directly.
  return "SELECT PC.*, CB.TDESCRICAO CONTABANCARIA, CB.TAGENCIA, CB.TCC, COALESCE(PR.NCONTA, PE.NCONTA) NCONTA\r\n"
         "  FROM TPAGAMENTOSCARTAO PC\r\n"
         "  LEFT JOIN TCONTABANCARIA CB ON CB.CHAVE = PC.NCONTABANCARIA\r\n"
         "  LEFT JOIN TPAGAMENTOSRECEBIDOS PR ON PR.CHAVE = PC.NCHPAGAMENTO AND PC.NTIPO = 1\r\n"
         "  LEFT JOIN TPAGAMENTOSEFETUADOS PE ON PE.CHAVE = PC.NCHPAGAMENTO AND PC.NTIPO = 2" +
         filtro + core::MontarOrdenacaoSQL("COALESCE(PR.NCONTA, PE.NCONTA), PC.DTPREVISTADEBITO", false);
}

std::string TBD_LancamentosCartao::SQLParcelasDepositar() {
  // With HOJE left NULL the current day of the request is used. Instalments due earlier and still
  // open are included, oldest first, with the key settling ties; one without an expected date is
  // never picked.
  Parametro& hoje = ParametrosSql().ParamByName("HOJE");
  hoje.SetDate(hoje.IsNull() ? Contexto().Agora().DatePart() : hoje.value.AsDateTime().DatePart());
  return "SELECT PC.CHAVE FROM TPAGAMENTOSCARTAO PC\r\n"
         " WHERE COALESCE(PC.LEFETIVADO, 'F') = 'F' AND PC.NTIPO = 1 AND PC.DTPREVISTADEBITO <= :HOJE\r\n"
         " ORDER BY PC.DTPREVISTADEBITO, PC.CHAVE";
}

void TBD_LancamentosCartao::Registrar(core::RegistroTabelas& registro) {
  using L = TBD_LancamentosCartao;
  // Set when the instalment reaches the bank (its deposit, LancarMovimentacaoDocumento)
  // or its card's invoice (UpdateMontaFatura), cleared by their undoing.
  core::RegistrarColunasEstado(kTabela, {"LEFETIVADO"}, "UpdateMontaFatura");
  registro.Registrar<L>()
      .Sql("SQLExcluirLancamentos", &L::SQLExcluirLancamentos)
      .Sql("SQLValorJurosPagamentoCartao", &L::SQLValorJurosPagamentoCartao)
      .Sql("SQLPagamentosCartao", &L::SQLPagamentosCartao)
      .Sql("SQLParcelasDepositar", &L::SQLParcelasDepositar);
}

// Without a payment type every active operator; with one, the operators
// that suit it, active or not.
std::string TBD_OperadorasCartao::SQLListaOperadorasCartao() {
  Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"TIPO_PAGAMENTO"});
  Parametro& tipo = p.ParamByName("TIPO_PAGAMENTO");
  // NULL has to become 0: compared with NULL, both branches of the WHERE would be unknown and the
  // list empty.
  if (tipo.IsNull()) tipo.SetInteger(0);
  p.ParamByName("AUX_TIPO_PAGAMENTO").SetInteger(tipo.value.AsInteger());
  // A type flagged for both debit and credit gets debit operators through the equality and credit
  // ones through the second test; a debit-only type gets just debit operators. A type whose
  // NMODALIDADE is not 2 gets none.
  return "SELECT O.CHAVE, O.TDESCRICAO FROM TOPERADORAS_CARTAO O\r\n"
         " WHERE (COALESCE(O.LATIVO, 0) = 1 AND :TIPO_PAGAMENTO = 0)\r\n"
         "    OR EXISTS (SELECT 1 FROM TTIPOSPAGAMENTO TP\r\n"
         "                WHERE TP.CHAVE = :AUX_TIPO_PAGAMENTO AND TP.NMODALIDADE = 2\r\n"
         "                  AND (COALESCE(TP.LCARTAO_DEBITO, 0) = COALESCE(O.LDEBITO, 0)\r\n"
         "                       OR (COALESCE(TP.LCARTAO_CREDITO, 0) = 1 AND COALESCE(O.LDEBITO, 0) = 0)))\r\n"
         " ORDER BY O.TDESCRICAO";
}

std::string TBD_OperadorasCartao::SQLListaBandeiras() {
  return core::TEnumToTabela<core::TBandeirasCartoes>::MontarConsultaTabelaFixa("");
}

void TBD_OperadorasCartao::Registrar(core::RegistroTabelas& registro) {
  using O = TBD_OperadorasCartao;
  registro.Registrar<O>()
      .Sql("SQLListaOperadorasCartao", &O::SQLListaOperadorasCartao)
      .Sql("SQLListaBandeiras", &O::SQLListaBandeiras);
}

std::string TBD_ParcelasOperadoraCartao::SQLCadastro() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE", "OPERADORA"});
  std::string sql = TBaseTabelasBD::SQLCadastro();
  // The test is on the parameter's presence, not its value: a NULL OPERADORA still adds the
  // condition, which then matches no row.
  if (ParametrosSql().FindParam("OPERADORA")) core::AdicionarCondicaoSQL(sql, "NCHOPERADORA_CARTAO = :OPERADORA");
  return sql;
}

// A copy of one option under a new key from the table's trigger.
std::string TBD_ParcelasOperadoraCartao::SQLClonarParcela() {
  // The copy stays with the same operator, so it counts as one more option in
  // SQLParcelasCalculadas: with three options and a higher new key, it becomes the one of four
  // instalments. An unknown key inserts nothing.
  core::RedefinirInteiros(ParametrosSql(), {"PARCELA_OPERADORA"});
  return "INSERT INTO TPARCELAS_OPERADORA_CARTAO\r\n"
         "  (CHAVE, NCHOPERADORA_CARTAO, NTAXA_OPERADORA, NTAXA_JUROS, NVALOR_MINIMO_PARCELA)\r\n"
         "SELECT CAST(NULL AS INTEGER), T.NCHOPERADORA_CARTAO, T.NTAXA_OPERADORA, T.NTAXA_JUROS, "
         "T.NVALOR_MINIMO_PARCELA\r\n"
         "  FROM TPARCELAS_OPERADORA_CARTAO T WHERE T.CHAVE = :PARCELA_OPERADORA";
}

std::string TBD_ParcelasOperadoraCartao::SQLParcelasOperadoraCartao() {
  core::RedefinirInteiros(ParametrosSql(), {"OPERADORA"});
  // The key order carries meaning: a row's position is its number of instalments, as
  // SQLParcelasCalculadas counts it.
  return "SELECT CHAVE, NTAXA_JUROS FROM TPARCELAS_OPERADORA_CARTAO\r\n"
         " WHERE NCHOPERADORA_CARTAO = :OPERADORA ORDER BY CHAVE";
}

// The k-th option by key is the one of k instalments; a debit operator's
// fee is its own, whatever the option.
std::string TBD_ParcelasOperadoraCartao::SQLParcelasCalculadas() {
  Parametros& p = ParametrosSql();
  core::RedefinirInteiros(p, {"OPERADORA"});
  Parametro& valor = p.ParamByName("VALOR");
  // VALOR must arrive as Brazilian-format text and is replaced in place by the number, which both
  // uses in the statement then read.
  valor.SetReal(ValorBrasileiro(valor));
  // For 1.000,00 and the third option at 5%, two options have lower keys, so the instalment is
  // 1000 * 1.05 / (2 + 1) = 350. Deleting an option therefore shifts the count of those after it.
  // The minimum is compared with this value, interest included. An operator without options still
  // gives one row, with a NULL key and the full value.
  return "SELECT T.CHAVE, T.LDEBITO, T.NDIAPAGAMENTO, T.NTAXA_OPERADORA, T.NTAXA_JUROS, T.NVALOR_PARCELA\r\n"
         "  FROM (SELECT PO.CHAVE, O.LDEBITO, O.NDIAPAGAMENTO,\r\n"
         "               IIF(COALESCE(O.LDEBITO, 0) = 1, O.NTAXA_DEBITO_OPERADORA, PO.NTAXA_OPERADORA) "
         "NTAXA_OPERADORA,\r\n"
         "               PO.NTAXA_JUROS,\r\n"
         "               IIF(PO.CHAVE IS NULL, CAST(:VALOR AS DOUBLE PRECISION),\r\n"
         "                   (CAST(:VALOR AS DOUBLE PRECISION) * (1 + COALESCE(PO.NTAXA_JUROS, 0) / 100))\r\n"
         "                   / ((SELECT COUNT(*) FROM TPARCELAS_OPERADORA_CARTAO X\r\n"
         "                        WHERE X.NCHOPERADORA_CARTAO = O.CHAVE AND X.CHAVE < PO.CHAVE) + 1)) "
         "NVALOR_PARCELA,\r\n"
         "               COALESCE(PO.NVALOR_MINIMO_PARCELA, 0) NVALOR_MINIMO_PARCELA\r\n"
         "          FROM TOPERADORAS_CARTAO O\r\n"
         "          LEFT JOIN TPARCELAS_OPERADORA_CARTAO PO ON PO.NCHOPERADORA_CARTAO = O.CHAVE\r\n"
         "         WHERE O.CHAVE = :OPERADORA) T\r\n"
         " WHERE T.NVALOR_MINIMO_PARCELA <= T.NVALOR_PARCELA\r\n"
         " ORDER BY T.CHAVE";
}

void TBD_ParcelasOperadoraCartao::Registrar(core::RegistroTabelas& registro) {
  using P = TBD_ParcelasOperadoraCartao;
  registro.Registrar<P>()
      .Sql("SQLClonarParcela", &P::SQLClonarParcela)
      .Sql("SQLParcelasOperadoraCartao", &P::SQLParcelasOperadoraCartao)
      .Sql("SQLParcelasCalculadas", &P::SQLParcelasCalculadas);
}

// Every instalment closed into the invoice, also one whose payable has no
// origin kind (its description is then the payable's own).
std::string TBD_FechamentoFaturaCartao::SQLPagamentosCartaoFatura() {
  core::RedefinirInteiros(ParametrosSql(), {"FECHAMENTO_FATURA"});
  // The fixed-table name is tested in the join, so an origin kind without an entry there keeps its
  // row, with a NULL description. The date is the payable's settlement, hence the same for all its
  // instalments in the invoice.
  return "SELECT PC.CHAVE, CP.CHAVE CONTA,\r\n"
         "       IIF(COALESCE(CP.NTIPODOCORIGEM, 0) = 0, CP.TDESCRICAO, TD.TDESCRICAO) DESCRICAO,\r\n"
         "       CP.DTQUITACAO DT_MOVIMENTACAO, PC.NVALORPARCELA VALOR_PARCELA,\r\n"
         "       PC.NPARCELA || ' de ' || PC.NPARCELAS PARCELA\r\n"
         "  FROM TFECHAMENTO_FATURA_CARTAO F\r\n"
         " INNER JOIN TPAGAMENTOSCARTAO PC ON PC.NCHFECHAMENTO_FAT_CARTAO = F.CHAVE\r\n"
         " INNER JOIN TPAGAMENTOSEFETUADOS PE ON PE.CHAVE = PC.NCHPAGAMENTO AND PC.NTIPO = 2\r\n"
         " INNER JOIN TCONTASPAGAR CP ON CP.CHAVE = PE.NCONTA\r\n"
         "  LEFT JOIN TTABELAS_FIXAS TD ON TD.TTABELA = 'TOrigemDocumento' AND TD.IINDICE_ITEM = CP.NTIPODOCORIGEM\r\n"
         " WHERE F.CHAVE = :FECHAMENTO_FATURA\r\n"
         " ORDER BY CP.DTQUITACAO";
}

// Finds the payable that has the closing as its origin, not the purchases inside it. NDOCORIGEM
// alone is ambiguous, since documents of other kinds can have the same number; kind 7 ties it to a
// closing.
std::string TBD_FechamentoFaturaCartao::SQLContaFechamentoFatura() {
  core::RedefinirInteiros(ParametrosSql(), {"FECHAMENTO_FATURA"});
  return "SELECT CP.CHAVE FROM TCONTASPAGAR CP\r\n"
         " WHERE CP.NTIPODOCORIGEM = 7 AND CP.NDOCORIGEM = :FECHAMENTO_FATURA";
}

void TBD_FechamentoFaturaCartao::Registrar(core::RegistroTabelas& registro) {
  using F = TBD_FechamentoFaturaCartao;
  registro.Registrar<F>()
      .Sql("SQLPagamentosCartaoFatura", &F::SQLPagamentosCartaoFatura)
      .Sql("SQLContaFechamentoFatura", &F::SQLContaFechamentoFatura);
}

}  // namespace kvt::finance
