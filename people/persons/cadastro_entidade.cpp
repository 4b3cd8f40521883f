/*
 * Builds the queries of the people register and guards its writes. Many query methods first
 * rewrite the request's parameters (to integers, digits or whole days) and then return a text that
 * uses them, so the values must be bound after the method has run. The local Condicao functions
 * turn one parameter into one condition, and the choice lists share one builder. On writes, the
 * hooks set in Registrar refuse a CPF/CNPJ already held by another row, and a new row is then
 * linked to its category.
 */
#include "people/persons/cadastro_entidade.h"

#include <exception>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/fixed_tables/tabela_fixa.h"
#include "core/json/campo_delta.h"
#include "core/log/server_log.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"
#include "people/persons/relacionamento_entidades.h"

namespace kvt::people {
namespace {

using core::EqualsIgnoreAsciiCase;
using core::Parametro;
using core::Parametros;

bool Nome(const Parametro& p, std::string_view nome) { return core::NomeParametro(p, nome); }

using core::RedefinirInteiros;

// The category list goes into the text itself (an IN list cannot be one
// parameter), so it is accepted only as whole numbers separated by commas.
std::string ListaCategorias(const Parametro& p) { return core::ListaChavesSql(p); }

// Answers the condition for one parameter, or an empty text for a name this query does not filter
// by.
std::string CondicaoCadastro(const Parametro& p) {
  if (Nome(p, "CHAVE")) return "CHAVE = :CHAVE";
  if (Nome(p, "ENTIDADE")) {
    // A subquery instead of a join, so a person with several category links still comes once.
    return "CHAVE IN (SELECT R.NCHENTIDADE FROM TRELACOESENTIDADES R WHERE R.NTIPOENTIDADE = :ENTIDADE)";
  }
  if (Nome(p, "PIS")) return "TNUMERO_PIS = :PIS";
  return {};
}

std::string CondicaoPesquisa(const Parametro& p) {
  // The flag filters only when it is true; false or null adds no condition, so blocked persons
  // come as well. A row whose LBLOQUEADO is null counts as unblocked.
  if (Nome(p, "DESBLOQUEADO") && !p.IsNull() && p.value.AsBoolean()) {
    return "ENT.LBLOQUEADO = 'F' OR ENT.LBLOQUEADO IS NULL";
  }
  if (Nome(p, "ENTIDADES")) {
    return "ENT.CHAVE IN (SELECT R.NCHENTIDADE FROM TRELACOESENTIDADES R WHERE R.NTIPOENTIDADE IN (" +
           ListaCategorias(p) + "))";
  }
  if (Nome(p, "NAO_DEMITIDOS") && !p.IsNull() && p.value.AsBoolean()) {
    // A null LFUNCIONARIO_DEMITIDO counts as not dismissed.
    return "COALESCE(ENT.LFUNCIONARIO_DEMITIDO, 0) = 0";
  }
  return {};
}

std::string CondicaoDespesas(const Parametro& p) {
  if (Nome(p, "DATA_INI")) return "DTVENCIMENTO >= :DATA_INI";
  // Strictly less, because SQLDespesasEntidade has already moved DATA_FIM to the start of the
  // following day.
  if (Nome(p, "DATA_FIM")) return "DTVENCIMENTO < :DATA_FIM";
  if (Nome(p, "STATUS")) return "NSTATUS = :STATUS";
  if (Nome(p, "ENTIDADE")) return "NCHENTIDADE = :ENTIDADE";
  return {};
}

// TODOS decides whether the list starts with its all-row; a caller that
// does not say gets the list's own default.
void DefinirTodos(Parametros& parametros, int padrao) {
  Parametro* todos = parametros.FindParam("TODOS");
  if (!todos || todos->IsNull()) {
    parametros.ParamByName("TODOS").SetInteger(padrao);
  } else {
    todos->SetInteger(todos->value.AsInteger());
  }
}

// A choice list of persons: the all-row (sorted first by its opening
// parenthesis) when :TODOS = 1, then the persons of the categories given.
std::string ListaComLinhaTodos(std::string_view textoTodos, std::string_view categorias, bool semDemitidos) {
  // Both texts are pasted into the SQL as they are, so callers must pass only fixed literals,
  // never request values. The cast to VARCHAR(250) gives the all-row the same width as TDESCRICAO.
  std::string sql = "SELECT CAST(0 AS INTEGER) CHAVE, CAST('" + std::string(textoTodos) +
                    "' AS VARCHAR(250)) TDESCRICAO\r\n" +
                    "  FROM NULO(0)\r\n"
                    " WHERE :TODOS = 1\r\n"
                    "UNION ALL\r\n"
                    "SELECT DISTINCT M.CHAVE, M.TDESCRICAO\r\n"
                    "  FROM TENTIDADES M\r\n"
                    " WHERE M.CHAVE IN (SELECT R.NCHENTIDADE FROM TRELACOESENTIDADES R\r\n"
                    "                    WHERE " +
                    std::string(categorias) + ")\r\n";
  // Added after the bracket that closes the category subquery, so it holds for all the categories,
  // even when their condition contains an OR. It belongs to the second half of the union and
  // leaves the all-row alone.
  if (semDemitidos) sql += "   AND COALESCE(M.LFUNCIONARIO_DEMITIDO, 0) = 0\r\n";
  // The union is sorted by column position: 2 is the description.
  return sql + " ORDER BY 2";
}

}  // namespace

std::string TBD_CadastroEntidade::SQLCadastro() {
  RedefinirInteiros(ParametrosSql(), {"CHAVE", "ENTIDADE"});
  // The PIS is compared here as text with TNUMERO_PIS, the number as it was stored; SQLChaveByPIS
  // compares digits instead.
  for (Parametro& p : ParametrosSql()) {
    if (Nome(p, "PIS")) p.SetText(p.value.AsText());
  }
  return MontarSelect("*") + MontarFiltroParametros(CondicaoCadastro);
}

// The four inner joins are nested inside the LEFT JOIN. Written after it one by one, they would
// drop the persons without a complete default address; nested, such persons stay with null address
// columns.
std::string TBD_CadastroEntidade::SQLPesquisa() {
  // The address columns come only from a default address that names all
  // four of its places.
  return "SELECT ENT.CHAVE, ENT.TDESCRICAO, ENT.NTIPOPESSOA, ENT.NSEXO, ENT.TCPF_CNPJ, ENT.TRG_IE,\r\n"
         "       EE.TCEP, EE.NTIPO_LOGRADOURO, EE.TLOGRADOURO, EE.TNUMERO, EE.TCOMPLEMENTO,\r\n"
         "       B.TDESCRICAO BAIRRO, C.TDESCRICAO CIDADE, E.TSIGLA ESTADO, P.TDESCRICAO PAIS,\r\n"
         "       ENT.DDATANASCIMENTO, ENT.TEMAIL, ENT.TTELEFONE\r\n"
         "  FROM TENTIDADES ENT\r\n"
         "  LEFT JOIN (TENDERECOS_ENTIDADES EE\r\n"
         "             INNER JOIN TBAIRROS B ON B.CHAVE = EE.NCHBAIRRO\r\n"
         "             INNER JOIN TCIDADES C ON C.CHAVE = EE.NCHCIDADE\r\n"
         "             INNER JOIN TESTADOS E ON E.CHAVE = EE.NCHESTADO\r\n"
         "             INNER JOIN TPAISES P ON P.CHAVE = EE.NCHPAIS)\r\n"
         "         ON EE.CHAVE = ENT.NCHENDERECO_PADRAO\r\n" +
         MontarFiltroParametros(MontarFiltroPesquisa(), CondicaoPesquisa) +
         core::MontarOrdenacaoSQL("ENT.TDESCRICAO", false);
}

std::string TBD_CadastroEntidade::SQLDescricao() {
  RedefinirInteiros(ParametrosSql(), {"CHAVE"});
  // The lambda states its return type because both branches are literals, which would otherwise
  // give a const char*.
  return "SELECT TDESCRICAO FROM TENTIDADES\r\n" + MontarFiltroParametros([](const Parametro& p) -> std::string {
           return Nome(p, "CHAVE") ? "CHAVE = :CHAVE" : "";
         });
}

std::string TBD_CadastroEntidade::SQLDespesasEntidade() {
  // Both ends lose their time of day before the filter uses them. A DATA_FIM of 10 March 15:00
  // becomes 11 March 00:00, and with the strict comparison an account due on 10 March at 23:00
  // still counts. Null dates are left as they are.
  for (Parametro& p : ParametrosSql()) {
    if (p.IsNull()) continue;
    if (Nome(p, "DATA_INI")) p.SetDateTime(p.value.AsDateTime().DatePart());
    // The whole last day counts, whatever the hour of an account.
    if (Nome(p, "DATA_FIM")) p.SetDateTime(p.value.AsDateTime().DatePart() + 1);
  }
  RedefinirInteiros(ParametrosSql(), {"STATUS", "ENTIDADE"});
  // Instalment 3 of 12 reads "3 de 12". The VARCHAR(12) has room for four digits on each side.
  std::string sql =
      "SELECT CHAVE, NTIPODOCORIGEM, NDOCORIGEM, DTVENCIMENTO, NVALORTOTAL,\r\n"
      "       CAST(NPARCELA || ' de ' || NQTDPARCELA AS VARCHAR(12)) PARCELAS,\r\n"
      "       DTQUITACAO, NVALORPAGO, NSTATUS\r\n"
      "  FROM TCONTASPAGAR\r\n" +
      MontarFiltroParametros(CondicaoDespesas);
  // Employee expenses (4) and commissions (5) only.
  core::AdicionarCondicaoSQL(sql, "NTIPODOCORIGEM IN (4, 5)");
  return sql;
}

std::string TBD_CadastroEntidade::SQLChaveByCpfCnpj() {
  // Found by the digits, whatever punctuation was typed; a text without
  // digits compares with NULL and finds nobody.
  Parametro& cpfCnpj = ParametrosSql().ParamByName("CPF_CNPJ");
  // "123.456.789-09" becomes "12345678909" and is compared with the digits column, not with the
  // text as typed. Should several rows share the digits, the lowest key comes first.
  cpfCnpj.SetText(core::SomenteNumeros(cpfCnpj.value.AsText(), false));
  return "SELECT CHAVE FROM TENTIDADES WHERE TCPF_CNPJ_NUMEROS = :CPF_CNPJ ORDER BY CHAVE";
}

std::string TBD_CadastroEntidade::SQLChaveByPIS() {
  Parametro& pis = ParametrosSql().ParamByName("PIS");
  // The parameter is reduced by DigitosPIS because TPIS_NUMEROS is the column compared, not
  // TNUMERO_PIS.
  pis.SetText(core::DigitosPIS(pis.value.AsText()));
  return "SELECT CHAVE FROM TENTIDADES WHERE TPIS_NUMEROS = :PIS ORDER BY CHAVE";
}

std::string TBD_CadastroEntidade::SQLEMulher() {
  // Answers the NSEXO value itself, with 0 for null, so the caller has to interpret it. An unknown
  // key gives no row at all.
  return "SELECT COALESCE(E.NSEXO, 0) FROM TENTIDADES E WHERE E.CHAVE = :CHAVE";
}

std::string TBD_CadastroEntidade::SQLEAutonomo() {
  // Category 6 is kCategoriaAutonomo. Being a count, the query always gives a row, with 0 for a
  // person outside the category.
  return "SELECT COUNT(1) AUTONOMO FROM TRELACOESENTIDADES R\r\n"
         " WHERE R.NCHENTIDADE = :ENTIDADE AND R.NTIPOENTIDADE = 6";
}

std::string TBD_CadastroEntidade::SQLListaEntidades() {
  // No filter at all: blocked and dismissed persons are listed too.
  return "SELECT CHAVE, TDESCRICAO FROM TENTIDADES ORDER BY TDESCRICAO";
}

std::string TBD_CadastroEntidade::SQLDadosLancamentoFinanceiro() {
  return "SELECT E.CHAVE, E.TDESCRICAO, E.NCHCOND_PAG_PADRAO_PAGAR, E.NCHCOND_PAG_PADRAO_RECEBER\r\n"
         "  FROM TENTIDADES E\r\n"
         " WHERE E.CHAVE = :CHAVE_ENTIDADE";
}

std::string TBD_CadastroEntidade::SQLListaTipoPessoa() {
  // The choices come from the TTipoPessoa type, not from a database table named here.
  return core::TEnumToTabela<core::TTipoPessoa>::MontarConsultaTabelaFixa("");
}

std::string TBD_CadastroEntidade::SQLListaEstadoCivil() {
  return core::TEnumToTabela<core::TEstadoCivil>::MontarConsultaTabelaFixa("");
}

std::string TBD_CadastroEntidade::SQLListaFornecedores() {
  DefinirTodos(ParametrosSql(), 0);
  return ListaComLinhaTodos("(todos os fornecedores)", "R.NTIPOENTIDADE = 1", false);
}

std::string TBD_CadastroEntidade::SQLListaEntidadesPorTipo() {
  DefinirTodos(ParametrosSql(), 0);
  // TIPO is made an integer before the text compares it with the category column; the type stays a
  // bound parameter and is not pasted in. This list leaves dismissed employees out.
  RedefinirInteiros(ParametrosSql(), {"TIPO"});
  return ListaComLinhaTodos("(todos os fornecedores)", "R.NTIPOENTIDADE = :TIPO", true);
}

std::string TBD_CadastroEntidade::SQLListaFuncionarios() {
  // Unlike the two lists above, this one shows the all-row unless the caller says otherwise.
  DefinirTodos(ParametrosSql(), 1);
  // Absent or 0: employees and autonomous workers; 1: outsourced staff
  // only; 2: all three; any other category joins the first two.
  Parametro& terceirizados = ParametrosSql().ParamByName("TERCEIRIZADOS");
  // Each value ends in one of the two branches of the text. Absent or 0 becomes -1, giving IN (3,
  // 6, -1); 0 itself would be kCategoriaCliente and would bring the clients in. 2 becomes 7,
  // giving IN (3, 6, 7). 1 stays and selects category 7 alone through the first branch.
  int valor = terceirizados.IsNull() ? 0 : static_cast<int>(terceirizados.value.AsInteger());
  if (valor == 0) valor = -1;
  if (valor == 2) valor = kCategoriaTerceirizado;
  // Written back even when unchanged, since the parameter may have been absent or null until now.
  terceirizados.SetInteger(valor);
  return ListaComLinhaTodos(
      "(todos os funcionários)",
      "(:TERCEIRIZADOS = 1 AND R.NTIPOENTIDADE = 7)\r\n"
      "                       OR (:TERCEIRIZADOS <> 1 AND R.NTIPOENTIDADE IN (3, 6, :TERCEIRIZADOS))",
      true);
}

namespace {

// One person per CPF/CNPJ, whatever punctuation was typed: a row of the same
// digits refuses the write, naming who holds them. Checked before the write,
// and again when the database's index refuses a write that raced another.
void ExigirCpfCnpjLivre(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  // Works on the delta, not on the stored row: a write that leaves TCPF_CNPJ out, sets it to null
  // or gives it no digits passes without a query.
  const Parametros campos = core::ParametrosDoDelta(delta);
  const Parametro* cpfCnpj = campos.FindParam("TCPF_CNPJ");
  if (!cpfCnpj || cpfCnpj->IsNull()) return;
  const std::string texto = core::Trim(cpfCnpj->value.AsText());
  const std::string digitos = core::SomenteNumeros(texto, false);
  if (digitos.empty()) return;
  Parametros p;
  p.ParamByName("DIGITOS").SetText(digitos);
  // Leaves the row being changed out of the search, so saving a person with its own number again
  // is no conflict. Inserts pass 0.
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet outro =
      core::db::ConsultaDecisiva(ctx.Conexao(),
                                 "SELECT FIRST 1 CHAVE, TDESCRICAO FROM TENTIDADES\r\n"
                                 " WHERE TCPF_CNPJ_NUMEROS = :DIGITOS AND CHAVE <> :CHAVE ORDER BY CHAVE",
                                 &p);
  if (outro.RecordCount() == 0) return;
  // Shows the number as it was typed, trimmed. The reads from the result are row 0, with column 1
  // for the name and column 0 for the key.
  throw core::TExcecoesWebService("O CPF/CNPJ %s já está cadastrado para %s (código %d).",
                                  core::TextoParaMensagem(texto), outro.AsText(0, 1), outro.AsInteger(0, 0));
}

}  // namespace

bool TBD_CadastroEntidade::DepoisInsert(core::RequestContext& ctx, int chaveRegistro) {
  // The row is read back by its key because the hook receives nothing else, and the category is in
  // its NTIPOENTIDADE_CADASTRO column.
  const auto entidade = core::AbrirTabela<TBD_CadastroEntidade>(ctx, chaveRegistro);
  const auto relacao = core::AbrirTabela<TBD_RelacionamentoEntidades>(ctx, 0);
  relacao->SetChaveEntidade(chaveRegistro);
  relacao->SetTipoEntidade(entidade->TipoEntidadeCadastro());
  bool gravou = false;
  // An exception and a plain false from Gravar end in the same message to the client. Only the
  // exception has a cause to keep, so it goes to the log before gravou, still false, triggers the
  // throw below.
  try {
    gravou = relacao->Gravar();
  } catch (const std::exception& e) {
    core::AddLog("Falha ao relacionar o cadastro %d à categoria %d: %s", chaveRegistro,
                 entidade->TipoEntidadeCadastro(), e.what());
  }
  if (!gravou) throw core::TExcecoesWebService("Ocorreu um erro ao relacionar o cadastro à categoria.");
  return true;
}

void TBD_CadastroEntidade::Registrar(core::RegistroTabelas& registro) {
  core::GanchosEscrita ganchos;
  ganchos.DepoisInsert = &TBD_CadastroEntidade::DepoisInsert;
  // The check refuses by throwing, so reaching the end means the write may go on, hence the fixed
  // true.
  ganchos.ConsistirInsert = [](core::RequestContext& ctx, nlohmann::ordered_json& delta) {
    ExigirCpfCnpjLivre(ctx, 0, delta);
    return true;
  };
  ganchos.ConsistirUpdate = [](core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
    ExigirCpfCnpjLivre(ctx, chave, delta);
    return true;
  };
  // The function's parameters already fit this hook, so it needs no lambda. Here it runs after a
  // refused write, to name the row that holds the number.
  ganchos.ChaveUnicaViolada = &ExigirCpfCnpjLivre;
  // ganchos is moved from here and must not be used afterwards. A new query method needs its own
  // Sql entry to be found by name; SQLCadastro and SQLPesquisa are overrides of the base class and
  // have none.
  registro.Registrar<TBD_CadastroEntidade>()
      .Ganchos(std::move(ganchos))
      .Sql("SQLDescricao", &TBD_CadastroEntidade::SQLDescricao)
      .Sql("SQLDespesasEntidade", &TBD_CadastroEntidade::SQLDespesasEntidade)
      .Sql("SQLChaveByCpfCnpj", &TBD_CadastroEntidade::SQLChaveByCpfCnpj)
      .Sql("SQLChaveByPIS", &TBD_CadastroEntidade::SQLChaveByPIS)
      .Sql("SQLEMulher", &TBD_CadastroEntidade::SQLEMulher)
      .Sql("SQLEAutonomo", &TBD_CadastroEntidade::SQLEAutonomo)
      .Sql("SQLListaEntidades", &TBD_CadastroEntidade::SQLListaEntidades)
      .Sql("SQLDadosLancamentoFinanceiro", &TBD_CadastroEntidade::SQLDadosLancamentoFinanceiro)
      .Sql("SQLListaTipoPessoa", &TBD_CadastroEntidade::SQLListaTipoPessoa)
      .Sql("SQLListaEstadoCivil", &TBD_CadastroEntidade::SQLListaEstadoCivil)
      .Sql("SQLListaFornecedores", &TBD_CadastroEntidade::SQLListaFornecedores)
      .Sql("SQLListaEntidadesPorTipo", &TBD_CadastroEntidade::SQLListaEntidadesPorTipo)
      .Sql("SQLListaFuncionarios", &TBD_CadastroEntidade::SQLListaFuncionarios);
}

}  // namespace kvt::people
