// Every kind of document posted to finance, as the program registers them,
// over HTTP as the master and as an ordinary user: while a document is
// posted, a write that names it by any spelling of its key the write itself
// reads (" 7", "+7", "7 ", 7.0, with the code of an integer, a text or a
// real) meets the posting's refusal, at the document's own row and at each
// of its lines, exactly as the plain key does; a spelling the write cannot
// read is refused as such, never waved through; nothing is written. Not
// posted, none of those writes meets the posting's refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/registro_aplicacao.h"
#include "core/db/transaction_scope.h"
#include "core/enums/enumeracao.h"
#include "core/enums/tipos.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/registro_tabelas.h"
#include "finance/origins/origens_documento.h"
#include "rest/registro_modulos.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/servidor_real.h"

namespace kvt::app {
namespace {

using nlohmann::json;

constexpr int kDocumento = 987654;

class ChavesLancadasTest : public teste::TesteServidorReal {
 protected:
  static void SetUpTestSuite() { RegistrarAplicacao(); }
  const rest::RegistroModulos& Modulos() const override { return rest::Modulos(); }

  void Executar(const std::string& sql) {
    core::db::TransactionScope t(ctx().Conexao());
    ctx().Conexao().Execute(sql);
    t.Commit();
  }
  std::int64_t Inteiro(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }
};

// A key as a client may spell it: [value, type code].
struct Grafia {
  json valor;
  int codigo;
};

std::string Texto(const Grafia& g) { return g.valor.dump() + " code " + std::to_string(g.codigo); }

// What the write stores as the number itself.
std::vector<Grafia> GrafiasDaChave(int chave) {
  const std::string n = std::to_string(chave);
  const double real = chave;
  return {{chave, 0},       {n, 1},          {" " + n, 1}, {"+" + n, 1}, {n + " ", 1}, {" " + n, 0},
          {"+" + n, 0},     {n + " ", 0},    {real, 0},    {real, 2},    {real, 1},    {" " + n + " ", 2}};
}

// What the write cannot read as a whole number.
std::vector<Grafia> GrafiasIlegiveis(int chave) {
  const std::string n = std::to_string(chave);
  return {{n + ",5", 1}, {n + ".0", 1}, {chave + 0.5, 2}, {"sete", 1}, {n + "x", 1}};
}

std::string Delta(const std::string& classe, const json& campos) {
  return json::array({json{{"ClasseServidor", classe}}, campos}).dump();
}

// The writes of one table that name the document by the key's spelling:
// an insert of a row naming it, an update of the row `kDocumento` naming it.
struct Escrita {
  std::string tabela;
  std::string classe;
  std::string coluna;
  // A table whose rows only their method writes refuses every write first.
  bool deEstado = false;
};

bool TabelaDeEstado(const std::string& tabela) {
  for (const core::TabelaEstado& t : core::TabelasEstado()) {
    if (t.tabela == tabela) return true;
  }
  return false;
}

constexpr const char* kSoPeloMetodo = "só são incluídos, alterados ou excluídos pelo método";

TEST_F(ChavesLancadasTest, EverySpellingOfAPostedDocumentsKeyMeetsThePostingsRefusalAtEveryTable) {
  CriarUsuarioComum("conferente");
  teste::ClienteRest comum(Porta(), "conferente", kSenhaUsuarioComum);
  std::vector<int> vistas;
  for (int origem = 0; origem < core::EnumCount<core::TOrigemDocumento>(); ++origem) {
    const finance::ManipuladorOrigem* m = finance::Origens().Encontrar(origem);
    if (!m || !m->tabela) continue;
    SCOPED_TRACE("kind " + std::to_string(origem));
    vistas.push_back(origem);
    std::vector<Escrita> escritas;
    const auto juntar = [&](const char* tabela, const char* coluna) {
      const core::ClasseTabela* classe = core::Tabelas().EncontrarPorTabela(tabela);
      ASSERT_NE(classe, nullptr) << tabela;
      escritas.push_back({tabela, classe->Nome(), coluna, TabelaDeEstado(tabela)});
    };
    juntar(m->tabela, "CHAVE");
    for (const finance::LinhasDocumento& l : m->linhas) juntar(l.tabela, l.coluna);

    const auto contar = [&](const Escrita& e) {
      return Inteiro("SELECT COUNT(*) FROM " + e.tabela + " WHERE " + e.coluna + " = " + std::to_string(kDocumento));
    };
    const auto escrever = [&](teste::ClienteRest& cliente, const Escrita& e, const Grafia& g, bool inserir) {
      const json campos{{e.coluna, json::array({g.valor, g.codigo, 0})}};
      if (inserir) return cliente.Chamar("TServerMethods", "AcceptInserirDados", {}, Delta(e.classe, campos));
      return cliente.Chamar("TServerMethods", "UpdateAtualizarDados", {std::to_string(kDocumento)},
                            Delta(e.classe, campos));
    };

    Executar("INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (1, " +
             std::to_string(origem) + ", " + std::to_string(kDocumento) + ")");
    for (teste::ClienteRest* cliente : {&rest(), &comum}) {
      SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
      for (const Escrita& e : escritas) {
        const std::int64_t antes = contar(e);
        for (const bool inserir : {true, false}) {
          // A line moved to the document by an update names it as a new
          // line does; the document's own row takes no other key.
          if (!inserir && e.coluna == "CHAVE") continue;
          for (const Grafia& g : GrafiasDaChave(kDocumento)) {
            SCOPED_TRACE(e.tabela + (inserir ? " insert " : " update ") + Texto(g));
            const teste::RespostaRest r = escrever(*cliente, e, g, inserir);
            EXPECT_EQ(r.status, 500) << r.corpo;
            if (e.deEstado) {
              EXPECT_NE(r.Erro().find(kSoPeloMetodo), std::string::npos) << r.Erro();
              continue;
            }
            EXPECT_NE(r.Erro().find(std::to_string(kDocumento) + " foi lançad"), std::string::npos) << r.Erro();
            EXPECT_NE(r.Erro().find("desfaça o lançamento"), std::string::npos) << r.Erro();
          }
          for (const Grafia& g : GrafiasIlegiveis(kDocumento)) {
            SCOPED_TRACE(e.tabela + (inserir ? " insert " : " update ") + Texto(g));
            const teste::RespostaRest r = escrever(*cliente, e, g, inserir);
            EXPECT_EQ(r.status, 500) << r.corpo;
            EXPECT_NE(r.Erro().find(e.deEstado ? kSoPeloMetodo : "não é um número inteiro válido"), std::string::npos)
                << r.Erro();
          }
        }
        EXPECT_EQ(contar(e), antes) << e.tabela;
      }
    }
    // Not posted, no spelling meets the posting's refusal (the row it
    // names may not exist: the write answers for that by its own rules).
    Executar("DELETE FROM TDOCUMENTOS_LANCADOS");
    for (const Escrita& e : escritas) {
      for (const Grafia& g : GrafiasDaChave(kDocumento)) {
        SCOPED_TRACE(e.tabela + " not posted " + Texto(g));
        const teste::RespostaRest r = escrever(comum, e, g, e.coluna != "CHAVE");
        EXPECT_EQ(r.corpo.find("foi lançad"), std::string::npos) << r.corpo;
      }
    }
  }
  for (const int origem : {core::tdUtilizacaoFrota, core::tdManutencaoFrota, core::tdPedidoVenda, core::tdRecebimento,
                           core::tdViagemPlanilha, core::tdMulta, core::tdDespesaPacoteViagem,
                           core::tdVendaPacoteViagem, core::tdItemVendaPacoteViagem, core::tdAbastecimentoFrota}) {
    EXPECT_NE(std::find(vistas.begin(), vistas.end(), origem), vistas.end()) << origem;
  }
}

}  // namespace
}  // namespace kvt::app
