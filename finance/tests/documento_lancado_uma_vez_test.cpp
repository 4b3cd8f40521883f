// A document is posted to finance once per account type: every posting
// method over HTTP refuses a document that has accounts of that posting,
// naming it and its accounts, until the posting is undone; a posting left
// without accounts by a delete of its own is posted again; clients posting
// the same document at once, as the master and as an ordinary user, leave
// one posting and hear the refusal.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/enums/tipos.h"
#include "core/json/dataset_json.h"
#include "finance/origins/origens_documento.h"
#include "finance/posting/documentos_lancados.h"
#include "finance/tests/financeiro_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::finance::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

// Kinds the area that owns them posts as payables; the others as receivables.
const std::set<int> kOrigensAPagar{core::tdDespesaFrota,
                                   core::tdDespesaFuncionario,
                                   core::tdComissao,
                                   core::tdFaturaCartao,
                                   core::tdManutencaoFrota,
                                   core::tdDocsExamesFunc,
                                   core::tdDocsVeiculo,
                                   core::tdRecebimento,
                                   core::tdDespesaPacoteViagem,
                                   core::tdSangriaCaixaPlanilhaViagem,
                                   core::tdContasPagar};
// Kinds whose posting finance knows how to undo.
const std::set<int> kOrigensDesfeitas{core::tdDespesaFrota,
                                      core::tdUtilizacaoFrota,
                                      core::tdDespesaFuncionario,
                                      core::tdComissao,
                                      core::tdManutencaoFrota,
                                      core::tdPedidoVenda,
                                      core::tdViagemPlanilha,
                                      core::tdMulta,
                                      core::tdDespesaPacoteViagem,
                                      core::tdVendaPacoteViagem,
                                      core::tdItemVendaPacoteViagem,
                                      core::tdExtraVendaPacoteViagem,
                                      core::tdReceitasAvulsasPacoteViagem,
                                      core::tdAbastecimentoFrota,
                                      core::tdReembolsosVendasPacoteViagem,
                                      core::tdComissoesRecebidasTerceirosVendaPacoteViagem};

class DocumentoLancadoUmaVezTest : public FinanceiroServidorTeste {
 protected:
  static constexpr const char* kCaixa = "caixa";
  static constexpr const char* kSenhaCaixa = "senha-caixa";
  static constexpr int kMetodos = 5;

  void SetUp() override {
    FinanceiroServidorTeste::SetUp();
    salvo_ = Origens();
    // The documents of other areas: each kind flags its document as the
    // real areas do; receipts (14) and package sales (22) register nothing.
    for (int origem = core::tdDespesaFrota; origem < core::EnumCount<core::TOrigemDocumento>(); ++origem) {
      ManipuladorOrigem m;
      m.MarcarLancado = [](core::RequestContext&, int, bool) { return true; };
      Origens().Registrar(origem, origem == core::tdRecebimento || origem == core::tdVendaPacoteViagem
                                      ? ManipuladorOrigem{}
                                      : std::move(m));
    }
    c_ = banco().CriarCadastroBasico();
    // An ordinary user who may post receivables and payables.
    const int grupo = banco().Inserir("TGRUPOSPERMISSOES", "TDESCRICAO, LCONTROLE_TOTAL", "'Caixas', 'F'");
    banco().Inserir("TPERMISSOES_FINANCEIRO", "NCHGRUPOPERMISSOES, LCONTASREC_CADASTRAR, LCONTASPAG_CADASTRAR",
                    N(grupo) + ", 1, 1");
    const kvt::teste::ColunasNomeUsuario nome = kvt::teste::NomeUsuarioEmColunas("caixa");
    DefinirSenha(banco().Inserir("TUSUARIOS", nome.colunas + ", LATIVO, NCHGRUPOPERMISSOES",
                                 nome.valores + ", 'T', " + N(grupo)),
                 kSenhaCaixa);
  }

  void TearDown() override {
    Origens() = salvo_;
    FinanceiroServidorTeste::TearDown();
  }

  // A condition of two instalments adding up to 46,00.
  int Condicao() {
    const int condicao =
        banco().Inserir("TCONDICAO_PAGAMENTO_DOCUMENTO", "NVALOR, NVALORTOTAL, NQTD_PARCELAS", "46, 46, 2");
    for (const auto& [numero, valor, vencimento] :
         {std::tuple{1, "30", "2026-04-10"}, std::tuple{2, "16", "2026-05-10"}}) {
      banco().Inserir("TPARCELAS_COND_PAGAMENTO_DOC",
                      "NCHCOND_PAGAMENTO_DOC, NPARCELA, NVALOR, NJUROS, NACRESCIMOS, NDESCONTO, NVALORTOTAL, "
                      "DDATA_VENCIMENTO, NCHTIPO_PAGAMENTO",
                      N(condicao) + ", " + N(numero) + ", " + valor + ", 0, 0, 0, " + valor + ", '" + vencimento +
                          "', " + N(c_.dinheiroReceber));
    }
    return condicao;
  }

  // Two instalment rows as a client sends them to UpdateLancarNovaContaComParcelas.
  std::string ParcelasCliente() {
    core::db::RowSet linhas = ctx().Conexao().Query(
        "SELECT CAST('2026-04-10' AS TIMESTAMP) DATA_VENCIMENTO, CAST(30 AS DOUBLE PRECISION) NVALOR,"
        " CAST(0 AS DOUBLE PRECISION) NJUROS, CAST(0 AS DOUBLE PRECISION) NDESCONTO,"
        " CAST(0 AS DOUBLE PRECISION) NACRESCIMOS, CAST(30 AS DOUBLE PRECISION) NVALORTOTAL, 1 NPARCELA, " +
        N(c_.dinheiroReceber) +
        " NCHTIPO_PAGAMENTO, 1 PARCELA FROM RDB$DATABASE UNION ALL "
        "SELECT CAST('2026-05-10' AS TIMESTAMP), 16, 0, 0, 0, 16, 2, " +
        N(c_.dinheiroReceber) + ", 2 FROM RDB$DATABASE");
    return core::KVTClientDataSetToJson(linhas);
  }

  // The posting of the document by one of the five posting methods.
  ChamadaCorrida Lancamento(int metodo, int tipoConta, int origem, int documento) {
    const std::string empresa = N(c_.empresa), tipo = N(tipoConta), o = N(origem), d = N(documento),
                      pessoa = N(c_.entidade);
    switch (metodo % kMetodos) {
      case 0:
        return {"TdmServerFinanceiro",
                "LancarDocumentoFinanceiro",
                {empresa, N(Condicao()), tipo, o, d, pessoa, "0", "0", "15/04/2026", "46,00"},
                ""};
      case 1:
        return {"TdmServerFinanceiro",
                "AcceptLancarDocumentoFinanceiroEX",
                {empresa, N(Condicao()), tipo, o, d, pessoa, "0", "0", "15/04/2026", "false"},
                "[[],[]]"};
      case 2:
        return {"TdmServerFinanceiro",
                "LancarDocumentoFinanceiroEX2",
                {empresa, N(Condicao()), tipo, o, d, pessoa, "0", "0", "15/04/2026", "false"},
                ""};
      case 3:
        return {
            "TdmServerFinanceiro", "LancarNovaConta", {empresa, tipo, o, d, "46", pessoa, "0", "0", "0", "46122"}, ""};
      default:
        return {
            "TdmServerFinanceiro",
            "UpdateLancarNovaContaComParcelas",
            {empresa, tipo, o, d, pessoa, "Maria", "01/04/2026", "false", "false", "0", N(c_.contaBancaria), "", "0"},
            ParcelasCliente()};
    }
  }

  RespostaRest Lancar(int metodo, int tipoConta, int origem, int documento) {
    const ChamadaCorrida c = Lancamento(metodo, tipoConta, origem, documento);
    return rest().Chamar(c.classe, c.metodo, c.segmentos, c.corpo);
  }

  static const char* Contas(int tipoConta) { return tipoConta == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR"; }

  // The document's accounts, "5|6".
  std::string ContasDocumento(int tipoConta, int origem, int documento) {
    return banco().Texto(std::string("SELECT LIST(CHAVE, '|') FROM (SELECT CHAVE FROM ") + Contas(tipoConta) +
                         " WHERE NTIPODOCORIGEM = " + N(origem) + " AND NDOCORIGEM = " + N(documento) +
                         " ORDER BY CHAVE)");
  }
  std::int64_t Registros(int tipoConta, int origem, int documento) {
    return banco().Inteiro("SELECT COUNT(*) FROM TDOCUMENTOS_LANCADOS WHERE NTIPOCONTA = " + N(tipoConta) +
                           " AND NTIPODOCORIGEM = " + N(origem) + " AND NDOCORIGEM = " + N(documento));
  }
  std::int64_t PrimeirasParcelas(int tipoConta, int origem, int documento) {
    return banco().Inteiro(std::string("SELECT COUNT(*) FROM ") + Contas(tipoConta) +
                           " WHERE NPARCELA = 1 AND NTIPODOCORIGEM = " + N(origem) +
                           " AND NDOCORIGEM = " + N(documento));
  }

  // The accounts of a posting of two instalments, as the sentence names them.
  std::string DuasContas(int tipoConta, int origem, int documento) {
    const std::string chaves = ContasDocumento(tipoConta, origem, documento);
    const std::size_t barra = chaves.find('|');
    return std::string(tipoConta == 1 ? "contas a receber " : "contas a pagar ") + chaves.substr(0, barra) + " a " +
           chaves.substr(barra + 1);
  }

  CadastroBasico c_;
  RegistroOrigens salvo_;
};

TEST(DocumentoJaLancadoTest, TheSentenceNamesTheDocumentAndItsAccountsInRuns) {
  EXPECT_EQ(MensagemDocumentoJaLancado(1, core::tdPedidoVenda, 2, {5, 6, 7, 8}),
            "O pedido de venda 2 já foi lançado no financeiro (contas a receber 5 a 8); desfaça o lançamento antes "
            "de lançá-lo de novo.");
  EXPECT_EQ(MensagemDocumentoJaLancado(2, core::tdManutencaoFrota, 3, {9}),
            "A manutenção da frota 3 já foi lançada no financeiro (conta a pagar 9); desfaça o lançamento antes de "
            "lançá-la de novo.");
  EXPECT_EQ(MensagemDocumentoJaLancado(2, core::tdRecebimento, 4, {3, 5, 6, 9}),
            "O recebimento 4 já foi lançado no financeiro (contas a pagar 3, 5 a 6 e 9); desfaça o lançamento antes "
            "de lançá-lo de novo.");
}

// Every kind that names a document, each posted by one method, sent again
// by the next, undone where its kind can be and posted once more.
TEST_F(DocumentoLancadoUmaVezTest, EveryKindIsPostedOnceUntilItsPostingIsUndone) {
  for (int origem = core::tdDespesaFrota; origem < core::EnumCount<core::TOrigemDocumento>(); ++origem) {
    SCOPED_TRACE("kind " + N(origem));
    const int documento = 100 + origem;
    const int tipo = kOrigensAPagar.count(origem) ? 2 : 1;
    const RespostaRest primeira = Lancar(origem, tipo, origem, documento);
    ASSERT_EQ(primeira.status, 200) << primeira.corpo;
    const std::string contas = ContasDocumento(tipo, origem, documento);
    ASSERT_FALSE(contas.empty());

    const RespostaRest segunda = Lancar(origem + 1, tipo, origem, documento);
    EXPECT_EQ(segunda.status, 500);
    EXPECT_NE(segunda.Erro().find(" " + N(documento) + " já foi lança"), std::string::npos) << segunda.Erro();
    EXPECT_NE(segunda.Erro().find("desfaça o lançamento antes de lançá-l"), std::string::npos) << segunda.Erro();
    EXPECT_EQ(ContasDocumento(tipo, origem, documento), contas);
    EXPECT_EQ(Registros(tipo, origem, documento), 1);
    // The other ledger is another posting.
    EXPECT_EQ(Lancar(origem + 2, 3 - tipo, origem, documento).status, 200);

    const RespostaRest desfazer = rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                                                {N(origem), N(documento), N(tipo), "true"});
    if (!kOrigensDesfeitas.count(origem)) {
      EXPECT_EQ(desfazer.Erro(), "Estorno de lançamento não implementado.");
      EXPECT_EQ(Lancar(origem + 3, tipo, origem, documento).status, 500);
      EXPECT_EQ(ContasDocumento(tipo, origem, documento), contas);
      continue;
    }
    ASSERT_EQ(desfazer.status, 200) << desfazer.corpo;
    EXPECT_EQ(Registros(tipo, origem, documento), 0);
    const RespostaRest depois = Lancar(origem + 3, tipo, origem, documento);
    EXPECT_EQ(depois.status, 200) << depois.corpo;
    EXPECT_EQ(PrimeirasParcelas(tipo, origem, documento), 1);
  }
}

// The cases a company met, each sent twice, with the refusal in words.
TEST_F(DocumentoLancadoUmaVezTest, TheRefusalNamesTheDocumentAndItsAccounts) {
  struct Caso {
    int origem;
    int tipoConta;
    const char* documento;  // as the sentence starts
    const char* lancado;    // "lançado ... lançá-lo"
  };
  for (const Caso& c : {Caso{core::tdManutencaoFrota, 2, "A manutenção da frota", "lançada"},
                        Caso{core::tdPedidoVenda, 1, "O pedido de venda", "lançado"},
                        Caso{core::tdRecebimento, 2, "O recebimento", "lançado"},
                        Caso{core::tdVendaPacoteViagem, 1, "A venda de pacote de viagem", "lançada"}}) {
    SCOPED_TRACE(c.documento);
    ASSERT_EQ(Lancar(0, c.tipoConta, c.origem, 2).status, 200);
    const std::string pronome = std::string(c.lancado) == "lançada" ? "lançá-la" : "lançá-lo";
    const std::string esperado = std::string(c.documento) + " 2 já foi " + c.lancado + " no financeiro (" +
                                 DuasContas(c.tipoConta, c.origem, 2) + "); desfaça o lançamento antes de " + pronome +
                                 " de novo.";
    for (int metodo = 0; metodo < kMetodos; ++metodo) {
      const RespostaRest r = Lancar(metodo, c.tipoConta, c.origem, 2);
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), esperado) << "method " << metodo;
    }
    EXPECT_EQ(PrimeirasParcelas(c.tipoConta, c.origem, 2), 1);
  }
  // A paid account keeps the refusal: a retry never doubles a paid debt.
  banco().Executar("UPDATE TCONTASRECEBER SET NSTATUS = 2 WHERE NTIPODOCORIGEM = 12 AND NDOCORIGEM = 2");
  EXPECT_EQ(Lancar(2, 1, core::tdPedidoVenda, 2).status, 500);
  EXPECT_EQ(PrimeirasParcelas(1, core::tdPedidoVenda, 2), 1);
}

// Accounts an older door deleted leave their posting's row behind: the next
// posting finds no account and posts.
TEST_F(DocumentoLancadoUmaVezTest, APostingWhoseAccountsWereDeletedIsPostedAgain) {
  ASSERT_EQ(Lancar(0, 2, core::tdRecebimento, 7).status, 200);
  banco().Executar("DELETE FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 14 AND NDOCORIGEM = 7");
  EXPECT_EQ(Registros(2, core::tdRecebimento, 7), 1);
  const RespostaRest r = Lancar(3, 2, core::tdRecebimento, 7);
  EXPECT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(Registros(2, core::tdRecebimento, 7), 1);
  EXPECT_EQ(PrimeirasParcelas(2, core::tdRecebimento, 7), 1);
}

// Clients posting one document at once by the different methods: one
// posting stays, every other client is refused naming its accounts (or told
// to try again). Receipts and package sales have no row of their own to
// lock: the table's key alone keeps them apart.
TEST_F(DocumentoLancadoUmaVezTest, ClientsPostingOneDocumentAtOnceLeaveOnePosting) {
  struct Usuario {
    const char* usuario;
    const char* senha;
  };
  int documento = 1000;
  for (const Usuario& u : {Usuario{kUsuario, kSenha}, Usuario{kCaixa, kSenhaCaixa}}) {
    for (const int origem : {core::tdRecebimento, core::tdVendaPacoteViagem}) {
      const int tipo = kOrigensAPagar.count(origem) ? 2 : 1;
      for (const int clientes : {2, 8}) {
        SCOPED_TRACE(std::string(u.usuario) + ", kind " + N(origem) + ", " + N(clientes) + " clients");
        std::vector<std::vector<ChamadaCorrida>> chamadas(4);
        kvt::teste::CorridaRest(
            Porta(), u.usuario, u.senha, clientes, 4,
            [&](int rodada) {
              ++documento;
              auto& c = chamadas[static_cast<std::size_t>(rodada)];
              c.clear();
              for (int cliente = 0; cliente < clientes; ++cliente) {
                c.push_back(Lancamento(cliente + rodada, tipo, origem, documento));
              }
            },
            [&](int cliente, int rodada) {
              return chamadas[static_cast<std::size_t>(rodada)][static_cast<std::size_t>(cliente)];
            },
            [&](int, const std::vector<RespostaRest>& respostas) {
              int lancaram = 0;
              const std::string contas = ContasDocumento(tipo, origem, documento);
              for (const RespostaRest& r : respostas) {
                kvt::teste::ExpectSemTextoDoMotor(r);
                if (r.status == 200) {
                  ++lancaram;
                } else if (r.status != 409) {
                  EXPECT_EQ(r.status, 500) << r.corpo;
                  EXPECT_NE(r.Erro().find(" " + N(documento) + " já foi lançad"), std::string::npos) << r.Erro();
                  EXPECT_NE(r.Erro().find(contas.substr(0, contas.find('|'))), std::string::npos) << r.Erro();
                }
              }
              EXPECT_EQ(lancaram, 1);
              EXPECT_EQ(PrimeirasParcelas(tipo, origem, documento), 1);
              EXPECT_EQ(Registros(tipo, origem, documento), 1);
            });
      }
    }
  }
}

}  // namespace
}  // namespace kvt::finance::testes
