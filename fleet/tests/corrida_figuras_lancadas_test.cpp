// A document posted by one client while the others change what the posting
// reads (its value, its instalment, its items) or delete it, all released
// together over HTTP, two and eight clients, as the master and as an
// ordinary user; and the same writes racing the posting's undo. The
// posting and the writes take the document's row first, so they run one
// after the other: a posting is for the figures the document has, a write
// that passed came before the posting (or after its undo), a write refused
// for the posting changed nothing, and no posting outlives its document.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/enums/tipos.h"
#include "fleet/tests/frota_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;
using nlohmann::json;

// A kind of document posted to finance, as the race writes it.
struct KindCorridaLancada {
  const char* nome;
  int origem;
  int tipoConta;
  const char* tabela;
  const char* classe;
  const char* colunaValor;
  // The items' class and table and the column naming the document; none
  // for a kind without items.
  const char* classeItem;
  const char* tabelaItem;
  const char* colunaItem;
  // Posted by its own method (the refuelling's), which reads the value;
  // otherwise by LancarDocumentoFinanceiro, which reads the instalments.
  const char* classeLancar;
  const char* metodoLancar;
  const char* metodoDesfazer;
};

const KindCorridaLancada kKindsCorridaLancada[] = {
    {"maintenance", core::tdManutencaoFrota, 2, "TMANUTENCOES_FROTA", "TBD_ManutencoesFrota", "NVALOR_MANUTENCAO",
     "TBD_ItensManutencao", "TITENS_MANUTENCAO", "NCHMANUTENCAO_FROTA", nullptr, nullptr, nullptr},
    {"package sale", core::tdVendaPacoteViagem, 1, "TVENDAS_PACOTES_VIAGENS", "TBD_VendasPacotesViagens",
     "NVALOR_PACOTE", "TBD_ItensVendasPacotesViagens", "TITENS_VENDA_PACOTE_VIAGEM", "NCHVENDA_PACOTE_VIAGEM", nullptr,
     nullptr, nullptr},
    {"refuelling", core::tdAbastecimentoFrota, 2, "TABASTECIMENTO_FROTA", "TBD_AbastecimentoFrota", "NVALOR", nullptr,
     nullptr, nullptr, "TdmServerAbastecimentosFrota", "UpdateLancaFinanceiroAbastecimentoFrota",
     "UpdateEstornaLancamentoFinanceiroAbastecimentoFrota"},
};

void PrintTo(const KindCorridaLancada& k, std::ostream* os) { *os << k.nome; }

// The writes a round's other clients send, one each, in turn.
enum EscritaCorrida { kValor, kParcela, kItemNovo, kItemExcluido, kDocumentoExcluido, kEscritasCorrida };

struct DocumentoCorrida {
  int chave = 0;
  int item = 0;
  int condicao = 0;
  int parcela = 0;
};

class CorridaFigurasLancadasTest : public FrotaServidorTeste, public testing::WithParamInterface<KindCorridaLancada> {
 protected:
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    fornecedor_ = InserirLinha("TENTIDADES", "TDESCRICAO", "'Oficina e posto'");
    veiculo_ = NovoVeiculo("Van corrida");
    cliente_ = NovoMotorista("Cliente da corrida");
    // An ordinary user who may post and undo payables and receivables.
    const int grupo = InserirLinha("TGRUPOSPERMISSOES", "TDESCRICAO, LCONTROLE_TOTAL", "'Lançadores', 'F'");
    InserirLinha("TPERMISSOES_FINANCEIRO",
                 "NCHGRUPOPERMISSOES, LCONTASPAG_ACESSAR, LCONTASPAG_CADASTRAR, LCONTASPAG_EXCLUIR, "
                 "LCONTASREC_ACESSAR, LCONTASREC_CADASTRAR, LCONTASREC_EXCLUIR",
                 N(grupo) + ", 1, 1, 1, 1, 1, 1");
    const kvt::teste::ColunasNomeUsuario nome = kvt::teste::NomeUsuarioEmColunas("lancador");
    const int usuario =
        InserirLinha("TUSUARIOS", nome.colunas + ", LATIVO, NCHGRUPOPERMISSOES", nome.valores + ", 'T', " + N(grupo));
    DefinirSenha(usuario, "senha-lancador");
  }

  // A document of 350.00 with one item and a condition of one instalment
  // of 350.00 linked to it.
  DocumentoCorrida Novo(const KindCorridaLancada& k) {
    DocumentoCorrida d;
    if (k.origem == core::tdManutencaoFrota) {
      d.chave = InserirLinha(k.tabela, "NCHEMPRESA, NCHVEICULO, NCHFORNECEDOR, DDATA_MANUTENCAO, NVALOR_MANUTENCAO",
                             N(empresa_) + ", " + N(veiculo_) + ", " + N(fornecedor_) + ", '2025-03-10', 350");
      d.item = InserirLinha(k.tabelaItem, "NCHMANUTENCAO_FROTA, TDESCRICAO, NVALOR, NQUANTIDADE, NVALOR_TOTAL",
                            N(d.chave) + ", 'Freios', 350, 1, 350");
    } else if (k.origem == core::tdVendaPacoteViagem) {
      d.chave = InserirLinha(k.tabela, "TDESCRICAO, NCHCLIENTE, NVALOR_PACOTE, NCHEMPRESA",
                             "'Pacote', " + N(cliente_) + ", 350, " + N(empresa_));
      d.item = InserirLinha(k.tabelaItem, "NCHVENDA_PACOTE_VIAGEM, TDESCRICAO, NVALOR", N(d.chave) + ", 'Hotel', 350");
    } else {
      d.chave = InserirLinha(k.tabela,
                             "NCHVEICULO, NCHPOSTO_ABASTECIMENTO, NTIPO_COMBUSTIVEL, DDATA_HORA, NVALOR, "
                             "NQTD_ABASTECIDA, NKM",
                             N(veiculo_) + ", " + N(fornecedor_) + ", 1, '2025-03-10 08:30', 350, 60, 10500");
    }
    d.condicao = CondicaoAPagar("350");
    d.parcela = static_cast<int>(
        Inteiro("SELECT MAX(CHAVE) FROM TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " + N(d.condicao)));
    InserirLinha("TVINCULO_DOC_COND_PAG_DOC", "NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO",
                 N(d.condicao) + ", " + N(k.origem) + ", " + N(d.chave));
    return d;
  }

  ChamadaCorrida Lancar(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    if (k.classeLancar) return {k.classeLancar, k.metodoLancar, {N(d.chave)}, ""};
    const int entidade = k.tipoConta == 1 ? cliente_ : fornecedor_;
    return {"TdmServerFinanceiro",
            "LancarDocumentoFinanceiro",
            {N(empresa_), N(d.condicao), N(k.tipoConta), N(k.origem), N(d.chave), N(entidade), "0", "0", "10/03/2025",
             "350"},
            ""};
  }
  ChamadaCorrida Desfazer(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    if (k.metodoDesfazer) return {k.classeLancar, k.metodoDesfazer, {N(d.chave)}, ""};
    return {"TdmServerFinanceiro",
            "DesfazerLancamentoFinanceiro",
            {N(k.origem), N(d.chave), N(k.tipoConta), "true"},
            ""};
  }

  // The write of client `cliente` (from 1) in round `rodada`: with two
  // clients the rounds take the writes in turn, with eight every round
  // sends them all. A kind without items changes its value instead.
  ChamadaCorrida Escrever(const KindCorridaLancada& k, const DocumentoCorrida& d, int cliente, int rodada) {
    int escrita = (cliente - 1 + rodada) % kEscritasCorrida;
    if (!k.classeItem && (escrita == kItemNovo || escrita == kItemExcluido)) escrita = kValor;
    const auto atualizar = [](const char* classe, int chave, const json& campos) {
      return ChamadaCorrida{"TServerMethods", "UpdateAtualizarDados", {N(chave)}, kvt::teste::DeltaRest(classe, campos)};
    };
    const auto excluir = [](const char* classe, int chave) {
      return ChamadaCorrida{"TServerMethods", "CancelExcluirDados", {classe, N(chave)}, ""};
    };
    switch (escrita) {
      case kValor:
        return atualizar(k.classe, d.chave, {{k.colunaValor, 400.0 + cliente}});
      case kParcela:
        return atualizar("TBD_ParcelasCondicaoPagamentoDoc", d.parcela, {{"NVALOR", 420.0}, {"NVALORTOTAL", 420.0}});
      case kItemNovo: {
        json item = {{k.colunaItem, d.chave}, {"TDESCRICAO", "Extra"}, {"NVALOR", 70.0}};
        if (k.origem == core::tdManutencaoFrota) {
          item["NQUANTIDADE"] = 1.0;
          item["NVALOR_TOTAL"] = 70.0;
        }
        return {"TServerMethods", "AcceptInserirDados", {}, kvt::teste::DeltaRest(k.classeItem, item)};
      }
      case kItemExcluido:
        return excluir(k.classeItem, d.item);
      default:
        return excluir(k.classe, d.chave);
    }
  }

  // What a posting of the document read, as stored now: the document's row
  // (absent when deleted), its items and its instalments.
  std::string Figuras(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    std::string sql = "SELECT (SELECT LIST(CAST(" + std::string(k.colunaValor) + " AS NUMERIC(18, 2))) FROM " +
                      k.tabela + " WHERE CHAVE = " + N(d.chave) +
                      ") || '/' || COALESCE((SELECT LIST(CAST(NVALOR AS NUMERIC(18, 2))) FROM "
                      "TPARCELAS_COND_PAGAMENTO_DOC WHERE NCHCOND_PAGAMENTO_DOC = " +
                      N(d.condicao) + "), '')";
    if (k.tabelaItem) {
      sql += " || '/' || COALESCE((SELECT LIST(CHAVE || ':' || NVALOR) FROM " + std::string(k.tabelaItem) +
             " WHERE " + k.colunaItem + " = " + N(d.chave) + "), '')";
    }
    const core::db::RowSet linha = ctx().Conexao().Query(sql + " FROM RDB$DATABASE");
    return linha.IsNull(0, 0) ? "deleted" : linha.AsText(0, 0);
  }

  std::string TabelaContas(const KindCorridaLancada& k) { return k.tipoConta == 1 ? "TCONTASRECEBER" : "TCONTASPAGAR"; }
  std::int64_t Contas(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    return Inteiro("SELECT COUNT(*) FROM " + TabelaContas(k) + " WHERE NTIPODOCORIGEM = " + N(k.origem) +
                   " AND NDOCORIGEM = " + N(d.chave));
  }
  // The posting's total in cents, and the figure it was made from as the
  // document stores it now: the value the refuelling's own method reads,
  // or the instalments LancarDocumentoFinanceiro reads.
  std::int64_t TotalLancado(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    return Inteiro("SELECT CAST(SUM(NVALORTOTAL) * 100 AS BIGINT) FROM " + TabelaContas(k) +
                   " WHERE NTIPODOCORIGEM = " + N(k.origem) + " AND NDOCORIGEM = " + N(d.chave));
  }
  std::int64_t TotalGuardado(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    if (k.classeLancar) {
      return Inteiro("SELECT CAST(NVALOR * 100 AS BIGINT) FROM " + std::string(k.tabela) + " WHERE CHAVE = " +
                     N(d.chave));
    }
    return Inteiro("SELECT CAST(SUM(NVALOR) * 100 AS BIGINT) FROM TPARCELAS_COND_PAGAMENTO_DOC "
                   "WHERE NCHCOND_PAGAMENTO_DOC = " +
                   N(d.condicao));
  }
  bool Existe(const KindCorridaLancada& k, const DocumentoCorrida& d) {
    return Inteiro("SELECT COUNT(*) FROM " + std::string(k.tabela) + " WHERE CHAVE = " + N(d.chave)) == 1;
  }

  // A reply is a success, a conflict to try again, or a sentence.
  static void ExpectRespostaDeCorrida(const RespostaRest& r) {
    kvt::teste::ExpectSemTextoDoMotor(r);
    EXPECT_TRUE(r.status == 200 || r.status == 409 || (r.status == 500 && !r.Erro().empty())) << r.corpo;
  }
  // The replies of a round, for a failure's message.
  static std::string Respostas(const std::vector<RespostaRest>& respostas) {
    std::string texto;
    for (const RespostaRest& r : respostas) texto += "\n" + N(r.status) + " " + r.corpo;
    return texto;
  }
  static bool RecusadaPeloLancamento(const RespostaRest& r) {
    return r.status == 500 && r.Erro().find(" no financeiro") != std::string::npos &&
           r.Erro().find("desfaça o lançamento antes de alterá-") != std::string::npos;
  }

  // The race as each user, with `clientes` clients, over fresh documents.
  void Correr(int clientes, const std::function<void(DocumentoCorrida&)>& preparar,
              const std::function<ChamadaCorrida(const DocumentoCorrida&, int cliente, int rodada)>& chamada,
              const std::function<void(const DocumentoCorrida&, const std::vector<RespostaRest>&)>& conferir) {
    const kvt::teste::UsuarioCorrida usuarios[] = {{kUsuario, kSenha}, {"lancador", "senha-lancador"}};
    constexpr int kRodadas = 20;
    for (const kvt::teste::UsuarioCorrida& u : usuarios) {
      SCOPED_TRACE(u.usuario + ", " + N(clientes) + " clients");
      std::vector<DocumentoCorrida> documentos(kRodadas);
      kvt::teste::CorridaRest(
          Porta(), u.usuario, u.senha, clientes, kRodadas,
          [&](int rodada) { preparar(documentos[static_cast<std::size_t>(rodada)]); },
          [&](int cliente, int rodada) { return chamada(documentos[static_cast<std::size_t>(rodada)], cliente, rodada); },
          [&](int rodada, const std::vector<RespostaRest>& respostas) {
            SCOPED_TRACE("round " + N(rodada));
            for (const RespostaRest& r : respostas) ExpectRespostaDeCorrida(r);
            conferir(documentos[static_cast<std::size_t>(rodada)], respostas);
          });
    }
  }

  int fornecedor_ = 0, veiculo_ = 0, cliente_ = 0;
};

TEST_P(CorridaFigurasLancadasTest, APostingAndWritesToWhatItReadsRunOneAfterTheOther) {
  const KindCorridaLancada& k = GetParam();
  for (const int clientes : {2, 8}) {
    Correr(
        clientes, [&](DocumentoCorrida& d) { d = Novo(k); },
        [&](const DocumentoCorrida& d, int cliente, int rodada) {
          return cliente == 0 ? Lancar(k, d) : Escrever(k, d, cliente, rodada);
        },
        [&](const DocumentoCorrida& d, const std::vector<RespostaRest>& respostas) {
          const std::int64_t contas = Contas(k, d);
          EXPECT_EQ(respostas[0].status == 200, contas > 0) << respostas[0].corpo;
          if (contas > 0) {
            // Never a posting for figures the document no longer has, nor
            // one whose document is gone.
            EXPECT_TRUE(Existe(k, d)) << "a document deleted under its posting" << Respostas(respostas);
            EXPECT_EQ(TotalLancado(k, d), TotalGuardado(k, d)) << Figuras(k, d) << Respostas(respostas);
          }
          for (std::size_t i = 1; i < respostas.size(); ++i) {
            // Refused for the posting: the posting came first and stands.
            if (RecusadaPeloLancamento(respostas[i])) {
              EXPECT_GT(contas, 0) << respostas[i].Erro();
            }
          }
        });
  }
}

TEST_P(CorridaFigurasLancadasTest, AnUndoAndWritesToWhatThePostingReadRunOneAfterTheOther) {
  const KindCorridaLancada& k = GetParam();
  std::vector<std::string> lancadas;  // the figures each round's document was posted with
  for (const int clientes : {2, 8}) {
    Correr(
        clientes,
        [&](DocumentoCorrida& d) {
          d = Novo(k);
          const ChamadaCorrida c = Lancar(k, d);
          ASSERT_EQ(rest().Chamar(c.classe, c.metodo, c.segmentos).CorpoOuErro(), "[true]");
          lancadas.push_back(Figuras(k, d));
        },
        [&](const DocumentoCorrida& d, int cliente, int rodada) {
          return cliente == 0 ? Desfazer(k, d) : Escrever(k, d, cliente, rodada);
        },
        [&](const DocumentoCorrida& d, const std::vector<RespostaRest>& respostas) {
          const std::int64_t contas = Contas(k, d);
          EXPECT_EQ(respostas[0].status == 200, contas == 0) << respostas[0].corpo;
          if (contas > 0) {
            // The undo did not happen: no write passed, every figure stands.
            for (std::size_t i = 1; i < respostas.size(); ++i) EXPECT_NE(respostas[i].status, 200) << i;
            EXPECT_EQ(Figuras(k, d), lancadas.back()) << Respostas(respostas);
          }
        });
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CorridaFigurasLancadasTest, testing::ValuesIn(kKindsCorridaLancada),
                         [](const testing::TestParamInfo<KindCorridaLancada>& i) {
                           std::string nome;
                           for (const char* c = i.param.nome; *c; ++c) {
                             if (*c != ' ') nome += *c;
                           }
                           return nome;
                         });

}  // namespace
}  // namespace kvt::fleet::testes
