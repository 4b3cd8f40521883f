/*
 * Builds the SQL text for sales of travel packages and for the records that hang from a sale:
 * supplements, extras, refunds, commissions and companions. Nothing is executed here; a method
 * sets up the parameters of its table object and returns a statement whose named placeholders are
 * to be filled from those same parameters. Amounts in other currencies pass through the shared
 * quote helpers, which supply both a join and an expression, so the alias given to the two must
 * agree. The registration function at the end publishes the statements under text names, table
 * class by table class.
 */
#include "fleet/package_sales/vendas_pacotes.h"

#include "core/context/request_context.h"
#include "core/params/parametros_sql.h"
#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/colunas_estado.h"
#include "fleet/currencies/cotacao_sql.h"

namespace kvt::fleet {

using core::Parametros;
using core::RedefinirInteiros;

namespace {

// Narrows a base record statement to the children of one sale. The condition is added only when
// the VENDA_PACOTE parameter is present; without it the statement comes back as it was received,
// so the same method serves both uses. It takes the statement by value and edits that copy.
std::string CadastroDaVenda(core::TBaseTabelasBD& t, std::string sql) {
  RedefinirInteiros(t.ParametrosSql(), {"VENDA_PACOTE"});
  if (t.ParametrosSql().FindParam("VENDA_PACOTE")) {
    core::AdicionarCondicaoSQL(sql, "NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE");
  }
  return sql;
}

// The receivable's settlement date, empty while it is open.
std::string DataQuitacao(const std::string& conta) {
  // A missing status counts as 1, the open state, so an account with NSTATUS null also shows no
  // settlement date even if DTQUITACAO is filled. The CAST gives the NULL branch a timestamp type,
  // which the unions using this expression need for matching columns.
  return "DECODE(COALESCE(" + conta + ".NSTATUS, 1), 1, CAST(NULL AS TIMESTAMP), " + conta + ".DTQUITACAO)";
}

// The valid passport of a person at the request's moment, newest first.
constexpr const char* kPassaporteValido = "(PE.DDATA_VENCIMENTO IS NULL OR PE.DDATA_VENCIMENTO >= :AGORA)";

// The person's columns of the contract lookups, over TENTIDADES E, a
// contact C, a passport PE, a profession PR and an address text EN.
constexpr const char* kColunasPessoa =
    "E.TCPF_CNPJ, E.TRG_IE, E.TNACIONALIDADE, E.TNATURALIDADE, PR.TDESCRICAO PROFISSAO, E.DDATANASCIMENTO,\r\n"
    "       DECODE(E.NSEXO, 0, 'M', 'F') SEXO, COALESCE(E.TTELEFONE, C.TTELEFONE) TELEFONE_RESIDENCIAL,\r\n"
    "       C.TCELULAR, C.TEMAIL, C.TTELEFONE_COMERCIAL, PE.TNUMERO_PASSAPORTE, PE.DDATA_VENCIMENTO "
    "VENCIMENTO_PASSAPORTE,\r\n"
    "       EN.ENDERECO, EC.TDESCRICAO ESTADO_CIVIL";

// Joins that feed kColunasPessoa; the caller must already have TENTIDADES under the alias E and
// must set the AGORA parameter used by the passport test. The argument is pasted into the ON
// clause of the contacts, so it is either empty or starts with " AND". Everything is a LEFT JOIN,
// so a person without contact, passport or address is kept, while one with two contacts and two
// valid passports gives four rows. The address procedure takes its input from ED, hence the ON 1 =
// 1.
std::string JuncoesPessoa(const std::string& contato) {
  return "  LEFT JOIN TPROFISSOES_ENTIDADES PR ON PR.CHAVE = E.NCHPROFISSAO\r\n"
         "  LEFT JOIN TCONTATOS C ON C.NCHENTIDADE = E.CHAVE" +
         contato +
         "\r\n"
         "  LEFT JOIN TPASSAPORTES_ENTIDADE PE ON PE.NCHENTIDADE = E.CHAVE AND " +
         kPassaporteValido +
         "\r\n"
         "  LEFT JOIN TENDERECOS_ENTIDADES ED ON ED.NCHENTIDADE = E.CHAVE AND COALESCE(ED.NTIPO_ENDERECO, 1) = 1\r\n"
         "  LEFT JOIN PRC_ENDERECO(ED.NTIPO_LOGRADOURO, ED.TLOGRADOURO, ED.TNUMERO, ED.TCOMPLEMENTO, ED.NCHBAIRRO) "
         "EN ON 1 = 1\r\n"
         "  LEFT JOIN TTABELAS_FIXAS EC ON EC.TTABELA = 'TEstadoCivil' AND EC.IINDICE_ITEM = E.NESTADO_CIVIL\r\n";
}

}  // namespace

// ---- the sale ----

std::string TBD_VendasPacotesViagens::SQLPesquisa() {
  // Lists a sale once under its buyer and once under each companion, so that a search for either
  // person finds it. The column names come from the first SELECT, where the companion's key and
  // name take the places of NCHCLIENTE and TNOME_CLIENTE. The filter is applied outside the union
  // and can therefore only refer to the columns that X exposes. UNION also drops rows that are
  // identical in every column.
  return "SELECT X.* FROM (\r\n"
         "  SELECT VPV.CHAVE, VPV.NCHPACOTE_VIAGEM || ' - ' || VPV.TDESCRICAO TDESCRICAO, VPV.NCHCLIENTE, "
         "VPV.TNOME_CLIENTE,\r\n"
         "         VPV.DDATA_VENDA, M.TSIMBOLO MOEDA, VPV.NVALOR_PACOTE\r\n"
         "    FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
         "    LEFT JOIN TMOEDAS M ON M.CHAVE = VPV.NCHMOEDA\r\n"
         "  UNION\r\n"
         "  SELECT VPV.CHAVE, VPV.NCHPACOTE_VIAGEM || ' - ' || VPV.TDESCRICAO, A.NCHACOMPANHANTE, A.TDESCRICAO,\r\n"
         "         VPV.DDATA_VENDA, M.TSIMBOLO, VPV.NVALOR_PACOTE\r\n"
         "    FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
         "    JOIN TACOMPANHANTES_PAC_VIAGEM A ON A.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
         "    LEFT JOIN TMOEDAS M ON M.CHAVE = VPV.NCHMOEDA) X\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_VendasPacotesViagens::SQLClienteVenda() {
  // The integer setup comes before the text is returned, because the statement refers to the
  // parameter by name.
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  return "SELECT NCHCLIENTE FROM TVENDAS_PACOTES_VIAGENS WHERE CHAVE = :VENDA_PACOTE";
}

// The sale's balance statement: its receivables of the package, of its
// supplements and of its extras, its refunds and the transfers from and to
// other sales, each group with the running balance of what is still owed in
// the group's currency. The parameter PACOTE_VIAGEM carries the sale.
std::string TBD_VendasPacotesViagens::SQLFinanceiroCliente() {
  // Despite its name, PACOTE_VIAGEM is compared with VPV.CHAVE in every branch below, so passing
  // the key of a package would select the wrong sale.
  RedefinirInteiros(ParametrosSql(), {"PACOTE_VIAGEM"});
  const std::string cotacao = CotacaoDaConta("CR", "CM");
  // Builds one receivables branch of the union. All arguments are pasted as SQL fragments, not
  // bound as values, which is why a literal arrives with its own quotes ('Pacote') and a column
  // without (EV.TDESCRICAO). The tabela fragment must introduce the alias CR.
  auto receber = [&](const std::string& grupo, const std::string& descricao, const std::string& tabela,
                     const std::string& moeda, const std::string& dataCotacao, const std::string& competencia,
                     const std::string& valorBase) {
    // Amounts settled are divided by the quote to express them in the group's currency: 500 paid
    // at a quote of 5 takes 100 off the balance, and a discount of 50 takes off another 10. NVALOR
    // and NVALORPAGO stay as they are in the account. This branch fixes the names, order and types
    // of the 16 columns that the other branches must follow.
    return "SELECT CR.CHAVE, " + grupo + " GRUPO, CR.NTIPODOCORIGEM, CAST(" + descricao +
           " AS VARCHAR(256)) TDESCRICAO, CR.NVALORTOTAL NVALOR,\r\n"
           "       " +
           cotacao + " COTACAO, COALESCE(CR.NVALORPAGO, 0) / " + cotacao + " VALOR_ABATIDO_PACOTE,\r\n       " +
           competencia + " DTCOMPETENCIA, " + competencia + " DT_SORT, M.TSIMBOLO MOEDA, " + DataQuitacao("CR") +
           " DTQUITACAO,\r\n"
           "       CR.NVALORPAGO, COALESCE(CR.NDESCONTO, 0) NVALOR_DESCONTO, COALESCE(CR.NDESCONTO, 0) / " +
           cotacao +
           " NVALOR_DESCONTO_PACOTE,\r\n"
           "       VPV.LVENDA_CANCELADA, " +
           valorBase +
           " VALOR_BASE\r\n"
           "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n" +
           tabela + "  LEFT JOIN TMOEDAS M ON M.CHAVE = " + moeda + "\r\n  " +
           JuntarCotacao("CM", moeda, "VPV.NCHEMPRESA", dataCotacao) + " WHERE VPV.CHAVE = :PACOTE_VIAGEM\r\n";
  };
  // Group 1 is the package itself, with the sale's price as its base. Refunds and transfers join
  // the same group, so they have to carry this same base value.
  const std::string pacote =
      receber("1", "'Pacote'", "  JOIN TCONTASRECEBER CR ON CR.NTIPODOCORIGEM = 22 AND CR.NDOCORIGEM = VPV.CHAVE\r\n",
              "VPV.NCHMOEDA", "CR.DTCOMPETENCIA", "CR.DTCOMPETENCIA", "VPV.NVALOR_PACOTE");
  // Each supplement or extra counts once in the base, however many
  // receivables it has.
  const std::string suplementos = receber(
      "2", "'Suplemento'",
      "  JOIN TITENS_VENDA_PACOTE_VIAGEM I ON I.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
      "  JOIN TCONTASRECEBER CR ON CR.NTIPODOCORIGEM = 23 AND CR.NDOCORIGEM = I.CHAVE\r\n",
      "I.NCHMOEDA", "CR.DTCOMPETENCIA", "CR.DTCOMPETENCIA",
      "(SELECT SUM(I2.NVALOR) FROM TITENS_VENDA_PACOTE_VIAGEM I2 WHERE I2.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
      "          AND EXISTS (SELECT 1 FROM TCONTASRECEBER C2 WHERE C2.NTIPODOCORIGEM = 23 AND C2.NDOCORIGEM = "
      "I2.CHAVE))");
  // All receivables of an extra share the quote date of the extra, for conversion as well as for
  // sorting, where the other two groups use each receivable's competence date. Extras without a
  // receivable are left out of the base: values of 100 with two receivables, 50 with one and 30
  // with none give 150.
  const std::string extras = receber(
      "3", "EV.TDESCRICAO",
      "  JOIN TEXTRA_VENDA_PACOTE_VIAGEM EV ON EV.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
      "  JOIN TCONTASRECEBER CR ON CR.NTIPODOCORIGEM = 24 AND CR.NDOCORIGEM = EV.CHAVE\r\n",
      "EV.NCHMOEDA", "EV.DDATA_COTACAO", "EV.DDATA_COTACAO",
      "(SELECT SUM(E2.NVALOR) FROM TEXTRA_VENDA_PACOTE_VIAGEM E2 WHERE E2.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
      "          AND EXISTS (SELECT 1 FROM TCONTASRECEBER C2 WHERE C2.NTIPODOCORIGEM = 24 AND C2.NDOCORIGEM = "
      "E2.CHAVE))");
  // The refund branch reads accounts payable, so the quote expression is built again for the alias
  // CP.
  const std::string cotacaoCP = CotacaoDaConta("CP", "CM");
  // Divisor for the refunded amount. A quote of 0 on the account is turned into NULL so that
  // COALESCE moves on instead of dividing by zero: with 0 on the account and 5 in CV the divisor
  // is 5, and with neither available it is 1.
  const std::string abatidoCP = "COALESCE(DECODE(CP.NVALOR_COTACAO, 0, NULL, CP.NVALOR_COTACAO), CV.NVALOR, 1)";
  // Refunds enter group 1 with their signs reversed, so paying one raises what is owed: with a
  // base of 1000 and 400 received the balance is 600, and a refund of 100 in the same currency
  // brings it to 700. The columns have no aliases here and are matched to the first branch by
  // position alone.
  const std::string reembolsos =
      "SELECT CP.CHAVE, 1, CP.NTIPODOCORIGEM, CAST(RB.TDESCRICAO AS VARCHAR(256)), -CP.NVALORTOTAL,\r\n"
      "       " +
      cotacaoCP + ", -COALESCE(CP.NVALORPAGO, 0) / " + abatidoCP +
      ",\r\n"
      "       RB.DDATA_COTACAO, RB.DDATA_COTACAO, M.TSIMBOLO, " +
      DataQuitacao("CP") +
      ",\r\n"
      "       -CP.NVALORPAGO, -COALESCE(CP.NDESCONTO, 0), -COALESCE(CP.NDESCONTO, 0) / " +
      cotacaoCP +
      ",\r\n"
      "       VPV.LVENDA_CANCELADA, VPV.NVALOR_PACOTE\r\n"
      "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
      "  JOIN TREEMBOLSO_VENDA_PACOTE_VIAGEM RB ON RB.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
      "  JOIN TCONTASPAGAR CP ON CP.NTIPODOCORIGEM = 27 AND CP.NDOCORIGEM = RB.CHAVE\r\n"
      "  LEFT JOIN TMOEDAS M ON M.CHAVE = RB.NCHMOEDA\r\n  " +
      JuntarCotacao("CM", "RB.NCHMOEDA", "VPV.NCHEMPRESA", "RB.DDATA_COTACAO") + "  " +
      JuntarCotacaoEntre("CV", "VPV.NCHMOEDA", "RB.NCHMOEDA", "RB.DDATA_COTACAO") +
      " WHERE VPV.CHAVE = :PACOTE_VIAGEM\r\n";
  // A transfer's amount is its value converted from the origin currency;
  // the destination currency's quote turns it into the sale's currency.
  auto transferencia = [&](bool entrada) {
    // Seen from this sale, an incoming transfer acts like a payment and lowers the balance, while
    // an outgoing one is negated and raises it.
    const std::string sinal = entrada ? "" : "-";
    // For example, 200 at an origin quote of 6 becomes 1200; divided by a destination quote of 5,
    // it takes 240 off the balance.
    const std::string valor = "(TS.NVALOR * " + FatorCotacao("CO") + ")";
    // The literal opened after CAST is closed inside the chosen text, which then appends the key
    // of the other sale. A transfer has no account behind it, so 34 is written as its origin type,
    // its own moment stands in for the settlement date, and the discounts are typed zeros to match
    // the other branches.
    return "SELECT TS.CHAVE, 1, 34, CAST('" +
           std::string(entrada ? "Valor transferido da venda ' || TS.NCHVENDA_PACOTE_VIAGEM_ORIGEM"
                               : "Valor transferido para a venda ' || TS.NCHVENDA_PACOTE_VIAGEM_DESTINO") +
           " AS VARCHAR(256)),\r\n"
           "       " +
           sinal + valor + ", " + FatorCotacao("CD") + ", " + sinal + valor + " / " + FatorCotacao("CD") +
           ",\r\n"
           "       TS.DDATA_COTACAO, TS.DDATA_HORA_TRANSFERENCIA, M.TSIMBOLO, TS.DDATA_HORA_TRANSFERENCIA,\r\n"
           "       " +
           sinal + valor +
           ", CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION), VPV.LVENDA_CANCELADA, VPV.NVALOR_PACOTE\r\n"
           "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
           "  JOIN TTRANSF_SALDO_VENDA_PACOTE TS ON TS." +
           std::string(entrada ? "NCHVENDA_PACOTE_VIAGEM_DESTINO" : "NCHVENDA_PACOTE_VIAGEM_ORIGEM") +
           " = VPV.CHAVE\r\n"
           "  LEFT JOIN TMOEDAS M ON M.CHAVE = TS.NCHMOEDA_DESTINO\r\n  " +
           JuntarCotacao("CO", "TS.NCHMOEDA_ORIGEM", "VPV.NCHEMPRESA", "TS.DDATA_COTACAO") + "  " +
           JuntarCotacao("CD", "TS.NCHMOEDA_DESTINO", "VPV.NCHEMPRESA", "TS.DDATA_COTACAO") +
           " WHERE VPV.CHAVE = :PACOTE_VIAGEM\r\n";
  };
  // Each row subtracts from its own VALOR_BASE the sum of its group up to that row, so the base
  // has to be equal on all rows of a group or the balance would jump. The window and the final
  // ORDER BY use the same keys; if they differed, the balances would not read as a running series.
  // CHAVE orders rows whose dates are equal.
  return "SELECT X.*, X.VALOR_BASE - SUM(X.VALOR_ABATIDO_PACOTE + X.NVALOR_DESCONTO_PACOTE)\r\n"
         "         OVER (PARTITION BY X.GRUPO ORDER BY X.DT_SORT, X.DTQUITACAO, X.CHAVE) SALDO\r\n"
         "  FROM (\r\n" +
         pacote + "UNION ALL\r\n" + suplementos + "UNION ALL\r\n" + extras + "UNION ALL\r\n" + reembolsos +
         "UNION ALL\r\n" + transferencia(true) + "UNION ALL\r\n" + transferencia(false) +
         ") X\r\n"
         " ORDER BY X.DT_SORT, X.DTQUITACAO, X.CHAVE";
}

// The buyer's data for the contract: one row whatever the number of
// contacts, passports and addresses (the newest valid passport first).
std::string TBD_VendasPacotesViagens::SQLDadosClientes() {
  Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"VENDA_PACOTE"});
  // The joins from JuncoesPessoa compare passport expiry with :AGORA, so this value has to be set
  // even though the name does not appear in the text below.
  p.ParamByName("AGORA").SetDateTime(Contexto().Agora());
  // The numbering picks the passport with the highest key, not the one with the latest expiry,
  // then the lowest contact and address keys. A cancelled sale yields no row at all; a null
  // cancellation flag counts as not cancelled.
  return "SELECT Y.* FROM (\r\n"
         "SELECT VPV.CHAVE, VPV.DDATA_VENDA, VPV.TDESCRICAO, VPV.NCHCLIENTE, M.TSIMBOLO MOEDA, VPV.NVALOR_PACOTE,\r\n"
         "       VPV.TNOME_CLIENTE, VPV.MDETALHES, " +
         std::string(kColunasPessoa) +
         ",\r\n"
         "       ROW_NUMBER() OVER (ORDER BY PE.CHAVE DESC, C.CHAVE, ED.CHAVE) LINHA\r\n"
         "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
         "  JOIN TENTIDADES E ON E.CHAVE = VPV.NCHCLIENTE\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = VPV.NCHMOEDA\r\n" +
         JuncoesPessoa("") +
         " WHERE VPV.CHAVE = :VENDA_PACOTE AND COALESCE(VPV.LVENDA_CANCELADA, 0) = 0) Y\r\n"
         " WHERE Y.LINHA = 1";
}

// Returns the companions' data for the contract, sorted by name and then by highest passport key.
// Only the contact is reduced to one, the lowest key, through the extra join condition; a
// companion with two valid passports therefore appears on two rows, unlike the buyer's statement,
// which keeps one. Companions of a cancelled sale are not returned.
std::string TBD_VendasPacotesViagens::SQLDadosAcompanhantes() {
  Parametros& p = ParametrosSql();
  RedefinirInteiros(p, {"VENDA_PACOTE"});
  p.ParamByName("AGORA").SetDateTime(Contexto().Agora());
  return "SELECT VPV.CHAVE, VPV.DDATA_VENDA, VPV.TDESCRICAO, A.NCHACOMPANHANTE, A.TDESCRICAO NOME_ACOMPANHANTE,\r\n"
         "       " +
         std::string(kColunasPessoa) +
         "\r\n"
         "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
         "  JOIN TACOMPANHANTES_PAC_VIAGEM A ON A.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
         "  JOIN TENTIDADES E ON E.CHAVE = A.NCHACOMPANHANTE\r\n" +
         JuncoesPessoa(" AND C.CHAVE = (SELECT MIN(C2.CHAVE) FROM TCONTATOS C2 WHERE C2.NCHENTIDADE = E.CHAVE)") +
         " WHERE VPV.CHAVE = :VENDA_PACOTE AND COALESCE(VPV.LVENDA_CANCELADA, 0) = 0\r\n"
         " ORDER BY A.TDESCRICAO, PE.CHAVE DESC";
}

// Collects the names and addresses of everyone travelling on one package, across all its sales
// that are not cancelled. Here PACOTE_VIAGEM really is the key of the package, whereas
// SQLFinanceiroCliente uses the same parameter name for a sale.
std::string TBD_VendasPacotesViagens::SQLEnderecosClientesPacote() {
  RedefinirInteiros(ParametrosSql(), {"PACOTE_VIAGEM"});
  // Both halves share this text and differ only in the person's columns. The juncao fragment must
  // bring in whatever alias those columns use. An address without a type counts as type 1, and a
  // person with no such address is still listed, with an empty ENDERECO.
  auto pessoas = [](const char* chave, const char* nome, const char* juncao) {
    return std::string("SELECT DISTINCT ") + chave + ", " + nome +
           ", EN.ENDERECO\r\n"
           "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n" +
           juncao + "  LEFT JOIN TENDERECOS_ENTIDADES ED ON ED.NCHENTIDADE = " + chave +
           " AND COALESCE(ED.NTIPO_ENDERECO, 1) = 1\r\n"
           "  LEFT JOIN PRC_ENDERECO_CEP(ED.NTIPO_LOGRADOURO, ED.TLOGRADOURO, ED.TNUMERO, ED.TCOMPLEMENTO, "
           "ED.NCHBAIRRO, ED.TCEP) EN ON 1 = 1\r\n"
           " WHERE VPV.NCHPACOTE_VIAGEM = :PACOTE_VIAGEM AND COALESCE(VPV.LVENDA_CANCELADA, 0) = 0\r\n";
  };
  // UNION merges a person who is buyer in one sale and companion in another when key, name and
  // address agree. ORDER BY 2 sorts by the name, since a union is ordered by column position here.
  return pessoas("VPV.NCHCLIENTE", "VPV.TNOME_CLIENTE", "") + "UNION\r\n" +
         pessoas("A.NCHACOMPANHANTE", "A.TDESCRICAO",
                 "  JOIN TACOMPANHANTES_PAC_VIAGEM A ON A.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n") +
         "ORDER BY 2";
}

// The passenger list: buyers and companions of the sales that start in the
// period and are not cancelled.
std::string TBD_VendasPacotesViagens::SQLRelatorioPessoasVendasPacotesViagens() {
  Parametros& p = ParametrosSql();
  // The first four are optional filters that end up as placeholders; ORDERNAR is different, as it
  // only selects a sort column further down.
  RedefinirInteiros(p, {"DIRETOR_ESPIRITUAL", "PACOTE", "CLIENTE", "CIDADE", "ORDERNAR"});
  // Gathers one contact column into a comma list inside a subquery, so a person with three phone
  // numbers still takes one row. The pessoa argument is a column expression of the outer query.
  auto contatos = [](const char* pessoa, const char* coluna) {
    return std::string("(SELECT LIST(DISTINCT CT.") + coluna +
           ", ', ') FROM TCONTATOS CT WHERE CT.NCHENTIDADE = " + pessoa + ")";
  };
  // Gives the person's cities as city/state pairs, each pair once, from addresses of type 1 or
  // without a type.
  auto cidades = [](const char* pessoa) {
    return std::string(
               "(SELECT LIST(DISTINCT CI.TDESCRICAO || '/' || UF.TSIGLA, ', ') FROM TENDERECOS_ENTIDADES ED2\r\n"
               "          JOIN TCIDADES CI ON CI.CHAVE = ED2.NCHCIDADE JOIN TESTADOS UF ON UF.CHAVE = CI.NCHESTADO\r\n"
               "         WHERE ED2.NCHENTIDADE = ") +
           pessoa + " AND COALESCE(ED2.NTIPO_ENDERECO, 1) = 1)";
  };
  // Adds a condition for each filter parameter that is present; presence alone switches it on, so
  // a caller who wants no filter must leave the parameter out. CLIENTE and CIDADE apply to the
  // person of the branch being built, so one client can be found both as buyer and as companion.
  auto filtros = [&](const char* pessoa, bool acompanhante) {
    std::string f;
    if (p.FindParam("DIRETOR_ESPIRITUAL")) {
      // Keeps all travellers of a package as soon as one sale of that package is flagged as
      // director and has the given buyer; it does not restrict the list to the director's own
      // sale.
      f += "   AND EXISTS (SELECT 1 FROM TVENDAS_PACOTES_VIAGENS D WHERE D.NCHPACOTE_VIAGEM = VPV.NCHPACOTE_VIAGEM\r\n"
           "               AND COALESCE(D.LDIRETOR_ESPIRITUAL, 0) = 1 AND D.NCHCLIENTE = :DIRETOR_ESPIRITUAL)\r\n";
    }
    if (p.FindParam("PACOTE")) f += "   AND VPV.NCHPACOTE_VIAGEM = :PACOTE\r\n";
    if (p.FindParam("CLIENTE")) {
      f += acompanhante ? "   AND APV.NCHACOMPANHANTE = :CLIENTE\r\n" : "   AND VPV.NCHCLIENTE = :CLIENTE\r\n";
    }
    if (p.FindParam("CIDADE")) {
      f += std::string(
               "   AND EXISTS (SELECT 1 FROM TENDERECOS_ENTIDADES ED3 JOIN TCIDADES C ON C.CHAVE = "
               "ED3.NCHCIDADE\r\n"
               "               WHERE ED3.NCHENTIDADE = ") +
           pessoa + " AND C.CHAVE = :CIDADE)\r\n";
    }
    return f;
  };
  // Both ends count as travel days: from the 10th to the 15th gives 5 + 1 = 6.
  const std::string comum =
      "SELECT VPV.CHAVE, VPV.DDATA_INICIO, VPV.DDATA_FIM, (VPV.DDATA_FIM - VPV.DDATA_INICIO) + 1 QTD_DIAS_VIAGEM,\r\n"
      "       VPV.NCHPACOTE_VIAGEM, VPV.TDESCRICAO NOME_PACOTE, ";
  // Lists the buyers of all sales of the same package that carry the director flag, so every
  // traveller of the package shows the same text.
  const std::string diretor =
      "(SELECT LIST(D.TNOME_CLIENTE, ', ') FROM TVENDAS_PACOTES_VIAGENS D WHERE D.NCHPACOTE_VIAGEM = "
      "VPV.NCHPACOTE_VIAGEM\r\n"
      "          AND COALESCE(D.LDIRETOR_ESPIRITUAL, 0) = 1) DIRETOR_ESPIRITUAL";
  // The upper limit is the day after DATA_FIM, exclusive, so a start at any hour of the last day
  // is still included. Both dates are required, as no branch is built without them.
  const std::string periodo =
      " WHERE VPV.DDATA_INICIO >= :DATA_INICIO AND VPV.DDATA_INICIO < :DATA_FIM + 1\r\n"
      "   AND COALESCE(VPV.LVENDA_CANCELADA, 0) = 0\r\n";
  // The companion half must keep the column order of the buyer half, both for the union and for
  // the sort positions below. Its companions column shows the rest of the party: with buyer Carlo
  // and companions Ana and Bia, Ana's row reads "Bia, Carlo". When Ana is the only companion the
  // inner list is NULL, which makes the appended comma NULL too, and COALESCE leaves just "Carlo".
  std::string sql =
      comum + "VPV.NCHCLIENTE, VPV.TNOME_CLIENTE,\r\n       " + diretor +
      ",\r\n"
      "       (SELECT LIST(A.TDESCRICAO, ', ') FROM TACOMPANHANTES_PAC_VIAGEM A WHERE A.NCHVENDA_PACOTE_VIAGEM = "
      "VPV.CHAVE) ACOMPANHANTES,\r\n       " +
      contatos("VPV.NCHCLIENTE", "TTELEFONE") + " TELEFONE, " + contatos("VPV.NCHCLIENTE", "TCELULAR") +
      " CELULAR,\r\n       " + contatos("VPV.NCHCLIENTE", "TEMAIL") + " EMAIL, " + cidades("VPV.NCHCLIENTE") +
      " CIDADE,\r\n"
      "       VPV.DDATA_VENDA, PR.TDESCRICAO PROFISSAO\r\n"
      "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
      "  LEFT JOIN TENTIDADES E ON E.CHAVE = VPV.NCHCLIENTE\r\n"
      "  LEFT JOIN TPROFISSOES_ENTIDADES PR ON PR.CHAVE = E.NCHPROFISSAO\r\n" +
      periodo + filtros("VPV.NCHCLIENTE", false) + "UNION\r\n" + comum +
      "APV.NCHACOMPANHANTE, APV.TDESCRICAO,\r\n       " + diretor +
      ",\r\n"
      "       COALESCE((SELECT LIST(A.TDESCRICAO, ', ') FROM TACOMPANHANTES_PAC_VIAGEM A\r\n"
      "                  WHERE A.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE AND A.CHAVE <> APV.CHAVE) || ', ', '') || "
      "VPV.TNOME_CLIENTE,\r\n       " +
      contatos("APV.NCHACOMPANHANTE", "TTELEFONE") + ", " + contatos("APV.NCHACOMPANHANTE", "TCELULAR") +
      ",\r\n       " + contatos("APV.NCHACOMPANHANTE", "TEMAIL") + ", " + cidades("APV.NCHACOMPANHANTE") +
      ",\r\n"
      "       VPV.DDATA_VENDA, PR.TDESCRICAO\r\n"
      "  FROM TVENDAS_PACOTES_VIAGENS VPV\r\n"
      "  JOIN TACOMPANHANTES_PAC_VIAGEM APV ON APV.NCHVENDA_PACOTE_VIAGEM = VPV.CHAVE\r\n"
      "  LEFT JOIN TENTIDADES E ON E.CHAVE = APV.NCHACOMPANHANTE\r\n"
      "  LEFT JOIN TPROFISSOES_ENTIDADES PR ON PR.CHAVE = E.NCHPROFISSAO\r\n" +
      periodo + filtros("APV.NCHACOMPANHANTE", true);
  // Maps the caller's sort index to a column position in the union: 0 gives the start date (2), 2
  // the person's name (8), 4 the e-mail (13) and 8 the sale date (15). Adding or moving a column
  // in the SELECT lists means updating these numbers.
  static constexpr int kColunasOrdem[] = {2, 6, 8, 9, 13, 11, 12, 14, 15};
  if (const core::Parametro* ordem = p.FindParam("ORDERNAR"); ordem && !ordem->IsNull()) {
    const auto indice = ordem->value.AsInteger();
    // An index outside the table adds no ORDER BY, so 9 or -1 leaves the order to the database.
    // Only a number from the table reaches the SQL text.
    if (indice >= 0 && indice < static_cast<int>(std::size(kColunasOrdem))) {
      sql += "ORDER BY " + std::to_string(kColunasOrdem[indice]);
    }
    // The statement has no :ORDERNAR placeholder; the value has done its work by now and is
    // cleared, also when the index was out of range.
    p.ParamByName("ORDERNAR").Clear();
  }
  return sql;
}

// ---- supplements ----

std::string TBD_ItensVendasPacotesViagens::SQLCadastro() {
  // The qualified name is needed: an unqualified call would run this method again without end.
  return CadastroDaVenda(*this, TBaseTabelasBD::SQLCadastro());
}

// One row per supplement and receivable; the quote of a supplement without
// receivable is taken at the package's end of validity, of one with several
// at the earliest competence date.
std::string TBD_ItensVendasPacotesViagens::SQLItensVendaPacote() {
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  const std::string cotacao = CotacaoDaConta("CR", "CM");
  // VALOR_ATUAL multiplies by the quote, so 100 at a quote of 5 shows 500. Only items flagged as
  // supplements are listed, and a null flag counts as not flagged. The date for the quote join
  // comes from a subquery with MIN, which keeps it the same on all rows of a supplement with
  // several receivables.
  return "SELECT PVI.CHAVE, PVI.TDESCRICAO, PVI.NCHMOEDA, M.TSIMBOLO MOEDA, PVI.NVALOR, " + cotacao +
         " COTACAO,\r\n"
         "       PVI.NVALOR * " +
         cotacao +
         " VALOR_ATUAL, PVI.MDETALHES, PVI.LLANCADO,\r\n"
         "       DECODE(COALESCE(PVI.LLANCADO, 0), 1, 'Sim', 'Não') LANCADO\r\n"
         "  FROM TITENS_VENDA_PACOTE_VIAGEM PVI\r\n"
         "  JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = PVI.NCHVENDA_PACOTE_VIAGEM\r\n"
         "  LEFT JOIN TPACOTES_VIAGENS PV ON PV.CHAVE = VPV.NCHPACOTE_VIAGEM\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = PVI.NCHMOEDA\r\n"
         "  LEFT JOIN TCONTASRECEBER CR ON CR.NTIPODOCORIGEM = 23 AND CR.NDOCORIGEM = PVI.CHAVE\r\n  " +
         JuntarCotacao("CM", "PVI.NCHMOEDA", "VPV.NCHEMPRESA",
                       "COALESCE((SELECT MIN(C2.DTCOMPETENCIA) FROM TCONTASRECEBER C2 WHERE C2.NTIPODOCORIGEM = 23 "
                       "AND C2.NDOCORIGEM = PVI.CHAVE), PV.DDATA_FIM_VIGENCIA)") +
         " WHERE PVI.NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE AND COALESCE(PVI.LSUPLEMENTO, 0) = 1\r\n"
         " ORDER BY PVI.TDESCRICAO";
}

// Leads from a supplement back to the sale that owns it; extras and refunds have a method of the
// same name for the same purpose.
std::string TBD_ItensVendasPacotesViagens::SQLVendaPacoteViagemOrigem() {
  RedefinirInteiros(ParametrosSql(), {"ITEM_VENDA_PACOTE"});
  return "SELECT NCHVENDA_PACOTE_VIAGEM FROM TITENS_VENDA_PACOTE_VIAGEM WHERE CHAVE = :ITEM_VENDA_PACOTE";
}

std::string TBD_ItensVendasPacotesViagens::SQLPesquisa() {
  // The alias is set before the filter is built and has to match the one in the FROM clause.
  DefinirAliasTabela("IPV");
  return "SELECT IPV.CHAVE, IPV.TDESCRICAO FROM TITENS_VENDA_PACOTE_VIAGEM IPV\r\n" + MontarFiltroPesquisa().ComWhere();
}

// ---- extras ----

std::string TBD_ExtrasVendaPacoteViagem::SQLCadastro() { return CadastroDaVenda(*this, TBaseTabelasBD::SQLCadastro()); }

// Lists the extras of a sale in order of quote date, with the value converted by the quote. The
// LEFT JOIN keeps an extra that has no receivable yet and repeats one that has several.
std::string TBD_ExtrasVendaPacoteViagem::SQLExtrasVendaPacoteViagem() {
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  const std::string cotacao = CotacaoDaConta("CR", "CM");
  return "SELECT EV.CHAVE, EV.TDESCRICAO, M.TSIMBOLO MOEDA, EV.NVALOR, " + cotacao + " COTACAO, EV.NVALOR * " +
         cotacao +
         " VALOR_ATUAL,\r\n"
         "       EV.DDATA_COTACAO, EV.LLANCADO, DECODE(COALESCE(EV.LLANCADO, 0), 1, 'Sim', 'Não') LANCADO\r\n"
         "  FROM TEXTRA_VENDA_PACOTE_VIAGEM EV\r\n"
         "  JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = EV.NCHVENDA_PACOTE_VIAGEM\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = EV.NCHMOEDA\r\n"
         "  LEFT JOIN TCONTASRECEBER CR ON CR.NTIPODOCORIGEM = 24 AND CR.NDOCORIGEM = EV.CHAVE\r\n  " +
         JuntarCotacao("CM", "EV.NCHMOEDA", "VPV.NCHEMPRESA", "EV.DDATA_COTACAO") +
         " WHERE EV.NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE\r\n"
         " ORDER BY EV.DDATA_COTACAO";
}

std::string TBD_ExtrasVendaPacoteViagem::SQLVendaPacoteViagemOrigem() {
  RedefinirInteiros(ParametrosSql(), {"EXTRA_VENDA_PACOTE"});
  return "SELECT NCHVENDA_PACOTE_VIAGEM FROM TEXTRA_VENDA_PACOTE_VIAGEM WHERE CHAVE = :EXTRA_VENDA_PACOTE";
}

std::string TBD_ExtrasVendaPacoteViagem::SQLPesquisa() {
  DefinirAliasTabela("EV");
  // The filter is built once the alias is set, then appended with ComAnd because the statement
  // already has a WHERE for the sale. VENDA_PACOTE is therefore required here, while SQLCadastro
  // treats it as optional.
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  return "SELECT EV.CHAVE, EV.TDESCRICAO, M.TSIMBOLO MOEDA, EV.NVALOR, EV.DDATA_COTACAO\r\n"
         "  FROM TEXTRA_VENDA_PACOTE_VIAGEM EV\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = EV.NCHMOEDA\r\n"
         " WHERE EV.NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE\r\n" +
         pesquisa.ComAnd() + core::MontarOrdenacaoSQL("EV.DDATA_COTACAO", false);
}

// ---- refunds ----

std::string TBD_ReembolsoVendaPacoteViagem::SQLCadastro() {
  return CadastroDaVenda(*this, TBaseTabelasBD::SQLCadastro());
}

// Mirrors the list of extras, but a refund is money going out, so its account is looked up among
// the payables, under origin type 27.
std::string TBD_ReembolsoVendaPacoteViagem::SQLListaReembolso() {
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  const std::string cotacao = CotacaoDaConta("CP", "CM");
  return "SELECT RP.CHAVE, RP.TDESCRICAO, M.TSIMBOLO MOEDA, RP.NVALOR, " + cotacao + " COTACAO, RP.NVALOR * " +
         cotacao +
         " VALOR_ATUAL,\r\n"
         "       RP.DDATA_COTACAO, RP.LLANCADO, DECODE(COALESCE(RP.LLANCADO, 0), 1, 'Sim', 'Não') LANCADO\r\n"
         "  FROM TREEMBOLSO_VENDA_PACOTE_VIAGEM RP\r\n"
         "  JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = RP.NCHVENDA_PACOTE_VIAGEM\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = RP.NCHMOEDA\r\n"
         "  LEFT JOIN TCONTASPAGAR CP ON CP.NTIPODOCORIGEM = 27 AND CP.NDOCORIGEM = RP.CHAVE\r\n  " +
         JuntarCotacao("CM", "RP.NCHMOEDA", "VPV.NCHEMPRESA", "RP.DDATA_COTACAO") +
         " WHERE RP.NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE\r\n"
         " ORDER BY RP.DDATA_COTACAO";
}

// Converts one refund using only the quote for its own currency and date. It does not read the
// payable, so the result can differ from VALOR_ATUAL in SQLListaReembolso, whose quote expression
// also receives the account.
std::string TBD_ReembolsoVendaPacoteViagem::SQLValorAtualReembolso() {
  RedefinirInteiros(ParametrosSql(), {"REEMBOLSO"});
  return "SELECT RP.NVALOR * " + FatorCotacao("C") +
         " VALOR_ATUAL\r\n"
         "  FROM TREEMBOLSO_VENDA_PACOTE_VIAGEM RP\r\n"
         "  JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = RP.NCHVENDA_PACOTE_VIAGEM\r\n  " +
         JuntarCotacao("C", "RP.NCHMOEDA", "VPV.NCHEMPRESA", "RP.DDATA_COTACAO") + " WHERE RP.CHAVE = :REEMBOLSO";
}

std::string TBD_ReembolsoVendaPacoteViagem::SQLVendaPacoteViagemOrigem() {
  RedefinirInteiros(ParametrosSql(), {"REEMBOLSO"});
  return "SELECT NCHVENDA_PACOTE_VIAGEM FROM TREEMBOLSO_VENDA_PACOTE_VIAGEM WHERE CHAVE = :REEMBOLSO";
}

// The refund has no person of its own: its person is the sale's buyer.
std::string TBD_ReembolsoVendaPacoteViagem::SQLPesquisa() {
  DefinirAliasTabela("RP");
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  // The sale is joined only to supply the buyer's key. As in the search for extras, the WHERE is
  // already taken by the sale, so further conditions come in through ComAnd.
  return "SELECT RP.CHAVE, RP.TDESCRICAO, VPV.NCHCLIENTE CHAVE_ENTIDADE, RP.TDESCRICAO ENTIDADE, M.TSIMBOLO MOEDA,\r\n"
         "       RP.NVALOR, RP.DDATA_COTACAO\r\n"
         "  FROM TREEMBOLSO_VENDA_PACOTE_VIAGEM RP\r\n"
         "  JOIN TVENDAS_PACOTES_VIAGENS VPV ON VPV.CHAVE = RP.NCHVENDA_PACOTE_VIAGEM\r\n"
         "  LEFT JOIN TMOEDAS M ON M.CHAVE = RP.NCHMOEDA\r\n"
         " WHERE RP.NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE\r\n" +
         pesquisa.ComAnd();
}

// ---- commissions, companions ----

std::string TBD_ComissoesVendaPacoteViagem::SQLComissoesVendaPacoteViagem() {
  // Commissions are listed with their stored value, without currency or quote. A null LLANCADO
  // reads as 'Não', as in the other lists.
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  return "SELECT C.CHAVE, C.NCHTERCEIRO, C.TDESCRICAO, C.NVALOR, C.DDATA_LANCAMENTO, C.LLANCADO,\r\n"
         "       DECODE(COALESCE(C.LLANCADO, 0), 1, 'Sim', 'Não') LANCADO\r\n"
         "  FROM TCOMISSOES_VENDA_PACOTE_VIAGEM C\r\n"
         " WHERE C.NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE\r\n"
         " ORDER BY C.DDATA_LANCAMENTO";
}

std::string TBD_AcompanhantesPacotesViagem::SQLListaACompanhantes() {
  RedefinirInteiros(ParametrosSql(), {"VENDA_PACOTE"});
  return "SELECT CHAVE, NCHACOMPANHANTE, TDESCRICAO FROM TACOMPANHANTES_PAC_VIAGEM\r\n"
         " WHERE NCHVENDA_PACOTE_VIAGEM = :VENDA_PACOTE ORDER BY TDESCRICAO";
}

// Publishes the tables and statements of this module. The text names are the keys under which
// statements are registered, so renaming a method does not require changing its text, but changing
// the text affects whoever asks for it. Names are registered per class: SQLVendaPacoteViagemOrigem
// appears under three of them with a different parameter each time.
void RegistrarVendasPacotes(core::RegistroTabelas& registro) {
  // For supplements, extras, refunds and commissions, LLANCADO is declared as a state column
  // together with the name of the update that belongs to it; each table has its own update name.
  core::RegistrarColunasEstado(TBD_ItensVendasPacotesViagens::kTabela, {"LLANCADO"}, "UpdateLancarItemVendaPacoteViagem");
  core::RegistrarColunasEstado(TBD_ExtrasVendaPacoteViagem::kTabela, {"LLANCADO"},
                               "UpdateLancarExtraVendaPacoteViagem");
  core::RegistrarColunasEstado(TBD_ReembolsoVendaPacoteViagem::kTabela, {"LLANCADO"},
                               "UpdateLancarReembolsoVendaPacoteViagem");
  core::RegistrarColunasEstado(TBD_ComissoesVendaPacoteViagem::kTabela, {"LLANCADO"},
                               "UpdateLancarComissaoRecebidaTerceiroVendaPacoteViagem");
  using V = TBD_VendasPacotesViagens;
  registro.Registrar<V>()
      .Sql("SQLClienteVenda", &V::SQLClienteVenda)
      .Sql("SQLFinanceiroCliente", &V::SQLFinanceiroCliente)
      .Sql("SQLDadosClientes", &V::SQLDadosClientes)
      .Sql("SQLDadosAcompanhantes", &V::SQLDadosAcompanhantes)
      .Sql("SQLEnderecosClientesPacote", &V::SQLEnderecosClientesPacote)
      .Sql("SQLRelatorioPessoasVendasPacotesViagens", &V::SQLRelatorioPessoasVendasPacotesViagens)
      .Sql("SQLRelatorioVendasPacotes", &V::SQLRelatorioVendasPacotes)
      .Sql("SQLRelatorioVendasPorPacotes", &V::SQLRelatorioVendasPorPacotes)
      .Sql("SQLRelatorioVendasPacotesPorData", &V::SQLRelatorioVendasPacotesPorData)
      .Sql("SQLRelatorioVendasPacotesPorPagamento", &V::SQLRelatorioVendasPacotesPorPagamento);
  using I = TBD_ItensVendasPacotesViagens;
  registro.Registrar<I>()
      .Sql("SQLItensVendaPacote", &I::SQLItensVendaPacote)
      .Sql("SQLVendaPacoteViagemOrigem", &I::SQLVendaPacoteViagemOrigem);
  using E = TBD_ExtrasVendaPacoteViagem;
  registro.Registrar<E>()
      .Sql("SQLExtrasVendaPacoteViagem", &E::SQLExtrasVendaPacoteViagem)
      .Sql("SQLVendaPacoteViagemOrigem", &E::SQLVendaPacoteViagemOrigem);
  using R = TBD_ReembolsoVendaPacoteViagem;
  registro.Registrar<R>()
      .Sql("SQLListaReembolso", &R::SQLListaReembolso)
      .Sql("SQLValorAtualReembolso", &R::SQLValorAtualReembolso)
      .Sql("SQLVendaPacoteViagemOrigem", &R::SQLVendaPacoteViagemOrigem);
  registro.Registrar<TBD_ComissoesVendaPacoteViagem>().Sql(
      "SQLComissoesVendaPacoteViagem", &TBD_ComissoesVendaPacoteViagem::SQLComissoesVendaPacoteViagem);
  registro.Registrar<TBD_AcompanhantesPacotesViagem>().Sql("SQLListaACompanhantes",
                                                           &TBD_AcompanhantesPacotesViagem::SQLListaACompanhantes);
  // Transfers are registered without any named statement of their own; their rows are read for the
  // balance in SQLFinanceiroCliente.
  registro.Registrar<TBD_TransferenciasSaldoVendaPacote>();
}

}  // namespace kvt::fleet
