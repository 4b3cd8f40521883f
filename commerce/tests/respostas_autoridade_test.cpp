// What the tax authority said of an authorised invoice (its correction
// letters, the invoice's and its batch's status, protocol, receipt, XML and
// flags) is written only by the methods that speak to it: over HTTP, as an
// ordinary user and as the master, every generic door refuses it with the
// register's sentence and leaves the rows and the audit trail as they were.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commerce/tests/emissao_nfe_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

// The whole sentence, so the letter's refusals can be compared for equality. The adjacent literals
// are joined by the compiler, which is why the first ends in a space.
constexpr const char* kSoPeloMetodo =
    "Os registros da tabela TCARTAS_CORRECAO_NFE só são incluídos, alterados ou excluídos pelo método "
    "CartaCorrecaoNotaFiscal.";

class RespostasAutoridadeTest : public EmissaoNFeTeste {
 protected:
  std::string N(int v) { return std::to_string(v); }
  std::string Texto(const std::string& sql) { return conexao().Query(sql).AsText(0, 0); }

  // The invoice's rows the authority wrote, and the audit trail, as one text.
  std::string Estado(int nota) {
    // Four parts joined by slashes: letters, batches, invoice flags and the audit count. In SQL a
    // NULL in a concatenation makes the whole result NULL, so columns that may be empty go through
    // COALESCE, as does the list of letters, which is NULL when there are none. The XML is
    // represented by its length only.
    return Texto(
        "SELECT COALESCE((SELECT LIST(CHAVE || ':' || NSEQUENCIA || ':' || MCORRECAO) FROM TCARTAS_CORRECAO_NFE "
        "WHERE NCHNOTA_FISCAL = " +
        N(nota) +
        "), '') || '/' || (SELECT LIST(L.CHAVE || ':' || COALESCE(L.NSTATUS, 0) || ':' || COALESCE(L.TRECIBO, '')) "
        "FROM TLOTES_NFE L JOIN TVINCULO_LOTE_NFE V ON V.NCHLOTE_NFE = L.CHAVE WHERE V.NCHNOTA_FISCAL = " +
        N(nota) +
        ") || '/' || (SELECT LTRANSMITIDA || ':' || COALESCE(LDENEGADA, 0) || ':' || COALESCE(LCANCELADA, 0) || ':' "
        "|| COALESCE(TPROTOCOLO_CANCELAMENTO, '') || ':' || CHAR_LENGTH(MXML) FROM TNOTA_FISCAL WHERE CHAVE = " +
        N(nota) + ") || '/' || (SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE");
  }
};

// Looks for a fragment because the doors answer with different sentences. The status and fragment
// checks do not stop the test, so the remaining doors are still tried.
void ExpectRecusadaCom(const RespostaRest& r, const std::string& porta, const std::string& trecho) {
  EXPECT_EQ(r.status, 500) << porta << ": " << r.corpo;
  EXPECT_NE(r.Erro().find(trecho), std::string::npos) << porta << ": " << r.Erro();
  kvt::teste::ExpectSemTextoDoMotor(r);
}

TEST_F(RespostasAutoridadeTest, EveryGenericDoorRefusesWhatTheAuthoritySaid) {
  const int nota = NotaAutorizada(701);
  // Written by SQL because the generic insert of a letter is one of the doors that must refuse.
  // The fixed key 9701 is the one the update and delete below aim at.
  Executar(
      "INSERT INTO TCARTAS_CORRECAO_NFE (CHAVE, NCHNOTA_FISCAL, DDATA_HORA_CORRECAO, MCORRECAO, NSEQUENCIA) "
      "VALUES (9701, " +
      N(nota) + ", '2025-03-10 10:00:00', 'Correção do peso', 1)");
  // An invoice may be linked to more than one batch; the highest key is taken.
  const int lote =
      static_cast<int>(Inteiro("SELECT MAX(NCHLOTE_NFE) FROM TVINCULO_LOTE_NFE WHERE NCHNOTA_FISCAL = " + N(nota)));
  // Without a batch the updates below would have no row to act on.
  ASSERT_NE(lote, 0);
  // Read after the letter is in place, so the text already holds 9701:1: and its wording.
  const std::string antes = Estado(nota);
  ClienteRest comum = UsuarioComum();
  for (ClienteRest* c : {&comum, &rest()}) {
    SCOPED_TRACE(c == &comum ? "ordinary user" : "master");
    // The three requests run in the order written while the list is built, before any reply is
    // checked.
    const std::vector<std::pair<std::string, RespostaRest>> cartas = {
        {"letter inserted", kvt::teste::InserirRest(*c, "TBD_CartaCorrecaoNFE",
                                                    {{"NCHNOTA_FISCAL", nota},
                                                     {"DDATA_HORA_CORRECAO", "10/03/2025 11:00:00"},
                                                     {"MCORRECAO", "Outra correção"},
                                                     {"NSEQUENCIA", 2}})},
        {"letter updated",
         kvt::teste::AtualizarRest(*c, "TBD_CartaCorrecaoNFE", 9701, {{"MCORRECAO", "Correção trocada"}})},
        {"letter deleted", c->Chamar("TServerMethods", "CancelExcluirDados", {"TBD_CartaCorrecaoNFE", "9701"})},
    };
    for (const auto& [porta, r] : cartas) {
      ExpectRecusadaCom(r, porta, kSoPeloMetodo);
      EXPECT_EQ(r.Erro(), kSoPeloMetodo);
    }
    // The request names the invoice, and the letter would go as its dependant. The refusal has its
    // own wording, so it is not compared with kSoPeloMetodo.
    ExpectRecusadaCom(c->Chamar("TServerMethods", "ControlarExclusao", {"TNOTA_FISCAL", N(nota), "true", "0"}),
                      "letters deleted with the invoice", "não pode ser excluído");
    // Each request carries a single state column, so one refusal cannot hide another column that
    // is still open.
    const std::vector<std::pair<std::string, RespostaRest>> colunas = {
        {"batch status", kvt::teste::AtualizarRest(*c, "TBD_LoteNFE", lote, {{"NSTATUS", 302}})},
        {"batch receipt", kvt::teste::AtualizarRest(*c, "TBD_LoteNFE", lote, {{"TRECIBO", "351000000000001"}})},
        {"invoice denied", kvt::teste::AtualizarRest(*c, "TBD_NotaFiscal", nota, {{"LDENEGADA", 1}})},
        {"invoice XML", kvt::teste::AtualizarRest(*c, "TBD_NotaFiscal", nota, {{"MXML", "<NFe/>"}})},
        {"cancellation protocol",
         kvt::teste::AtualizarRest(*c, "TBD_NotaFiscal", nota, {{"TPROTOCOLO_CANCELAMENTO", "135250000000001"}})},
        {"batch inserted with a status", kvt::teste::InserirRest(*c, "TBD_LoteNFE", {{"NSTATUS", 100}})},
    };
    // These sentences differ by column and method, and this fragment is the part they share.
    for (const auto& [porta, r] : colunas) ExpectRecusadaCom(r, porta, "pelo método");
  }
  // Compared once, after both users, so a change made by any of the requests above shows here.
  EXPECT_EQ(Estado(nota), antes);
}

// A batch the authority has not answered is an ordinary row: created and
// changed without a state column.
TEST_F(RespostasAutoridadeTest, ABatchWithoutAnAnswerIsStillAClientsRow) {
  // No state column is sent, which is what separates this insert from the refused one with NSTATUS
  // 100.
  const RespostaRest lote = kvt::teste::InserirRest(rest(), "TBD_LoteNFE", {{"DDATA_HORA_CRIACAO", "10/03/2025"}});
  // Stops here on failure, because the reply's first element is read next as the new key.
  ASSERT_EQ(lote.status, 200) << lote.corpo;
  const int chave = lote.json[0].get<int>();
  EXPECT_NE(chave, 0);
  // The row stays editable after it is created: the date is changed through the same update door
  // that refuses NSTATUS and TRECIBO.
  EXPECT_EQ(
      kvt::teste::AtualizarRest(rest(), "TBD_LoteNFE", chave, {{"DDATA_HORA_CRIACAO", "11/03/2025"}}).CorpoOuErro(),
      "[true]");
}

}  // namespace
}  // namespace kvt::commerce::testes
