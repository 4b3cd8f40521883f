// A fine's payable undone by one client while another posts the fine again
// at the same moment, over HTTP, as the master and as an ordinary user: the
// undo and the posting take the fine's row first and run one after the
// other, so the fine is flagged as posted exactly when it has payables, and
// those are whole postings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/tests/frota_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/usuarios_teste.h"

namespace kvt::fleet::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

class CorridaDesfazerLancamentoTest : public FrotaServidorTeste {
 protected:
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    motorista_ = NovoMotorista("Motorista");
    // The fine's condition: one instalment of 50.00.
    condicao_ = CondicaoAPagar("50");
    // An ordinary user who may post and delete payables.
    const int grupo = InserirLinha("TGRUPOSPERMISSOES", "TDESCRICAO, LCONTROLE_TOTAL", "'Frota', 'F'");
    InserirLinha("TPERMISSOES_FINANCEIRO",
                 "NCHGRUPOPERMISSOES, LCONTASPAG_ACESSAR, LCONTASPAG_CADASTRAR, LCONTASPAG_EXCLUIR",
                 N(grupo) + ", 1, 1, 1");
    const kvt::teste::ColunasNomeUsuario nome = kvt::teste::NomeUsuarioEmColunas("comum");
    const int usuario =
        InserirLinha("TUSUARIOS", nome.colunas + ", LATIVO, NCHGRUPOPERMISSOES", nome.valores + ", 'T', " + N(grupo));
    DefinirSenha(usuario, "senha-comum");
  }

  // A fine posted to finance with its one payable of 50.00.
  int MultaLancada() {
    const int multa = InserirLinha("TMULTAS", "NCHENTIDADE, TDESCRICAO, LLANCADA_FINANCEIRO",
                                   N(motorista_) + ", 'Excesso de velocidade', 1");
    InserirLinha("TCONTASPAGAR",
                 "TDESCRICAO, NVALOR, NJUROS, NDESCONTO, NACRESCIMOS, NVALORTOTAL, NSTATUS, NPARCELA, NQTDPARCELA, "
                 "NCHENTIDADE, NCHEMPRESA, NTIPODOCORIGEM, NDOCORIGEM, DTVENCIMENTO, NRETENCAO_IMPOSTOS",
                 "'Multa', 50, 0, 0, 0, 50, 1, 1, 1, " + N(motorista_) + ", " + N(empresa_) + ", 17, " + N(multa) +
                     ", '2025-04-10', 0");
    Executar("INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (2, 17, " + N(multa) +
             ")");
    return multa;
  }

  int motorista_ = 0, condicao_ = 0;
};

TEST_F(CorridaDesfazerLancamentoTest, UndoingAndPostingAFineAtOnceKeepItsFlagAndPayablesTogether) {
  const struct {
    const char* usuario;
    const char* senha;
  } usuarios[] = {{kUsuario, kSenha}, {"comum", "senha-comum"}};
  for (const auto& u : usuarios) {
    SCOPED_TRACE(u.usuario);
    std::vector<int> multas;
    kvt::teste::CorridaRest(
        Porta(), u.usuario, u.senha, 2, 15, [&](int) { multas.push_back(MultaLancada()); },
        [&](int cliente, int rodada) {
          const std::string multa = N(multas[static_cast<std::size_t>(rodada)]);
          if (cliente == 0) {
            return ChamadaCorrida{"TdmServerFinanceiro", "DesfazerLancamentoFinanceiro", {"17", multa, "2", "true"},
                                  ""};
          }
          return ChamadaCorrida{"TdmServerFinanceiro",
                                "LancarDocumentoFinanceiro",
                                {N(empresa_), N(condicao_), "2", "17", multa, N(motorista_), "0", "0", "10/03/2025",
                                 "50"},
                                ""};
        },
        [&](int rodada, const std::vector<RespostaRest>& respostas) {
          const std::string multa = N(multas[static_cast<std::size_t>(rodada)]);
          for (const RespostaRest& r : respostas) {
            kvt::teste::ExpectSemTextoDoMotor(r);
            // A posting that comes before the undo finds the fine posted.
            const bool jaLancada =
                r.status == 500 &&
                r.Erro().rfind("A multa " + multa + " já foi lançada no financeiro (conta a pagar ", 0) == 0;
            EXPECT_TRUE(r.status == 200 || r.status == 409 || jaLancada) << r.corpo;
          }
          const std::int64_t contas =
              Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 17 AND NDOCORIGEM = " + multa);
          EXPECT_EQ(Inteiro("SELECT COALESCE(LLANCADA_FINANCEIRO, 0) FROM TMULTAS WHERE CHAVE = " + multa),
                    contas > 0 ? 1 : 0)
              << contas << " payables";
          EXPECT_LE(contas, 1);
        });
  }
}

}  // namespace
}  // namespace kvt::fleet::testes
