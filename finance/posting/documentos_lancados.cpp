/*
 * Keeps the register that stops a document from being posted twice to the same ledger, and words
 * the refusals. A posting calls RegistrarDocumentoLancado, whose insert either claims the document
 * or breaks the unique key, and the undo calls LiberarDocumentoLancado. Code that changes what a
 * posting was made from calls ExigirDocumentoNaoLancado first. Accounts are read to name them in a
 * message and to recognise a leftover row, while the register alone answers whether a document is
 * posted.
 */
#include "finance/posting/documentos_lancados.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/database_error.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/origins/origens_documento.h"

namespace kvt::finance {
namespace {

// The three names match the placeholders in the register's statements, so one set serves the
// count, the delete and the insert.
core::Parametros ParametrosDocumento(int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem) {
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoConta);
  p.ParamByName("ORIGEM").SetInteger(tipoDocumentoOrigem);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumentoOrigem);
  return p;
}

std::vector<int> ContasDoDocumento(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                                   int chaveDocumentoOrigem) {
  // No TIPO is bound: the account type already chose the class whose query runs.
  core::Parametros p;
  p.ParamByName("ORIGEM").SetInteger(tipoDocumentoOrigem);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumentoOrigem);
  core::TKVTClientDataSet contas =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipoConta, "SQLContasDocumento"), &p);
  std::vector<int> chaves;
  for (contas.First(); !contas.Eof(); contas.Next()) chaves.push_back(contas.GetInt("CHAVE"));
  // ListaChaves finds runs by comparing neighbours, so the keys must be in ascending order.
  std::sort(chaves.begin(), chaves.end());
  return chaves;
}

std::string Minusculas(std::string_view texto) {
  std::string s(texto);
  // The cast matters because tolower is undefined for negative char values, which accented bytes
  // can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "5 a 8, 10 e 12".
std::string ListaChaves(const std::vector<int>& chaves) {
  std::vector<std::string> faixas;
  for (std::size_t i = 0; i < chaves.size();) {
    // Stretches fim to the end of the run that starts at i. For 5, 6, 7, 8, 10, 12 the first pass
    // goes from index 0 to 3 and yields "5 a 8"; i then jumps to 4, and 10 and 12 stand alone.
    std::size_t fim = i;
    while (fim + 1 < chaves.size() && chaves[fim + 1] == chaves[fim] + 1) ++fim;
    faixas.push_back(fim == i ? std::to_string(chaves[i])
                              : std::to_string(chaves[i]) + " a " + std::to_string(chaves[fim]));
    i = fim + 1;
  }
  std::string texto;
  for (std::size_t i = 0; i < faixas.size(); ++i) {
    // The last range is joined with " e " and the earlier ones with a comma. Three ranges give "5
    // a 8, 10 e 12", two give "5 a 8 e 10".
    if (i > 0) texto += i + 1 == faixas.size() ? " e " : ", ";
    texto += faixas[i];
  }
  return texto;
}

// The article "a" selects the feminine form; any other article gets the masculine.
std::string Feminino(int origem, const char* masculino, const char* feminino) {
  return ArtigoOrigem(origem) == "a" ? feminino : masculino;
}

// "A manutenção da frota 5" / "O pedido de venda 2".
std::string NomeDocumento(int origem, int chave) {
  return Feminino(origem, "O ", "A ") + Minusculas(DescricaoOrigem(origem)) + " " + std::to_string(chave);
}

// " (contas a receber 5 a 8)", nothing without accounts.
std::string ContasDoLancamento(int tipoConta, const std::vector<int>& contas) {
  if (contas.empty()) return {};
  std::string nome = Minusculas(NomeTipoConta(tipoConta));  // "contas a receber"
  // Makes the name singular by dropping the letter before the first space: in "contas a receber"
  // the space is at 6, so the "s" at 5 goes. This relies on a name whose first word ends in that
  // plural "s".
  if (contas.size() == 1) nome.erase(nome.find(' ') - 1, 1);
  return " (" + nome + " " + ListaChaves(contas) + ")";
}

[[noreturn]] void RecusarJaLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                                   int chaveDocumentoOrigem) {
  // The message is passed as an argument to "%s", so a percent sign in it cannot be taken for a
  // format.
  throw core::TExcecoesWebService(
      "%s", MensagemDocumentoJaLancado(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem,
                                       ContasDoDocumento(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem)));
}

}  // namespace

bool DocumentoLancadoUmaVez(int tipoDocumentoOrigem, int chaveDocumentoOrigem) {
  return tipoDocumentoOrigem > core::tdAvulso && chaveDocumentoOrigem > 0;
}

std::string MensagemDocumentoJaLancado(int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                       const std::vector<int>& contas) {
  const int o = tipoDocumentoOrigem;
  return NomeDocumento(o, chaveDocumentoOrigem) + " já foi " + Feminino(o, "lançado", "lançada") + " no financeiro" +
         ContasDoLancamento(tipoConta, contas) + "; desfaça o lançamento antes de " +
         Feminino(o, "lançá-lo", "lançá-la") + " de novo.";
}

// Looks at one ledger only. An origin that is not posted once gets no row from
// RegistrarDocumentoLancado, so it has none to be found here.
bool DocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem) {
  core::Parametros p = ParametrosDocumento(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
  return ctx.Conexao().ScalarInteger(
             "SELECT COUNT(1) FROM TDOCUMENTOS_LANCADOS WHERE NTIPOCONTA = :TIPO AND NTIPODOCORIGEM = :ORIGEM"
             " AND NDOCORIGEM = :DOCUMENTO",
             &p) > 0;
}

bool ExigirDocumentoNaoLancado(core::RequestContext& ctx, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                               std::string_view tabelaEscrita) {
  // Nothing is locked or read for such an origin, so this true does not mean that a lock is held.
  if (!DocumentoLancadoUmaVez(tipoDocumentoOrigem, chaveDocumentoOrigem)) return true;
  const bool travado = !EscritaTravaODocumento(ctx, tipoDocumentoOrigem, chaveDocumentoOrigem, tabelaEscrita);
  // The lock comes before the read: taken afterwards, it would let a posting slip in between and
  // leave the answer out of date.
  if (travado) TravarDocumentoOrigem(ctx, tipoDocumentoOrigem, chaveDocumentoOrigem);
  // Both ledgers in one read of the register: every write to what a
  // posting read asks it, and almost always finds nothing.
  core::Parametros p;
  p.ParamByName("ORIGEM").SetInteger(tipoDocumentoOrigem);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumentoOrigem);
  // MIN with COALESCE turns the answer into one number, 0 meaning not posted, which is neither
  // account type. When both ledgers hold a posting, the lower type is the one named in the
  // message.
  const int tipoConta = static_cast<int>(ctx.Conexao().ScalarInteger(
      "SELECT COALESCE(MIN(NTIPOCONTA), 0) FROM TDOCUMENTOS_LANCADOS WHERE NTIPODOCORIGEM = :ORIGEM"
      " AND NDOCORIGEM = :DOCUMENTO AND NTIPOCONTA IN (" +
          std::to_string(kContaReceber) + ", " + std::to_string(kContaPagar) + ")",
      &p));
  if (tipoConta != 0) {
    const int o = tipoDocumentoOrigem;
    throw core::TExcecoesWebService(
        "%s foi %s no financeiro%s e não pode ser %s; desfaça o lançamento antes de %s.",
        NomeDocumento(o, chaveDocumentoOrigem), Feminino(o, "lançado", "lançada"),
        ContasDoLancamento(tipoConta, ContasDoDocumento(ctx, tipoConta, o, chaveDocumentoOrigem)),
        Feminino(o, "alterado", "alterada"), Feminino(o, "alterá-lo", "alterá-la"));
  }
  return travado;
}

void RegistrarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                               int chaveDocumentoOrigem) {
  if (!DocumentoLancadoUmaVez(tipoDocumentoOrigem, chaveDocumentoOrigem)) return;
  core::Parametros p = ParametrosDocumento(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
  // The delete has to come first, or a leftover row would make the insert fail as if the document
  // were still posted. While an account of the posting exists, the delete removes nothing and the
  // insert hits the unique key.
  try {
    // A row whose accounts are all gone (deleted outside the server) is
    // left over. Only the posting methods write an account's origin, so no
    // account of the posting hides from this test; it runs in the same
    // statement as the delete, and another client's posting committed
    // meanwhile keeps its row.
    ctx.Conexao().Execute(
        "DELETE FROM TDOCUMENTOS_LANCADOS D WHERE D.NTIPOCONTA = :TIPO AND D.NTIPODOCORIGEM = "
        ":ORIGEM AND D.NDOCORIGEM = :DOCUMENTO AND NOT EXISTS (SELECT 1 FROM " +
            TabelaContas(tipoConta) + " C WHERE C.NTIPODOCORIGEM = D.NTIPODOCORIGEM AND C.NDOCORIGEM = D.NDOCORIGEM)",
        &p);
    ctx.Conexao().Execute(
        "INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (:TIPO, :ORIGEM, :DOCUMENTO)",
        &p);
  } catch (const core::db::DatabaseError& e) {
    // Posted already, or by another client meanwhile, who committed: its
    // row and its accounts are visible now.
    if (e.ViolacaoChaveUnica()) RecusarJaLancado(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
    // Other database errors go up unchanged, so they are not mistaken for a double posting.
    throw;
  }
}

// Frees one ledger only; a posting of the same document in the other keeps its row. Finding no row
// to delete is not checked for.
void LiberarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                             int chaveDocumentoOrigem) {
  core::Parametros p = ParametrosDocumento(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
  ctx.Conexao().Execute(
      "DELETE FROM TDOCUMENTOS_LANCADOS WHERE NTIPOCONTA = :TIPO AND NTIPODOCORIGEM = :ORIGEM AND NDOCORIGEM = "
      ":DOCUMENTO",
      &p);
}

}  // namespace kvt::finance
