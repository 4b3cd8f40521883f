/*
 * Builds the SQL texts for banks, the company's bank accounts and bank operations, and works out
 * the fee of a movement. A search method first settles the types of the request's parameters, then
 * turns the ones it knows into conditions on top of the generic search filter. Key lists are
 * written into the text itself, while single values stay as named parameters. The Registrar
 * methods at the end tie the query names to the methods that build them.
 */
#include "finance/banks/bancos.h"

#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"

namespace kvt::finance {
namespace {

using core::NomeParametro;
using core::Parametro;

// The account's name, branch and number in one text.
std::string DescricaoCompleta(const char* alias) {
  // The alias comes with its dot, or empty. "CB." gives "(CB.TDESCRICAO || ' | Ag: ' ||
  // CB.TAGENCIA ...", which is needed where TBANCOS is joined, because it has a TDESCRICAO too.
  return std::string("(") + alias + "TDESCRICAO || ' | Ag: ' || " + alias + "TAGENCIA || ' | Cc: ' || " + alias +
         "TCC) DESC_COMPLETA";
}

// Texts are compared as texts whatever the client sent them as.
void RedefinirTextos(core::Parametros& parametros, std::initializer_list<std::string_view> nomes) {
  for (Parametro& p : parametros) {
    // A null parameter keeps its null instead of being turned into a text.
    if (p.IsNull()) continue;
    for (std::string_view nome : nomes) {
      if (NomeParametro(p, nome)) p.SetText(p.value.AsText());
    }
  }
}

}  // namespace

std::string TBD_Bancos::SQLPesquisa() {
  // The types are settled before the filter is built. A CODIGOBANCO sent as the number 341 becomes
  // the text "341", to match the text column.
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE"});
  RedefinirTextos(ParametrosSql(), {"CODIGOBANCO", "DESCRICAO"});
  return "SELECT CHAVE, TCODIGOBANCO, TDESCRICAO FROM TBANCOS\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) -> std::string {
           if (NomeParametro(p, "CHAVE")) return "CHAVE = :CHAVE";
           if (NomeParametro(p, "CODIGOBANCO")) return "TCODIGOBANCO = :CODIGOBANCO";
           if (NomeParametro(p, "DESCRICAO")) return "TDESCRICAO = :DESCRICAO";
           // An empty text means that this method has no condition of its own for the parameter.
           return "";
         });
}

std::string TBD_Bancos::SQLListaBancos() { return "SELECT B.CHAVE, B.TDESCRICAO FROM TBANCOS B\r\n"; }

std::string TBD_ContasBancarias::SQLPesquisa() {
  core::RedefinirInteiros(ParametrosSql(), {"CHAVE"});
  return "SELECT CB.CHAVE, CB.TDESCRICAO, CB.NBANCO, CB.TAGENCIA, CB.TCC, CB.TTELEFONE\r\n"
         "  FROM TCONTABANCARIA CB\r\n"
         "  LEFT JOIN TBANCOS B ON B.CHAVE = CB.NBANCO\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), [](const Parametro& p) -> std::string {
           return NomeParametro(p, "CHAVE") ? "CB.CHAVE = :CHAVE" : "";
         });
}

std::string TBD_ContasBancarias::SQLDadosContasBancarias() {
  std::string filtro;
  // CONTAS is optional here: without it every account is listed.
  if (const Parametro* contas = ParametrosSql().FindParam("CONTAS")) {
    core::AdicionarCondicaoSQL(filtro, "CB.CHAVE IN (%s)", core::ListaChavesSql(*contas));
  }
  return "SELECT CB.CHAVE, CB.TDESCRICAO CONTABANCARIA, CB.TAGENCIA AGENCIA, " + DescricaoCompleta("CB.") +
         ",\r\n"
         "       CB.TCC CC, B.CHAVE CHAVE_BANCO, B.TDESCRICAO NOMEBANCO, B.TCODIGOBANCO CODIGO_BANCO\r\n"
         "  FROM TCONTABANCARIA CB\r\n"
         "  LEFT JOIN TBANCOS B ON B.CHAVE = CB.NBANCO\r\n" +
         filtro;
}

std::string TBD_ContasBancarias::SQLListaContasBancarias() {
  // CONTA_BANCARIA has to be an integer before the filter below reads its value.
  core::RedefinirInteiros(ParametrosSql(), {"CONTA_BANCARIA"});
  core::RedefinirLogicosTexto(ParametrosSql(), {"ATIVA"});
  return "SELECT CB.CHAVE, " + DescricaoCompleta("") +
         ", CB.NDIA_VENCIMENTO_FATURA, CB.NQTD_DIAS_FECHAMENTO_FATURA,\r\n"
         "       CB.TDESCRICAO\r\n"
         "  FROM TCONTABANCARIA CB\r\n" +
         MontarFiltroParametros([](const Parametro& p) -> std::string {
           if (NomeParametro(p, "ATIVA")) return "CB.LATIVA = :ATIVA";
           // Key 0 stands for no choice of account and adds no condition, so the list is not
           // narrowed to a key 0.
           if (NomeParametro(p, "CONTA_BANCARIA") && p.value.AsInteger() != 0) return "CB.CHAVE = :CONTA_BANCARIA";
           return "";
         }) +
         core::MontarOrdenacaoSQL("CB.TDESCRICAO", false);
}

std::string TBD_ContasBancarias::SQLValorChequeEspecial() {
  // The keys stand literally in the IN list: no parameter is left for them.
  const std::string lista = core::ListaChavesSql(ParametrosSql().ParamByName("CONTAS_BANCARIAS"));
  // SUM gives null, not 0, when no account matches or none has a value.
  return "SELECT SUM(CB.NCHEQUEESPECIAL) FROM TCONTABANCARIA CB WHERE CB.CHAVE IN (" + lista + ")";
}

// The sign is turned on the result, so the movement is expected as a positive amount. A rate of
// 2.5 on 200.00 gives 200.00 * 2.5 / 100 = 5.00, returned as -5.00; a fixed fee of 3.50 gives
// -3.50 whatever the value moved.
core::Currency TBD_OperacoesBancarias::ValorTaxa(int tipoTaxa, double taxa, core::Currency valorMovimento) {
  const core::Currency fixa(taxa);
  // Every type other than kTaxaPercentual, 0 included, takes this path.
  if (tipoTaxa != kTaxaPercentual) return -fixa;
  return -core::Currency::Proporcao(valorMovimento, fixa, core::Currency::FromInteger(100), 2);
}

std::string TBD_OperacoesBancarias::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO, NTIPO, NTIPOTAXA, NTAXA FROM TOPERACAOBANCARIA\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_OperacoesBancarias::SQLListaOperacoesBancarias() {
  core::RedefinirInteiros(ParametrosSql(), {"TIPO"});
  return "SELECT OB.CHAVE, OB.TDESCRICAO FROM TOPERACAOBANCARIA OB\r\n" +
         MontarFiltroParametros(
             [](const Parametro& p) -> std::string { return NomeParametro(p, "TIPO") ? "NTIPO = :TIPO" : ""; }) +
         core::MontarOrdenacaoSQL("OB.TDESCRICAO", false);
}

std::string TBD_OperacoesBancarias::SQLValorTaxa() {
  // A null fee reads as 0, but an unknown OPERACAO still gives no row.
  return "SELECT COALESCE(NTAXA, 0) NTAXA FROM TOPERACAOBANCARIA WHERE CHAVE = :OPERACAO";
}

void TBD_Bancos::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Bancos>().Sql("SQLListaBancos", &TBD_Bancos::SQLListaBancos);
}

void TBD_ContasBancarias::Registrar(core::RegistroTabelas& registro) {
  using C = TBD_ContasBancarias;
  // The texts are the names under which the queries are asked for, so renaming a method must leave
  // them unchanged. SQLPesquisa is not listed, being an override of the base's method.
  registro.Registrar<C>()
      .Sql("SQLValorChequeEspecial", &C::SQLValorChequeEspecial)
      .Sql("SQLListaContasBancarias", &C::SQLListaContasBancarias)
      .Sql("SQLDadosContasBancarias", &C::SQLDadosContasBancarias);
}

void TBD_OperacoesBancarias::Registrar(core::RegistroTabelas& registro) {
  using O = TBD_OperacoesBancarias;
  // ValorTaxa is plain arithmetic and is not registered; SQLValorTaxa only reads the stored fee,
  // without sign or percentage.
  registro.Registrar<O>()
      .Sql("SQLListaOperacoesBancarias", &O::SQLListaOperacoesBancarias)
      .Sql("SQLValorTaxa", &O::SQLValorTaxa);
}

}  // namespace kvt::finance
