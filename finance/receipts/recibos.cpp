/*
 * Builds the searches and lookups over receipt books and receipts, checks the number of a receipt
 * being written, and issues receipts for payment accounts. Issuing checks that the number is free,
 * copies the book's prefix and suffix, and inserts through the generic table writer under the
 * receipts class, whose insert and update hooks both lead to Consistir. The number is thus guarded
 * three times: by the check before the insert, by the hook, and by a unique index for requests
 * that run at once. The queries are run by their registered text names, so the registrations must
 * be in place before a receipt is issued or looked up.
 */
#include "finance/receipts/recibos.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/duplicidade_indice.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros.h"
#include "core/params/parametros_sql.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/format.h"
#include "finance/accounts/financeiro.h"
#include "finance/posting/server_financeiro.h"

namespace kvt::finance {
namespace {

using core::Parametro;
using core::Parametros;

// Shared by the check before the insert and by the handler of a failed insert, so a caller reads
// the same text whichever of them finds the number taken.
constexpr const char* kReciboJaEmitidoTalao = "O recibo de número %d já foi emitido para esse talão.";

// Both limits are inclusive. For a book from 100 to 200, numbers 100 and 200 pass while 99 and 201
// are refused. A book that does not exist is refused before its limits are looked at.
void ValidarFaixaNumeroTalao(core::RequestContext& ctx, int talao, int numero) {
  Parametros p;
  p.ParamByName("TALAO").SetInteger(talao);
  const core::db::RowSet livro = core::db::ConsultaDecisiva(
      ctx.Conexao(), "SELECT NNUMERO_INICIAL, NNUMERO_FINAL FROM TTALOES_RECIBO WHERE CHAVE = :TALAO", &p);
  if (livro.IsEmpty()) throw core::TExcecoesWebService("Talão %d não encontrado.", talao);
  const int inicial = static_cast<int>(livro.AsInteger(0));
  // A final number that is null or zero leaves the book open-ended, since the upper limit is
  // tested only when it is above zero.
  const int final = livro.IsNull(1) ? 0 : static_cast<int>(livro.AsInteger(1));
  if (numero < inicial) {
    throw core::TExcecoesWebService("Para este talão, o número do recibo não pode ser menor que %d.", inicial);
  }
  if (final > 0 && numero > final) {
    throw core::TExcecoesWebService("Para este talão, o número do recibo não pode ser maior que %d.", final);
  }
}

// The excluded key lets an update keep its own number: without it, saving receipt 7 again
// unchanged would find receipt 7 as its own duplicate. Inserts pass 0 because they have no row to
// leave out.
void ValidarReciboJaEmitido(core::RequestContext& ctx, int talao, int numero, int chaveExcecao) {
  Parametros p;
  p.ParamByName("TALAO").SetInteger(talao);
  p.ParamByName("NUMERO_RECIBO").SetInteger(numero);
  p.ParamByName("CHAVE_EXCECAO").SetInteger(chaveExcecao);
  if (core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_Recibos.SQLNumeroTalaoJaEmitido", &p) != 0) {
    throw core::TExcecoesWebService("Já foi emitido um recibo com o número %d.", numero);
  }
}

// The book and number a write leaves on the row: the delta's, and for an
// update the stored ones where the delta names none.
void Consistir(core::RequestContext& ctx, int chave, const nlohmann::ordered_json& delta) {
  // The parsed fields serve only to tell whether the delta names a column, which the integer value
  // alone cannot show.
  const Parametros campos = core::ParametrosDoDelta(delta);
  int talao = core::InteiroDoDelta(delta, "NCHTALAO_RECIBO");
  int numero = core::InteiroDoDelta(delta, "NNUMERO_RECIBO");
  // A partial update must be checked as the pair it will leave stored. If the row holds book 3 and
  // number 12 and the delta sends only number 15, book 3 is read from the row and the pair 3 and
  // 15 is checked. An insert, with key 0, relies on the delta alone.
  if (chave != 0 && (!campos.FindParam("NCHTALAO_RECIBO") || !campos.FindParam("NNUMERO_RECIBO"))) {
    Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    const core::db::RowSet gravado =
        ctx.Conexao().Query("SELECT NCHTALAO_RECIBO, NNUMERO_RECIBO FROM TRECIBOS WHERE CHAVE = :CHAVE", &p);
    if (!gravado.IsEmpty()) {
      if (!campos.FindParam("NCHTALAO_RECIBO")) talao = static_cast<int>(gravado.AsInteger(0));
      if (!campos.FindParam("NNUMERO_RECIBO")) numero = static_cast<int>(gravado.AsInteger(1));
    }
  }
  // The range check goes first, so an unknown book is reported as such before duplicates are
  // searched for.
  ValidarFaixaNumeroTalao(ctx, talao, numero);
  ValidarReciboJaEmitido(ctx, talao, numero, chave);
}

}  // namespace

std::string TBD_TaloesRecibo::SQLPesquisa() {
  return "SELECT CHAVE, TDESCRICAO FROM TTALOES_RECIBO\r\n" + MontarFiltroPesquisa().ComWhere();
}

// A book whose active flag is null counts as inactive and is not listed.
std::string TBD_TaloesRecibo::SQLListaTaloesRecibo() {
  return "SELECT CHAVE, TDESCRICAO FROM TTALOES_RECIBO WHERE COALESCE(LATIVO, 0) = 1 ORDER BY TDESCRICAO";
}

// The inner query is wrapped so that the appended filter can use its column aliases, such as the
// composed number. Prefix "A-", number 15 and suffix "/B" give "A-15/B"; the COALESCE calls are
// needed because joining a null to text would make the whole number null.
std::string TBD_Recibos::SQLPesquisa() {
  return "SELECT * FROM (SELECT R.CHAVE, R.NCHTALAO_RECIBO COD_TALAO, T.TDESCRICAO,\r\n"
         "       COALESCE(R.TPREFIXO_NUMERACAO, '') || R.NNUMERO_RECIBO || COALESCE(R.TSUFIXO_NUMERACAO, '') "
         "NUMERO_RECIBO\r\n"
         "  FROM TRECIBOS R\r\n"
         "  JOIN TTALOES_RECIBO T ON T.CHAVE = R.NCHTALAO_RECIBO)\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

// The highest number issued plus one, so gaps are not refilled: after 120 comes 121 even if 110
// was never used. The left join keeps a book without receipts, whose first number is then its
// initial one, 100 - 1 + 1 = 100. The final number is not considered here; the range check applies
// it when the receipt is written.
std::string TBD_Recibos::SQLProximoNumeroRecibo() {
  core::RedefinirInteiros(ParametrosSql(), {"TALAO"});
  return "SELECT COALESCE(MAX(R.NNUMERO_RECIBO), MAX(TR.NNUMERO_INICIAL) - 1) + 1 PROXIMO_NUMERO\r\n"
         "  FROM TTALOES_RECIBO TR\r\n"
         "  LEFT JOIN TRECIBOS R ON R.NCHTALAO_RECIBO = TR.CHAVE\r\n"
         " WHERE TR.CHAVE = :TALAO";
}

// Selecting from Firebird's one-row system table makes the query answer exactly one row, 1 or 0,
// whether or not a receipt matches.
std::string TBD_Recibos::SQLNumeroTalaoJaEmitido() {
  core::RedefinirInteiros(ParametrosSql(), {"TALAO", "NUMERO_RECIBO", "CHAVE_EXCECAO"});
  return "SELECT IIF(EXISTS(SELECT 1 FROM TRECIBOS WHERE NCHTALAO_RECIBO = :TALAO AND NNUMERO_RECIBO = "
         ":NUMERO_RECIBO AND CHAVE <> :CHAVE_EXCECAO), 1, 0) JA_EMITIDO FROM RDB$DATABASE";
}

std::string TBD_Recibos::SQLReciboTalaoJaEmitido() {
  core::RedefinirInteiros(ParametrosSql(), {"TALAO", "NUMERO_RECIBO"});
  return "SELECT CHAVE FROM TRECIBOS WHERE NCHTALAO_RECIBO = :TALAO AND NNUMERO_RECIBO = :NUMERO_RECIBO";
}

// The account key is matched together with its type, because the key alone does not tell which
// kind of account it belongs to.
std::string TBD_Recibos::SQLReciboJaEmitido() {
  core::RedefinirInteiros(ParametrosSql(), {"CONTA_PAGAMENTO", "TIPO_CONTA_PAGAMENTO"});
  return "SELECT CHAVE FROM TRECIBOS WHERE NCONTAPAGAMENTO = :CONTA_PAGAMENTO AND NTIPOCONTAPAGAMENTO = "
         ":TIPO_CONTA_PAGAMENTO";
}

// Receivables of travel-package sales settled by the payment account:
// the sale itself (22), an item of it (23) or an extra (24).
std::string TBD_Recibos::SQLReciboContaVendaPacoteViagens() {
  // The origin key points to a different table for each origin kind, so every branch must filter
  // by its kind. Without that, item 5 could be matched to an account whose origin is sale 5. The
  // kinds exclude each other, which lets UNION ALL join the branches without repeating an account
  // across them.
  core::RedefinirInteiros(ParametrosSql(), {"CONTA_PAGAMENTO"});
  // This list stops before the description, which each branch adds in its own form; the result
  // takes its column names from the first branch. The document key is the sale's in all three,
  // also for items and extras.
  const std::string colunas =
      "SELECT REC.CHAVE CHAVE_RECIBO, CR.CHAVE CHAVE_CONTA, CR.TDESCRICAO NOME_CLIENTE, CR.NTIPODOCORIGEM,\r\n"
      "       V.CHAVE CHAVE_DOCUMENTO, ";
  // The inner join to receipts leaves out accounts whose payment has no receipt yet.
  const std::string contas =
      "  FROM TCONTASRECEBER CR\r\n"
      "  JOIN TRECIBOS REC ON REC.NCONTAPAGAMENTO = CR.NCONTAPAGAMENTO AND REC.NTIPOCONTAPAGAMENTO = 1\r\n";
  const std::string filtro = " WHERE CR.NCONTAPAGAMENTO = :CONTA_PAGAMENTO AND CR.NTIPOCONTAPAGAMENTO = 1 AND ";
  return colunas + "V.NCHPACOTE_VIAGEM || ' - ' || V.TDESCRICAO DESCRICAO_DOCUMENTO,\r\n" +
         "       CR.NVALORPAGO, CR.DTVENCIMENTO, CR.DTQUITACAO\r\n" + contas +
         "  JOIN TVENDAS_PACOTES_VIAGENS V ON V.CHAVE = CR.NDOCORIGEM\r\n" + filtro + "CR.NTIPODOCORIGEM = 22\r\n" +
         "UNION ALL\r\n" + colunas +
         "'Suplemento de viagem (' || V.NCHPACOTE_VIAGEM || ' - ' || V.TDESCRICAO || ')',\r\n" +
         "       CR.NVALORPAGO, CR.DTVENCIMENTO, CR.DTQUITACAO\r\n" + contas +
         "  JOIN TITENS_VENDA_PACOTE_VIAGEM I ON I.CHAVE = CR.NDOCORIGEM\r\n" +
         "  JOIN TVENDAS_PACOTES_VIAGENS V ON V.CHAVE = I.NCHVENDA_PACOTE_VIAGEM\r\n" + filtro +
         "CR.NTIPODOCORIGEM = 23\r\n" + "UNION ALL\r\n" + colunas +
         "E.TDESCRICAO || ' (' || V.NCHPACOTE_VIAGEM || ' - ' || V.TDESCRICAO || ')',\r\n" +
         "       CR.NVALORPAGO, CR.DTVENCIMENTO, CR.DTQUITACAO\r\n" + contas +
         "  JOIN TEXTRA_VENDA_PACOTE_VIAGEM E ON E.CHAVE = CR.NDOCORIGEM\r\n" +
         "  JOIN TVENDAS_PACOTES_VIAGENS V ON V.CHAVE = E.NCHVENDA_PACOTE_VIAGEM\r\n" + filtro +
         "CR.NTIPODOCORIGEM = 24";
}

void TBD_TaloesRecibo::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_TaloesRecibo>().Sql("SQLListaTaloesRecibo", &TBD_TaloesRecibo::SQLListaTaloesRecibo);
}

void TBD_Recibos::Registrar(core::RegistroTabelas& registro) {
  using R = TBD_Recibos;
  // Two receipts given the same number at once: the one the index refuses
  // reads what the check would have told it one after the other.
  core::db::RegistrarDuplicidadeIndice("IRECIBO_TALAO_NUMERO", "NNUMERO_RECIBO", [](std::string_view numero) {
    return core::Format("Já foi emitido um recibo com o número %s.", numero);
  });
  // These texts are the names the lookups in this module pass after the class name, so renaming
  // one means changing its callers too.
  registro.Registrar<R>()
      .Sql("SQLProximoNumeroRecibo", &R::SQLProximoNumeroRecibo)
      .Sql("SQLNumeroTalaoJaEmitido", &R::SQLNumeroTalaoJaEmitido)
      .Sql("SQLReciboTalaoJaEmitido", &R::SQLReciboTalaoJaEmitido)
      .Sql("SQLReciboJaEmitido", &R::SQLReciboJaEmitido)
      .Sql("SQLReciboContaVendaPacoteViagens", &R::SQLReciboContaVendaPacoteViagens)
      .Ganchos({.ConsistirInsert =
                    [](core::RequestContext& ctx, nlohmann::ordered_json& delta) {
                      // Key 0 marks an insert: no stored row is read and no receipt is excluded
                      // from the duplicate check. A refusal leaves as an exception, so the hook
                      // itself only answers true.
                      Consistir(ctx, 0, delta);
                      return true;
                    },
                .ConsistirUpdate =
                    [](core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
                      Consistir(ctx, chave, delta);
                      return true;
                    }});
}

// Answers true once the receipt has a key; a taken number or an unknown book raises an error
// instead. The account type is validated before the transaction is opened.
bool UpdateEmitirRecibo(TdmServerFinanceiro& modulo, int chaveTalao, int chaveContaPagamento, int tipoContaPagamento,
                        int numeroRecibo) {
  core::RequestContext& ctx = modulo.Contexto();
  ExigirTipoConta(tipoContaPagamento);
  // Opened before the first check so that the check, the reading of the book and the insert belong
  // to one transaction.
  core::db::TransactionScope transacao(ctx.Conexao());
  Parametros p;
  p.ParamByName("TALAO").SetInteger(chaveTalao);
  p.ParamByName("NUMERO_RECIBO").SetInteger(numeroRecibo);
  if (core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_Recibos.SQLReciboTalaoJaEmitido", &p) != 0) {
    throw core::TExcecoesWebService(kReciboJaEmitidoTalao, numeroRecibo);
  }
  Parametros t;
  t.ParamByName("TALAO").SetInteger(chaveTalao);
  const core::db::RowSet livro = core::db::ConsultaDecisiva(
      ctx.Conexao(), "SELECT TPREFIXO_NUMERACAO, TSUFIXO_NUMERACAO FROM TTALOES_RECIBO WHERE CHAVE = :TALAO", &t);
  if (livro.IsEmpty()) throw core::TExcecoesWebService("Talão %d não encontrado.", chaveTalao);

  // Packs a field as value, type and size, with the value as text: number 15 becomes "15", 0, 0. A
  // null prefix stays a JSON null and does not turn into empty text.
  auto campo = [](const core::Value& v, int tipo, int tamanho) {
    return nlohmann::ordered_json::array(
        {v.IsNull() ? nlohmann::ordered_json() : nlohmann::ordered_json(v.AsText()), tipo, tamanho});
  };
  nlohmann::ordered_json campos = nlohmann::ordered_json::object();
  campos["NCHTALAO_RECIBO"] = campo(chaveTalao, 0, 0);
  campos["NNUMERO_RECIBO"] = campo(numeroRecibo, 0, 0);
  // Prefix and suffix are copied to the receipt, and the search reads them from there, so a later
  // change to the book leaves the numbers of issued receipts as they were.
  campos["TPREFIXO_NUMERACAO"] = campo(livro.GetValue(0), 1, 10);
  campos["TSUFIXO_NUMERACAO"] = campo(livro.GetValue(1), 1, 10);
  campos["LIMPRESSO"] = campo(0, 0, 0);
  campos["NCONTAPAGAMENTO"] = campo(chaveContaPagamento, 0, 0);
  campos["NTIPOCONTAPAGAMENTO"] = campo(tipoContaPagamento, 0, 0);
  const nlohmann::ordered_json delta =
      nlohmann::ordered_json::array({nlohmann::ordered_json{{"ClasseServidor", TBD_Recibos::kNome}}, campos});
  int chave = 0;
  try {
    chave = core::InserirDados(ctx, delta);
  } catch (const core::db::DatabaseError& e) {
    // Another request issued the number between the check and the insert.
    if (e.ViolacaoChaveUnica() || e.ConflitoBloqueio()) {
      throw core::TExcecoesWebService(kReciboJaEmitidoTalao, numeroRecibo);
    }
    throw;
  }
  // Key 0 means that no receipt was written, so the scope is finished as unsuccessful and the
  // caller gets false.
  transacao.Finish(chave != 0);
  return chave != 0;
}

// The number is a suggestion and reserves nothing. Two users may be given the same one, and the
// second to issue it is refused by UpdateEmitirRecibo.
int GetProximoNumeroRecibo(TdmServerFinanceiro& modulo, int chaveTalao) {
  Parametros p;
  p.ParamByName("TALAO").SetInteger(chaveTalao);
  return core::ObterInteiroClasseMetodo(modulo.Contexto(), "TBD_Recibos.SQLProximoNumeroRecibo", &p);
}

// Answers the key of the receipt, not a yes or no, so the caller can go straight to it.
int GetReciboJaEmitido(TdmServerFinanceiro& modulo, int chaveContaPagamento, int tipoContaPagamento) {
  ExigirTipoConta(tipoContaPagamento);
  Parametros p;
  p.ParamByName("CONTA_PAGAMENTO").SetInteger(chaveContaPagamento);
  p.ParamByName("TIPO_CONTA_PAGAMENTO").SetInteger(tipoContaPagamento);
  return core::ObterInteiroClasseMetodo(modulo.Contexto(), "TBD_Recibos.SQLReciboJaEmitido", &p);
}

// Binds free functions that take the module as their first argument, which lets receipts extend
// the finance module without adding members to its class.
void RegistrarRecibos(rest::ClasseModulo<TdmServerFinanceiro>& classe) {
  classe.Metodo<&UpdateEmitirRecibo>("UpdateEmitirRecibo")
      .Metodo<&GetProximoNumeroRecibo>("GetProximoNumeroRecibo")
      .Metodo<&GetReciboJaEmitido>("GetReciboJaEmitido");
}

}  // namespace kvt::finance
