/*
 * Builds the statements for currencies, quotes, costs, package forecasts and contract models, and
 * checks quotes before they are written. The SQL methods prepare the shared parameter set and
 * return text that refers to it by name, so a parameter renamed in one place must be renamed in
 * the other. The three quote hooks all lead to ConsistirCotacao, which refuses by throwing.
 * RegistrarMoedas at the end ties statement names and hooks to the classes.
 */
#include "fleet/currencies/moedas.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "fleet/currencies/cotacao_sql.h"

namespace kvt::fleet {

using core::Parametros;
using core::RedefinirInteiros;

namespace {

// The quote as it will stand after the write: the delta's fields over the
// stored row (none on insert).
void ConsistirCotacao(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  const Parametros campos = core::ParametrosDoDelta(delta);
  Parametros valores;
  // Key 0 means an insert, with no stored row to read. On update the stored values come first
  // because a delta may hold only some fields: one with just NVALOR must still be checked against
  // the stored pair and moment.
  if (chave != 0) {
    Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    const core::db::RowSet linha = ctx.Conexao().Query(
        "SELECT NCHMOEDA_BASE, NCHMOEDA_COTACAO, DDATA_HORA_COTACAO, NVALOR FROM TCOTACOES_MOEDAS WHERE CHAVE = "
        ":CHAVE",
        &p);
    // If the row is not there, valores stays empty and only the delta's own fields are checked.
    if (!linha.IsEmpty()) {
      valores.ParamByName("BASE") = linha.GetValue(0);
      valores.ParamByName("COTACAO") = linha.GetValue(1);
      valores.ParamByName("DATA_HORA") = linha.GetValue(2);
      valores.ParamByName("VALOR") = linha.GetValue(3);
    }
  }
  // Translates column names in the delta into the names used by the duplicate check.
  const std::pair<const char*, const char*> nomes[] = {{"NCHMOEDA_BASE", "BASE"},
                                                       {"NCHMOEDA_COTACAO", "COTACAO"},
                                                       {"DDATA_HORA_COTACAO", "DATA_HORA"},
                                                       {"NVALOR", "VALOR"}};
  for (const auto& [campo, nome] : nomes) {
    // A field absent from the delta keeps its stored value, while one present replaces it, even
    // when it is null.
    if (const core::Parametro* c = campos.FindParam(campo)) valores.ParamByName(nome) = c->value;
  }
  const core::Parametro* valor = valores.FindParam("VALOR");
  // 0 and negative values are refused, 0.01 passes, and a null or absent value is not judged here.
  // This runs before the early return below, so it applies even when the pair is incomplete.
  if (valor && !valor->IsNull() && valor->value.AsReal() <= 0) throw core::TExcecoesWebService(kCotacaoNaoPositiva);
  valores.ParamByName("CHAVE").SetInteger(chave);
  // Without both currencies and the moment there is no complete quote to compare, and SQL equality
  // with a null would match nothing anyway.
  for (const char* nome : {"BASE", "COTACAO", "DATA_HORA"}) {
    if (valores.ParamByName(nome).IsNull()) return;
  }
  // A separate set carries just the four names the statement uses; the value stays out because two
  // quotes clash by pair and moment, whatever their values.
  Parametros p;
  p.ParamByName("BASE") = valores.ParamByName("BASE").value;
  p.ParamByName("COTACAO") = valores.ParamByName("COTACAO").value;
  p.ParamByName("DATA_HORA") = valores.ParamByName("DATA_HORA").value;
  p.ParamByName("CHAVE").SetInteger(chave);
  // The key condition keeps a row from clashing with itself: quote 7 saved again unchanged is not
  // its own duplicate. The comparison is on the full timestamp, so quotes at 10:00 and 10:01 of
  // one day can coexist.
  if (core::db::ExisteDecisivo(ctx.Conexao(),
                               "SELECT COUNT(*) FROM TCOTACOES_MOEDAS WHERE NCHMOEDA_BASE = :BASE AND "
                               "NCHMOEDA_COTACAO = :COTACAO AND DDATA_HORA_COTACAO = CAST(:DATA_HORA AS TIMESTAMP) "
                               "AND CHAVE <> :CHAVE",
                               &p)) {
    throw core::TExcecoesWebService(kCotacaoDuplicada);
  }
}

}  // namespace

// ---- currencies ----

std::string TBD_Moedas::SQLPesquisa() {
  // The statement has no WHERE of its own, so the filter supplies it through ComWhere; a statement
  // that already has one uses ComAnd instead.
  return "SELECT CHAVE, TDESCRICAO, TSIMBOLO FROM TMOEDAS\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_Moedas::SQLListaMoedas() {
  return "SELECT CHAVE, TDESCRICAO, TSIMBOLO FROM TMOEDAS ORDER BY TDESCRICAO, TSIMBOLO";
}

std::string TBD_Moedas::SQLMoedaPadraoEmpresa() {
  RedefinirInteiros(ParametrosSql(), {"EMPRESA"});
  // RDB$DATABASE has exactly one row, so the LEFT JOIN answers even for a company without a
  // configuration row. That company gets 1, while one whose row has a blank currency gets NULL.
  return "SELECT " + MoedaPadraoDaEmpresa("CF") +
         " NCHMOEDA_PADRAO FROM RDB$DATABASE\r\n"
         "  LEFT JOIN TCONFIGFINANCEIRO CF ON CF.NCHEMPRESA = :EMPRESA";
}

// ---- quotes ----

bool TBD_CotacoesMoedas::ConsistirInsert(core::RequestContext& ctx, nlohmann::ordered_json& delta) {
  // Passing 0 makes the delta stand alone. The result is true whenever it returns; a refusal
  // leaves as an exception.
  ConsistirCotacao(ctx, 0, delta);
  return true;
}

bool TBD_CotacoesMoedas::ConsistirUpdate(core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
  ConsistirCotacao(ctx, chave, delta);
  return true;
}

// Two writes of the same quote at once both pass the check; the loser's
// statement waits for the winner and then breaks ICOTACOES_MOEDAS. Checked
// again, the winner's quote is now visible and answers the usual message.
void TBD_CotacoesMoedas::ChaveUnicaViolada(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  // Throws the duplicate message if the clashing row is found, and otherwise returns without
  // throwing.
  ConsistirCotacao(ctx, chave, delta);
}

std::string TBD_CotacoesMoedas::SQLPesquisa() {
  // TCOTACOES_MOEDAS appears as C in this statement, and CHAVE exists in all three joined tables,
  // so the filter needs the alias set before it is built.
  DefinirAliasTabela("C");
  return "SELECT C.CHAVE, CAST(C.DDATA_HORA_COTACAO AS DATE) DATA_COTACAO, CAST(C.DDATA_HORA_COTACAO AS TIME) "
         "HORA_COTACAO,\r\n"
         "       C.NCHMOEDA_BASE CHAVE_MOEDA_BASE, MB.TDESCRICAO MOEDA_BASE, C.NCHMOEDA_COTACAO "
         "CHAVE_MOEDA_COTACAO,\r\n"
         "       MC.TDESCRICAO MOEDA_COTACAO, C.NVALOR\r\n"
         "  FROM TCOTACOES_MOEDAS C\r\n"
         "  JOIN TMOEDAS MB ON MB.CHAVE = C.NCHMOEDA_BASE\r\n"
         "  JOIN TMOEDAS MC ON MC.CHAVE = C.NCHMOEDA_COTACAO\r\n" +
         MontarFiltroPesquisa().ComWhere() + core::MontarOrdenacaoSQL("C.DDATA_HORA_COTACAO", false);
}

// "Now" is the request's clock, so that a pinned clock reads the quote it
// pins.
std::string TBD_CotacoesMoedas::SQLCotacaoAtual() {
  Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"MOEDA_BASE", "MOEDA_COTACAO"});
  // Set on each call, so a value already held under AGORA is replaced by the request's clock.
  p.ParamByName("AGORA").SetDateTime(Contexto().Agora());
  return "SELECT * FROM PRC_COTACAO_MOEDA(:MOEDA_BASE, :MOEDA_COTACAO, :AGORA)";
}

std::string TBD_CotacoesMoedas::SQLCotacaoMoeda() {
  // Here the moment comes from the caller. It is left out of the integer list, and the cast in the
  // text gives it its timestamp type.
  RedefinirInteiros(ParametrosSql(), {"MOEDA_BASE", "MOEDA_COTACAO"});
  return "SELECT * FROM PRC_COTACAO_MOEDA(:MOEDA_BASE, :MOEDA_COTACAO, CAST(:DATA_HORA_COTACAO AS TIMESTAMP))";
}

// ---- costs and their forecast ----

std::string TBD_Custos::SQLPesquisa() {
  DefinirAliasTabela("C");
  return "SELECT C.CHAVE, C.TDESCRICAO FROM TCUSTOS C\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_Custos::SQLDescricaoCusto() {
  RedefinirInteiros(ParametrosSql(), {"CUSTO"});
  return "SELECT TDESCRICAO FROM TCUSTOS WHERE CHAVE = :CUSTO";
}

std::string TBD_PrevisaoCustosPacoteViagem::SQLCadastro() {
  // Extends the base's statement instead of replacing it, with the condition added to the text in
  // place.
  std::string sql = TBaseTabelasBD::SQLCadastro();
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // The package condition is added only when the caller sent PACOTE; otherwise the text would name
  // a parameter that has no value.
  if (ParametrosSql().FindParam("PACOTE")) core::AdicionarCondicaoSQL(sql, "NCHPACOTE_VIAGEM = :PACOTE");
  return sql;
}

std::string TBD_PrevisaoCustosPacoteViagem::SQLPesquisa() {
  DefinirAliasTabela("PC");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // Unlike SQLCadastro, the package condition is fixed here, so PACOTE is required and the search
  // filter follows it with ComAnd.
  return "SELECT PC.CHAVE, PC.TDESCRICAO, M.TSIMBOLO MOEDA, PC.NVALOR_COTACAO_PREVISAO, PC.NVALOR\r\n"
         "  FROM TPREV_CUSTOS_PACOTE_VIAGEM PC\r\n"
         "  JOIN TMOEDAS M ON M.CHAVE = PC.NCHMOEDA\r\n"
         " WHERE PC.NCHPACOTE_VIAGEM = :PACOTE\r\n" +
         pesquisa.ComAnd();
}

// The forecast converts with the quote the user typed for it; a forecast of
// 0 clients has no per-person figure (NULL, not a division error).
std::string TBD_PrevisaoCustosPacoteViagem::SQLListaPrevisaoCustos() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE"});
  // For NVALOR 100, a forecast quote of 5 and 4 clients, VALOR_ATUAL is 500, VALOR_PESSOA 25 and
  // VALOR_ATUAL_PESSOA 125. A missing quote counts as 1, and so does a missing client count, which
  // makes the per-person figure equal the whole. The inner join to TCUSTOS returns no column but
  // limits the list to forecasts whose cost exists.
  return "SELECT PC.CHAVE, PC.TDESCRICAO, M.TSIMBOLO MOEDA, PC.NVALOR_COTACAO_PREVISAO, PC.NVALOR,\r\n"
         "       PC.NVALOR * COALESCE(PC.NVALOR_COTACAO_PREVISAO, 1) VALOR_ATUAL,\r\n"
         "       PC.NVALOR / NULLIF(COALESCE(PV.NPREVISAO_QTD_CLIENTES, 1), 0) VALOR_PESSOA,\r\n"
         "       (PC.NVALOR * COALESCE(PC.NVALOR_COTACAO_PREVISAO, 1)) / NULLIF(COALESCE(PV.NPREVISAO_QTD_CLIENTES, "
         "1), 0)\r\n"
         "         VALOR_ATUAL_PESSOA\r\n"
         "  FROM TPREV_CUSTOS_PACOTE_VIAGEM PC\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = PC.NCHPACOTE_VIAGEM\r\n"
         "  JOIN TCUSTOS CU ON CU.CHAVE = PC.NCHCUSTO\r\n"
         "  JOIN TMOEDAS M ON M.CHAVE = PC.NCHMOEDA\r\n"
         " WHERE PC.NCHPACOTE_VIAGEM = :PACOTE\r\n"
         " ORDER BY PC.TDESCRICAO";
}

// ---- contract models ----

std::string TBD_ModelosContrato::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO FROM TMODELOS_CONTRATO\r\n" + MontarFiltroPesquisa().ComWhere();
}

std::string TBD_ModelosContrato::SQLListaModelos() {
  Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"TIPO_CONTRATO"});
  // Absent or null becomes 0, which the WHERE below reads as no restriction. Left null, both
  // comparisons would be unknown and the list would come back empty.
  if (!p.FindParam("TIPO_CONTRATO") || p.ParamByName("TIPO_CONTRATO").IsNull()) {
    p.ParamByName("TIPO_CONTRATO").SetInteger(0);
  }
  return "SELECT CHAVE, TDESCRICAO FROM TMODELOS_CONTRATO\r\n"
         " WHERE :TIPO_CONTRATO = 0 OR NTIPO_CONTRATO = :TIPO_CONTRATO\r\n"
         " ORDER BY TDESCRICAO";
}

// Built from the type's own descriptions, which are our literals.
std::string TBD_ModelosContrato::SQLListaTiposContrato() {
  std::string sql;
  int numero = 0;
  // The number given to each description is its position in the array, so the two entries give 0
  // for Outros and 1 for VendaPacotesViagens. The cast gives the branches one common type although
  // the literals differ in length.
  for (const char* descricao : kDescricoesTipoContrato) {
    if (!sql.empty()) sql += "\r\nUNION ALL\r\n";
    sql += "SELECT " + std::to_string(numero++) + " CHAVE, CAST('" + descricao +
           "' AS VARCHAR(50)) TIPO FROM RDB$DATABASE";
  }
  // Sorts by the second column, the description; a union is ordered by column position.
  return sql + "\r\nORDER BY 2";
}

std::string TBD_ModelosContrato::SQLVariaveisEmpresa() {
  RedefinirInteiros(ParametrosSql(), {"EMPRESA"});
  // The procedure takes its arguments from the company row, so there is nothing to join on and the
  // condition is simply 1 = 1. Being a LEFT JOIN, it keeps the company when no address comes back.
  return "SELECT E.CHAVE, E.TDESCRICAO, E.TNOMEFANTASIA, E.TCNPJ, E.TIE, E.TTELEFONE, E.TSITE, EN.ENDERECO\r\n"
         "  FROM TEMPRESAS E\r\n"
         "  LEFT JOIN PRC_ENDERECO(E.NTIPOENDERECO, E.TLOGRADOURO, E.TNUMERO, E.TCOMPLEMENTO, E.NCHBAIRRO) EN ON 1 = "
         "1\r\n"
         " WHERE E.CHAVE = :EMPRESA";
}

// One row per type-1 address and valid passport of the buyer, the newest
// of each first. A passport is valid when it has no expiry or has not
// expired at the request's moment.
std::string TBD_ModelosContrato::SQLVariaveisVendaPacotesViagens() {
  Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"VENDA_PACOTE_VIAGEM"});
  p.ParamByName("AGORA").SetDateTime(Contexto().Agora());
  // A buyer with 2 type-1 addresses and 2 valid passports gives 4 rows, and the ordering puts the
  // highest keys first. The expiry test sits in the join, not the WHERE, so a buyer whose
  // passports have all expired still gets a row with those columns NULL. The address, travel
  // configuration and model joins are inner: lacking any of them, the sale returns nothing. The
  // package's own model wins over the company's. A contact without a phone contributes the buyer's
  // own number.
  return "SELECT VPV.CHAVE, VPV.NCHEMPRESA, VPV.NCHPACOTE_VIAGEM || ' - ' || VPV.TDESCRICAO PACOTE,\r\n"
         "       VPV.DDATA_INICIO, VPV.DDATA_FIM, VPV.NCHCLIENTE || ' - ' || VPV.TNOME_CLIENTE CLIENTE,\r\n"
         "       EN.ENDERECO, E.DDATANASCIMENTO, E.TCPF_CNPJ, E.TRG_IE, E.TNATURALIDADE, E.TNACIONALIDADE,\r\n"
         "       PE.TNUMERO_PASSAPORTE, PE.DDATA_EXPEDICAO DATA_EXPEDICAO_PASSAPORTE,\r\n"
         "       PE.DDATA_VENCIMENTO DATA_VALIDADE_PASSAPORTE, PR.TDESCRICAO PROFISSAO,\r\n"
         "       (SELECT LIST(DISTINCT COALESCE(CT.TTELEFONE, E.TTELEFONE), ', ') FROM TCONTATOS CT\r\n"
         "         WHERE CT.NCHENTIDADE = E.CHAVE) TELEFONEES,\r\n"
         "       (SELECT LIST(DISTINCT CT.TCELULAR, ', ') FROM TCONTATOS CT WHERE CT.NCHENTIDADE = E.CHAVE) "
         "CELULARES,\r\n"
         "       (SELECT LIST(DISTINCT CT.TEMAIL, ', ') FROM TCONTATOS CT WHERE CT.NCHENTIDADE = E.CHAVE) EMAILS,\r\n"
         "       (SELECT LIST(A.TDESCRICAO, ', ') FROM TACOMPANHANTES_PAC_VIAGEM A\r\n"
         "         WHERE A.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE) ACOMPANHANTES,\r\n"
         "       M.TSIMBOLO MOEDA, VPV.NVALOR_PACOTE, VPV.MDETALHES, CV.TINSCRICAO_EMBRATUR,\r\n"
         "       MC.CHAVE CHAVE_MODELO_CONTRATO, MC.MMODELO_CONTRATO\r\n"
         "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
         "  JOIN TCONFIGVIAGENS CV ON CV.NCHEMPRESA = VPV.NCHEMPRESA\r\n"
         "  JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = VPV.NCHPACOTE_VIAGEM\r\n"
         "  JOIN TMODELOS_CONTRATO MC ON MC.CHAVE = COALESCE(PV.NCHMODELO_CONTRATO_VENDA, "
         "CV.NCHMODELO_CONTRATO_VENDA)\r\n"
         "  JOIN TENTIDADES E ON E.CHAVE = VPV.NCHCLIENTE\r\n"
         "  JOIN TENDERECOS_ENTIDADES ED ON ED.NCHENTIDADE = E.CHAVE AND ED.NTIPO_ENDERECO = 1\r\n"
         "  JOIN PRC_ENDERECO(ED.NTIPO_LOGRADOURO, ED.TLOGRADOURO, ED.TNUMERO, ED.TCOMPLEMENTO, ED.NCHBAIRRO) EN ON 1 "
         "= 1\r\n"
         "  LEFT JOIN TPASSAPORTES_ENTIDADE PE ON PE.NCHENTIDADE = E.CHAVE\r\n"
         "       AND (PE.DDATA_VENCIMENTO IS NULL OR PE.DDATA_VENCIMENTO >= :AGORA)\r\n"
         "  LEFT JOIN TPROFISSOES_ENTIDADES PR ON PR.CHAVE = E.NCHPROFISSAO\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = VPV.NCHMOEDA\r\n"
         " WHERE VPV.CHAVE = :VENDA_PACOTE_VIAGEM\r\n"
         " ORDER BY ED.CHAVE DESC, PE.CHAVE DESC";
}

// The quoted names are separate from the method names as far as the compiler knows, so renaming a
// method does not rename its entry, and a new statement needs its own line here.
void RegistrarMoedas(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_Moedas>()
      .Sql("SQLListaMoedas", &TBD_Moedas::SQLListaMoedas)
      .Sql("SQLMoedaPadraoEmpresa", &TBD_Moedas::SQLMoedaPadraoEmpresa);
  using C = TBD_CotacoesMoedas;
  // The hooks are static members, so they are passed as plain function pointers. Designated
  // initializers must follow the order in which the struct declares its fields.
  registro.Registrar<C>()
      .Sql("SQLCotacaoAtual", &C::SQLCotacaoAtual)
      .Sql("SQLCotacaoMoeda", &C::SQLCotacaoMoeda)
      .Ganchos({.ConsistirInsert = &C::ConsistirInsert,
                .ConsistirUpdate = &C::ConsistirUpdate,
                .ChaveUnicaViolada = &C::ChaveUnicaViolada});
  registro.Registrar<TBD_Custos>().Sql("SQLDescricaoCusto", &TBD_Custos::SQLDescricaoCusto);
  registro.Registrar<TBD_PrevisaoCustosPacoteViagem>().Sql("SQLListaPrevisaoCustos",
                                                           &TBD_PrevisaoCustosPacoteViagem::SQLListaPrevisaoCustos);
  using M = TBD_ModelosContrato;
  registro.Registrar<M>()
      .Sql("SQLListaModelos", &M::SQLListaModelos)
      .Sql("SQLListaTiposContrato", &M::SQLListaTiposContrato)
      .Sql("SQLVariaveisEmpresa", &M::SQLVariaveisEmpresa)
      .Sql("SQLVariaveisVendaPacotesViagens", &M::SQLVariaveisVendaPacotesViagens);
}

}  // namespace kvt::fleet
