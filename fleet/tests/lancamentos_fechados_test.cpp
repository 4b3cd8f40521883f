// A document posted to finance keeps what its posting was made from, over
// HTTP as an ordinary user and as the master, whatever its kind (a
// maintenance, a package sale, a refuelling posted by its own method):
// every door to its payment condition, instalments and their link, and to
// its accounts' origin, refuses with the sentence naming the document and
// its posting, and nothing is written. An unposted document stays
// writable, and so does a posted one once its posting is undone. The
// posting register alone says what is posted: a loose account that names a
// document cannot be written, and an undo of a document never posted
// changes nothing.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/enums/tipos.h"
#include "fleet/tests/frota_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::ClienteRest;
using kvt::teste::RespostaRest;
using nlohmann::json;

// A kind of document finance posts, and how a test makes and posts one.
struct TipoLancado {
  const char* nome;
  int origem;
  int tipoConta;
};

const std::vector<TipoLancado>& TiposLancados() {
  static const std::vector<TipoLancado> tipos = {
      {"maintenance", core::tdManutencaoFrota, 2},
      {"package sale", core::tdVendaPacoteViagem, 1},
      {"refuelling", core::tdAbastecimentoFrota, 2},
  };
  return tipos;
}

class LancamentosFechadosTest : public FrotaServidorTeste {
 protected:
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    oficina_ = InserirLinha("TENTIDADES", "TDESCRICAO", "'Oficina'");
    veiculo_ = NovoVeiculo("Van 1");
    CriarUsuarioComum("balcao");
  }

  ClienteRest Comum() { return ClienteRest(Porta(), "balcao", kSenhaUsuarioComum); }

  // A document of the kind, with a condition of one instalment of 80,00
  // linked to it.
  struct Documento {
    int chave = 0;
    int condicao = 0;
    int parcela = 0;
    int vinculo = 0;
  };
  Documento NovoDocumento(const TipoLancado& tipo) {
    Documento d;
    switch (tipo.origem) {
      case core::tdManutencaoFrota:
        d.chave = InserirLinha("TMANUTENCOES_FROTA", "NCHVEICULO, LLANCADO_FINANCEIRO", N(veiculo_) + ", 0");
        break;
      case core::tdVendaPacoteViagem:
        d.chave = InserirLinha("TVENDAS_PACOTES_VIAGENS", "TDESCRICAO, NVALOR_PACOTE", "'Pacote', 80");
        break;
      default:
        d.chave = InserirLinha("TABASTECIMENTO_FROTA",
                               "NCHVEICULO, NCHPOSTO_ABASTECIMENTO, NTIPO_COMBUSTIVEL, DDATA_HORA, NVALOR, "
                               "NQTD_ABASTECIDA",
                               N(veiculo_) + ", " + N(oficina_) + ", 1, '2025-03-10 08:30', 80, 20");
    }
    d.condicao = CondicaoAPagar("80");
    d.parcela = static_cast<int>(
        Inteiro("SELECT CHAVE FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + N(d.condicao)));
    d.vinculo = InserirLinha("TVINCULO_DOC_COND_PAG_DOC", "NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO",
                             N(d.condicao) + ", " + N(tipo.origem) + ", " + N(d.chave));
    return d;
  }

  // Posts the document as the system's clients do: the refuelling through
  // its own method, the others through finance's.
  RespostaRest Lancar(const TipoLancado& tipo, const Documento& d) {
    if (tipo.origem == core::tdAbastecimentoFrota) {
      return rest().Chamar("TdmServerAbastecimentosFrota", "UpdateLancaFinanceiroAbastecimentoFrota", {N(d.chave)});
    }
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                         {N(empresa_), N(d.condicao), N(tipo.tipoConta), N(tipo.origem), N(d.chave), N(oficina_), "0",
                          "0", "10/03/2025", "80"});
  }
  RespostaRest Desfazer(ClienteRest& cliente, int origem, int documento, int tipoConta, bool erroSeNaoLancado) {
    return cliente.Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                          {N(origem), N(documento), N(tipoConta), erroSeNaoLancado ? "true" : "false"});
  }

  static const char* Contas(int tipoConta) { return tipoConta == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR"; }
  static const char* ClasseConta(int tipoConta) { return tipoConta == 1 ? "TBD_ContaReceber" : "TBD_ContaPagar"; }
  std::int64_t ContasDo(int tipoConta, int origem, int documento) {
    return Inteiro(std::string("SELECT COUNT(*) FROM ") + Contas(tipoConta) + " WHERE NTIPODOCORIGEM = " + N(origem) +
                   " AND NDOCORIGEM = " + N(documento));
  }
  int PrimeiraConta(int tipoConta, int origem, int documento) {
    return static_cast<int>(Inteiro(std::string("SELECT MIN(CHAVE) FROM ") + Contas(tipoConta) +
                                    " WHERE NTIPODOCORIGEM = " + N(origem) + " AND NDOCORIGEM = " + N(documento)));
  }

  // What the doors could change: the condition, its instalments, the link,
  // the document's accounts and the audit trail.
  std::string Estado(const Documento& d, const TipoLancado& tipo) {
    core::db::RowSet r = ctx().Conexao().Query(
        "SELECT (SELECT LIST(CAST(NVALORTOTAL AS NUMERIC(18, 2))) FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE = " +
        N(d.condicao) +
        ") || '/' || (SELECT LIST(CHAVE || ':' || CAST(NVALORTOTAL AS NUMERIC(18, 2)) || ':' || NCHTIPO_PAGAMENTO) "
        "FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " +
        N(d.condicao) + ") || '/' || (SELECT LIST(CHAVE || ':' || NCHCOND_PAGAMENTO_DOC || ':' || NDOCUMENTO) FROM " +
        "TVINCULO_DOC_COND_PAG_DOC WHERE NORIGEM_DOCUMENTO = " + N(tipo.origem) + " AND NDOCUMENTO = " + N(d.chave) +
        ") || '/' || (SELECT LIST(CHAVE || ':' || NDOCORIGEM || ':' || NTIPODOCORIGEM) FROM " + Contas(tipo.tipoConta) +
        ") || '/' || (SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE");
    return r.AsText(0, 0);
  }

  // Every door to what a posting closes, each answering for itself.
  std::vector<std::pair<std::string, RespostaRest>> Portas(ClienteRest& c, const TipoLancado& tipo,
                                                           const Documento& d) {
    const int outraCondicao = CondicaoAPagar("5");
    const int outroTipo = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TTIPOSPAGAMENTO"));
    const int tipoDaParcela = static_cast<int>(
        Inteiro("SELECT NCHTIPO_PAGAMENTO FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE CHAVE = " + N(d.parcela)));
    const int conta = PrimeiraConta(tipo.tipoConta, tipo.origem, d.chave);
    return {
        {"instalment updated",
         kvt::teste::AtualizarRest(c, "TBD_ParcelasCondicaoPagamentoDoc", d.parcela, {{"NVALORTOTAL", 0.01}})},
        {"instalment inserted",
         kvt::teste::InserirRest(c, "TBD_ParcelasCondicaoPagamentoDoc",
                                 {{"NCHCOND_PAGAMENTO_DOC", d.condicao}, {"NPARCELA", 2}, {"NVALORTOTAL", 1.0}})},
        {"instalment deleted",
         c.Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ParcelasCondicaoPagamentoDoc", N(d.parcela)})},
        {"condition updated",
         kvt::teste::AtualizarRest(c, "TBD_CondicaoPagamentoDocumento", d.condicao, {{"NVALORTOTAL", 0.01}})},
        {"link inserted",
         kvt::teste::InserirRest(
             c, "TBD_VinculoDocumentosCondicaoPagamentoDoc",
             {{"NCHCOND_PAGAMENTO_DOC", outraCondicao}, {"NORIGEM_DOCUMENTO", tipo.origem}, {"NDOCUMENTO", d.chave}})},
        {"link moved", kvt::teste::AtualizarRest(c, "TBD_VinculoDocumentosCondicaoPagamentoDoc", d.vinculo,
                                                 {{"NCHCOND_PAGAMENTO_DOC", outraCondicao}})},
        {"link deleted",
         c.Chamar("TServerMethods", "CancelExcluirDados", {"TBD_VinculoDocumentosCondicaoPagamentoDoc", N(d.vinculo)})},
        {"account's document",
         kvt::teste::AtualizarRest(c, ClasseConta(tipo.tipoConta), conta, {{"NDOCORIGEM", d.chave + 1000}})},
        {"VincularCondicaoDocumento",
         c.Chamar("TdmServerFinanceiro", "VincularCondicaoDocumento", {N(tipo.origem), N(d.chave), N(outraCondicao)})},
        {"instalments moved by ControlarExclusao",
         c.Chamar("TServerMethods", "ControlarExclusao", {"TTIPOSPAGAMENTO", N(tipoDaParcela), "false", N(outroTipo)})},
    };
  }

  int oficina_ = 0, veiculo_ = 0;
};

TEST_F(LancamentosFechadosTest, EveryDoorRefusesWhatAPostingWasMadeFromAndWritesNothing) {
  ClienteRest comum = Comum();
  for (const TipoLancado& tipo : TiposLancados()) {
    SCOPED_TRACE(tipo.nome);
    const Documento d = NovoDocumento(tipo);
    ASSERT_EQ(Lancar(tipo, d).CorpoOuErro(), "[true]");
    ASSERT_EQ(ContasDo(tipo.tipoConta, tipo.origem, d.chave), 1);
    for (ClienteRest* cliente : {&comum, &rest()}) {
      SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
      const std::string antes = Estado(d, tipo);
      for (const auto& [porta, resposta] : Portas(*cliente, tipo, d)) {
        EXPECT_EQ(resposta.status, 500) << porta << ": " << resposta.corpo;
        const std::string erro = resposta.Erro();
        if (porta == "account's document") {
          EXPECT_NE(erro.find("só são preenchidos pelos métodos que lançam documentos"), std::string::npos) << erro;
        } else {
          EXPECT_NE(erro.find(" " + N(d.chave) + " foi lançad"), std::string::npos) << porta << ": " << erro;
          EXPECT_NE(erro.find("desfaça o lançamento antes de alterá-"), std::string::npos) << porta << ": " << erro;
        }
        kvt::teste::ExpectSemTextoDoMotor(resposta);
      }
      EXPECT_EQ(Estado(d, tipo), antes);
    }
    // Undone, the document's rows are its client's again.
    ASSERT_EQ(Desfazer(rest(), tipo.origem, d.chave, tipo.tipoConta, true).CorpoOuErro(), "[true]");
    if (tipo.origem == core::tdManutencaoFrota) continue;  // its undo removes its condition
    EXPECT_EQ(kvt::teste::AtualizarRest(comum, "TBD_ParcelasCondicaoPagamentoDoc", d.parcela, {{"NVALORTOTAL", 79.0}})
                  .CorpoOuErro(),
              "[true]");
  }
}

TEST_F(LancamentosFechadosTest, AnUnpostedDocumentStaysWritableAndPostsWhatItHolds) {
  ClienteRest comum = Comum();
  const TipoLancado& manutencao = TiposLancados()[0];
  const Documento d = NovoDocumento(manutencao);
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ParcelasCondicaoPagamentoDoc", d.parcela,
                                      {{"DDATA_VENCIMENTO", "15/04/2025"}})
                .CorpoOuErro(),
            "[true]");
  EXPECT_EQ(kvt::teste::AtualizarRest(comum, "TBD_ParcelasCondicaoPagamentoDoc", d.parcela,
                                      {{"DDATA_VENCIMENTO", "20/04/2025"}})
                .CorpoOuErro(),
            "[true]");
  ASSERT_EQ(Lancar(manutencao, d).CorpoOuErro(), "[true]");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 8 AND NDOCORIGEM = " + N(d.chave) +
                    " AND DTVENCIMENTO = '2025-04-20' AND NVALORTOTAL = 80"),
            1);
}

// The origin of an account is written by the posting methods alone: moved
// away it let the next posting take the document for unposted (twice the
// payable), and a loose account naming a document blocked its posting.
TEST_F(LancamentosFechadosTest, TheOriginOfAnAccountIsWrittenOnlyByThePostingMethods) {
  ClienteRest comum = Comum();
  const TipoLancado& manutencao = TiposLancados()[0];
  const Documento postada = NovoDocumento(manutencao);
  ASSERT_EQ(Lancar(manutencao, postada).CorpoOuErro(), "[true]");
  const int conta = PrimeiraConta(2, manutencao.origem, postada.chave);
  const Documento aberta = NovoDocumento(manutencao);
  // A 0,01 account with the origin given.
  const auto avulsa = [&](const json& origem) {
    json conta = {
        {"TDESCRICAO", "Avulsa"}, {"NVALOR", 0.01},   {"NVALORTOTAL", 0.01},    {"NSTATUS", 1},
        {"NPARCELA", 1},          {"NQTDPARCELA", 1}, {"NCHEMPRESA", empresa_}, {"DTVENCIMENTO", "10/04/2025"}};
    conta.update(origem);
    return conta;
  };
  const std::int64_t auditoria = Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL");
  for (ClienteRest* cliente : {&comum, &rest()}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    const std::vector<std::pair<std::string, RespostaRest>> recusadas = {
        {"document moved", kvt::teste::AtualizarRest(*cliente, "TBD_ContaPagar", conta, {{"NDOCORIGEM", 999}})},
        {"kind moved", kvt::teste::AtualizarRest(*cliente, "TBD_ContaPagar", conta, {{"NTIPODOCORIGEM", 1}})},
        {"payable naming an unposted document",
         kvt::teste::InserirRest(*cliente, "TBD_ContaPagar",
                                 avulsa(json{{"NTIPODOCORIGEM", 8}, {"NDOCORIGEM", aberta.chave}}))},
        {"receivable naming it as text",
         kvt::teste::InserirRest(*cliente, "TBD_ContaReceber",
                                 avulsa(json{{"NTIPODOCORIGEM", "8"}, {"NDOCORIGEM", N(aberta.chave)}}))},
    };
    for (const auto& [porta, r] : recusadas) {
      EXPECT_EQ(r.status, 500) << porta << ": " << r.corpo;
      EXPECT_NE(r.Erro().find("NTIPODOCORIGEM e NDOCORIGEM da tabela"), std::string::npos) << porta << ": " << r.Erro();
    }
    // A loose account names no document, and a whole row saved as read
    // leaves the origin as it is.
    EXPECT_EQ(
        kvt::teste::InserirRest(*cliente, "TBD_ContaPagar", avulsa(json{{"NTIPODOCORIGEM", 1}, {"NDOCORIGEM", 0}}))
            .status,
        200);
    EXPECT_EQ(kvt::teste::AtualizarRest(*cliente, "TBD_ContaPagar", conta,
                                        {{"NTIPODOCORIGEM", 8}, {"NDOCORIGEM", postada.chave}, {"MOBSERVACAO", "ok"}})
                  .CorpoOuErro(),
              "[true]");
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TAUDITORIAGERAL"), auditoria + 4);
  EXPECT_EQ(ContasDo(2, manutencao.origem, postada.chave), 1);
  EXPECT_EQ(ContasDo(2, manutencao.origem, aberta.chave), 0);

  // The posted one is refused a second posting; the open one posts its
  // own 80,00.
  const RespostaRest segunda = Lancar(manutencao, postada);
  EXPECT_EQ(segunda.status, 500);
  EXPECT_NE(segunda.Erro().find("já foi lançada no financeiro"), std::string::npos) << segunda.Erro();
  EXPECT_EQ(ContasDo(2, manutencao.origem, postada.chave), 1);
  ASSERT_EQ(Lancar(manutencao, aberta).CorpoOuErro(), "[true]");
  EXPECT_EQ(ContasDo(2, manutencao.origem, aberta.chave), 1);
}

TEST_F(LancamentosFechadosTest, UndoingADocumentNeverPostedChangesNothing) {
  const TipoLancado& manutencao = TiposLancados()[0];
  const Documento d = NovoDocumento(manutencao);
  const std::string antes = Estado(d, manutencao);
  const RespostaRest comErro = Desfazer(rest(), manutencao.origem, d.chave, 2, true);
  EXPECT_EQ(comErro.status, 500);
  EXPECT_EQ(comErro.Erro(), "O documento não está lançado no financeiro.");
  EXPECT_EQ(Desfazer(rest(), manutencao.origem, d.chave, 2, false).CorpoOuErro(), "[true]");
  // Its payment condition stays, and it posts from it.
  EXPECT_EQ(Estado(d, manutencao), antes);
  ASSERT_EQ(Lancar(manutencao, d).CorpoOuErro(), "[true]");
  EXPECT_EQ(ContasDo(2, manutencao.origem, d.chave), 1);
  // A real posting's undo does what it always did: the payable and the
  // condition go, and the maintenance is no longer posted.
  ASSERT_EQ(Desfazer(rest(), manutencao.origem, d.chave, 2, true).CorpoOuErro(), "[true]");
  EXPECT_EQ(ContasDo(2, manutencao.origem, d.chave), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONDICAO_PAGAMENTO_DOCUMENTO WHERE CHAVE = " + N(d.condicao)), 0);
  EXPECT_EQ(
      Inteiro("SELECT COUNT(*) FROM TDOCUMENTOS_LANCADOS WHERE NTIPODOCORIGEM = 8 AND NDOCORIGEM = " + N(d.chave)), 0);
}

}  // namespace
}  // namespace kvt::fleet::testes
