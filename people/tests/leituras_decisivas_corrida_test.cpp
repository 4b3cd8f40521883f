// Methods whose check of a record decides (refuse it as missing, or go on)
// called over HTTP while other clients update that record's row, as the
// master and as an ordinary user: the record is always found, and every
// call of the method succeeds. One method of each kind of check: a count
// (the time sheet's employee), a locked row and required records (an
// absence), and a product of counts with a look-up whose empty answer lets
// an insert go ahead (a link between persons).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "people/tests/ponto_teste.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::people::testes {
namespace {

using kvt::teste::ChamadaCorrida;
using kvt::teste::RespostaRest;

class LeiturasDecisivasCorridaTest : public PontoTest {};

struct Caso {
  const char* nome;
  // The row the other clients update, by its class and key.
  const char* classe;
  std::function<int()> chave;
  const char* campo;
  std::function<ChamadaCorrida(int cliente, int rodada)> chamada;
  std::function<void(const RespostaRest&)> conferir;
};

TEST_F(LeiturasDecisivasCorridaTest, ARecordBeingUpdatedIsNeverRefusedAsMissing) {
  Executar("INSERT INTO TMOTIVOS_FALTA (TDESCRICAO, NTIPOFALTA, TDESCRICAO_PONTO) VALUES ('Falta', 0, 'FNJ')");
  const std::string motivo = std::to_string(Ultima("TMOTIVOS_FALTA"));
  // Every call makes a row of its own (an absence on its own day, a link of
  // its own type), so that no round has to delete what the last one made.
  constexpr int kRodadas = 10;
  int corrida = 0;
  std::vector<std::string> tiposVinculo;
  for (int i = 0; i < 4 * kRodadas; ++i) {
    Executar("INSERT INTO TTIPOS_VINCULO_PESSOAS (TDESCRICAO) VALUES ('Tipo " + std::to_string(i) + "')");
    tiposVinculo.push_back(std::to_string(Ultima("TTIPOS_VINCULO_PESSOAS")));
  }
  std::vector<int> pessoas;
  for (int i = 0; i < 8; ++i) pessoas.push_back(Funcionario("Pessoa " + std::to_string(i), horario_));
  const std::string empresa = std::to_string(empresa_), ana = std::to_string(ana_), horario = std::to_string(horario_);
  const auto sucesso = [](const RespostaRest& r) { EXPECT_EQ(r.status, 200) << r.corpo; };

  const Caso casos[] = {
      {"the time sheet of an employee whose row is updated", "TBD_CadastroEntidade", [&] { return ana_; }, "TDESCRICAO",
       [&](int, int) {
         return ChamadaCorrida{
             "TdmServerFuncionarios", "GetRegistrosPonto", {ana, horario, empresa, "05/01/2026", "09/01/2026"}, ""};
       },
       sucesso},
      {"an absence while the company's row is updated", "TBD_Empresa", [&] { return empresa_; }, "TDESCRICAO",
       [&](int cliente, int rodada) {
         // Each client, round and race its own day from Monday 12/01/2026 on.
         const int dia = 46034 + (corrida * kRodadas + rodada) * 8 + cliente;
         return ChamadaCorrida{"TdmServerFuncionarios",
                               "UpdateLancarFaltaFuncionario",
                               {empresa, ana, motivo},
                               "[" + std::to_string(dia) + "]"};
       },
       [](const RespostaRest& r) { EXPECT_EQ(r.corpo, "[true]") << r.status; }},
      {"a link between persons while the first person's row is updated", "TBD_CadastroEntidade", [&] { return ana_; },
       "TDESCRICAO",
       [&](int cliente, int rodada) {
         const std::string& tipo = tiposVinculo[static_cast<std::size_t>(corrida * kRodadas + rodada)];
         return ChamadaCorrida{"TdmServerVinculoPessoas",
                               "UpdateVinculaPessoas",
                               {ana, tipo, std::to_string(pessoas[static_cast<std::size_t>(cliente)])},
                               ""};
       },
       [](const RespostaRest& r) {
         EXPECT_EQ(r.status, 200) << r.corpo;
         EXPECT_NE(r.corpo, "[0]");
       }},
  };

  CriarUsuarioComum("comum");
  const kvt::teste::UsuarioCorrida usuarios[] = {{kUsuario, kSenha}, {"comum", kSenhaUsuarioComum}};
  for (const Caso& caso : casos) {
    corrida = 0;
    for (const auto& u : usuarios) {
      for (const int clientes : {2, 8}) {
        SCOPED_TRACE(std::string(caso.nome) + ", " + u.usuario + ", " + std::to_string(clientes) + " clients");
        kvt::teste::CorridaRest(
            Porta(), u.usuario, u.senha, clientes, kRodadas, nullptr,
            [&](int cliente, int rodada) {
              // Even clients call the method; odd ones update the row it checks.
              if (cliente % 2 == 0) return caso.chamada(cliente, rodada);
              const std::string valor = "Nome " + std::to_string(rodada) + "-" + std::to_string(cliente);
              return ChamadaCorrida{"TServerMethods",
                                    "UpdateAtualizarDados",
                                    {std::to_string(caso.chave())},
                                    kvt::teste::DeltaRest(caso.classe, {{caso.campo, valor}})};
            },
            [&](int, const std::vector<RespostaRest>& respostas) {
              for (std::size_t c = 0; c < respostas.size(); ++c) {
                const RespostaRest& r = respostas[c];
                const std::string texto = r.status == 200 ? r.corpo : r.Erro();
                EXPECT_EQ(texto.find("não encontrad"), std::string::npos) << r.corpo;
                if (c % 2 == 0) {
                  caso.conferir(r);
                } else if (r.status != 409) {
                  // Updates of one row may meet each other: a conflict is theirs to retry.
                  EXPECT_EQ(r.corpo, "[true]") << r.status;
                }
              }
            });
        ++corrida;
      }
    }
  }
}

}  // namespace
}  // namespace kvt::people::testes
