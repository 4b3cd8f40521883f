// What a posting read of its document (the value, quantities, items, the
// supplier or customer, dates), over HTTP as an ordinary user and as the
// master: while a maintenance, a refuelling or a package sale is posted,
// every door (generic insert, update and delete, the dependants
// ControlarExclusao moves) refuses it with the sentence naming the posting
// and its undo, and nothing changes, the account included; a note the
// posting did not read stays writable. The same writes pass on a document
// never posted, and on a posted one once its posting is undone. A key
// spelt otherwise (" 7", "+7", 7.0) names the document as the plain one.

#include <gtest/gtest.h>

#include <functional>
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

using PortaDaFigura = std::pair<std::string, std::function<RespostaRest(ClienteRest&)>>;

// Runs the same set of writes against a document in three states: posted, undone and never posted.
// Each test builds a document with its linked payment condition, and a `portas` lambda that lists
// the writes as named functions taking a client, so one list serves both the ordinary user and the
// master. EsperarRecusadas runs the list while the posting stands and compares a snapshot;
// EsperarAceitas runs it again after the undo and on a fresh document. The lists end by deleting
// the document, so a new one is needed after each accepted run.
class FigurasLancadasTest : public FrotaServidorTeste {
 protected:
  // The second workshop and the second vehicle give the supplier, station and vehicle changes an
  // existing row to point to.
  void SetUp() override {
    FrotaServidorTeste::SetUp();
    oficina_ = InserirLinha("TENTIDADES", "TDESCRICAO", "'Oficina'");
    outraOficina_ = InserirLinha("TENTIDADES", "TDESCRICAO", "'Outra oficina'");
    veiculo_ = NovoVeiculo("Van 1");
    outroVeiculo_ = NovoVeiculo("Van 2");
    CriarUsuarioComum("mecanico");
  }

  // Builds a new client on each call, so callers keep it in a variable for as long as they need
  // it.
  ClienteRest Comum() { return ClienteRest(Porta(), "mecanico", kSenhaUsuarioComum); }

  // A payment condition of one instalment of `valor` linked to the document.
  void Vincular(int origem, int documento, const std::string& valor) {
    // Remembers the condition in `condicao_`, which LancarPorFinanceiro sends. Linking another
    // document replaces it, so post a document before linking the next one.
    const int condicao = CondicaoAPagar(valor);
    InserirLinha("TVINCULO_DOC_COND_PAG_DOC", "NCHCOND_PAGAMENTO_DOC, NORIGEM_DOCUMENTO, NDOCUMENTO",
                 N(condicao) + ", " + N(origem) + ", " + N(documento));
    condicao_ = condicao;
  }
  // Account type 2 makes a payable and 1 a receivable. The value must be that of the condition
  // made by Vincular, which has to run first. Refuellings do not come through here: they are
  // posted by their own service.
  RespostaRest LancarPorFinanceiro(int tipoConta, int origem, int documento, const std::string& valor) {
    return rest().Chamar("TdmServerFinanceiro", "LancarDocumentoFinanceiro",
                         {N(empresa_), N(condicao_), N(tipoConta), N(origem), N(documento), N(oficina_), "0", "0",
                          "10/03/2025", valor});
  }
  // Takes the account type last, while LancarPorFinanceiro takes it first; all three are plain
  // integers, so a swap would compile. The type must be the one the document was posted with.
  RespostaRest Desfazer(int origem, int documento, int tipoConta) {
    return rest().Chamar("TdmServerFinanceiro", "DesfazerLancamentoFinanceiro",
                         {N(origem), N(documento), N(tipoConta), "true"});
  }
  RespostaRest Excluir(ClienteRest& c, const char* classe, int chave) {
    return c.Chamar("TServerMethods", "CancelExcluirDados", {classe, N(chave)});
  }

  // The row as stored, the lines naming it, the document's accounts and
  // the audit trail: what a refused write must leave as it was.
  std::string Estado(const std::string& tabela, int chave, const std::string& linhas) {
    return ctx()
        .Conexao()
        .Query("SELECT (SELECT LIST(CAST(NVALORTOTAL AS NUMERIC(18, 2))) FROM TCONTASPAGAR) || '/' || "
               "(SELECT LIST(CAST(NVALORTOTAL AS NUMERIC(18, 2))) FROM TCONTASRECEBER) || '/' || "
               "(SELECT COUNT(*) FROM " +
               tabela + " WHERE CHAVE = " + N(chave) + ") || '/' || (" + linhas +
               ") || '/' || (SELECT COUNT(*) FROM TAUDITORIAGERAL) FROM RDB$DATABASE")
        .AsText(0, 0);
  }

  // Every door refuses, as both users, naming the document and its undo,
  // and nothing changes.
  void EsperarRecusadas(const std::vector<PortaDaFigura>& portas, const std::string& documento, const std::string& estado,
                        const std::function<std::string()>& ler) {
    // Named, not a temporary, because the loop below holds its address next to that of the
    // master's client.
    ClienteRest comum = Comum();
    for (ClienteRest* cliente : {&comum, &rest()}) {
      SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
      for (const auto& [porta, escrever] : portas) {
        const RespostaRest r = escrever(*cliente);
        EXPECT_EQ(r.status, 500) << porta << ": " << r.corpo;
        // Both fragments stop short of the gender ending, so one check fits "A manutenção ... foi
        // lançada" and "O abastecimento ... foi lançado", and likewise "alterá-la" and
        // "alterá-lo".
        EXPECT_NE(r.Erro().find(documento + " foi lançad"), std::string::npos) << porta << ": " << r.Erro();
        EXPECT_NE(r.Erro().find("desfaça o lançamento antes de alterá-"), std::string::npos) << porta << ": " << r.Erro();
      }
      // Compared once per user, after all the doors; the message of a mismatch therefore names the
      // user but not the door.
      EXPECT_EQ(ler(), estado);
    }
  }
  // Every door passes for the ordinary user.
  void EsperarAceitas(const std::vector<PortaDaFigura>& portas) {
    ClienteRest comum = Comum();
    // Runs in list order and the writes really take effect here, so a door that deletes a row must
    // come after those that change it.
    for (const auto& [porta, escrever] : portas) {
      const RespostaRest r = escrever(comum);
      EXPECT_EQ(r.status, 200) << porta << ": " << r.corpo;
    }
  }

  // A key as clients may spell it, [value, type code]: each is the number
  // the write stores, so each names the document as the plain key does.
  static std::vector<std::pair<json, int>> Grafias(int chave) {
    // For key 7 this gives " 7" with code 0, "+7" and "7 " with code 1, and 7.0 with codes 2 and
    // 0. The number goes in as a double so that the JSON carries 7.0 and not 7.
    const std::string n = N(chave);
    return {{" " + n, 0}, {"+" + n, 1}, {n + " ", 1}, {static_cast<double>(chave), 2}, {static_cast<double>(chave), 0}};
  }
  // Labels a failing door with the spelling as sent, quotes included, such as "+7"/1 or 7.0/2.
  static std::string Grafia(const std::pair<json, int>& g) { return g.first.dump() + "/" + std::to_string(g.second); }
  // Composes the request body by hand, the class first and the fields after it, so the chosen
  // spelling and type code reach the server as given. Key 0 means insert, which sends no key
  // segment.
  static RespostaRest Gravar(ClienteRest& c, const char* classe, int chave, const json& campos) {
    const std::string delta = json::array({json{{"ClasseServidor", classe}}, campos}).dump();
    if (chave == 0) return c.Chamar("TServerMethods", "AcceptInserirDados", {}, delta);
    return c.Chamar("TServerMethods", "UpdateAtualizarDados", {N(chave)}, delta);
  }
  // Writes of `chave` (0: inserts) naming the document in `coluna` by each
  // spelling of its key, with the other fields given.
  static std::vector<PortaDaFigura> PelaChaveGrafada(const std::string& porta, const char* classe, int chave,
                                                     const char* coluna, int documento, const json& outros) {
    // Yields one door per spelling, five in all. `outros` is copied for each one and the spelled
    // key is put under `coluna`, replacing a value already there.
    std::vector<PortaDaFigura> portas;
    for (const auto& g : Grafias(documento)) {
      json campos = outros;
      campos[coluna] = json::array({g.first, g.second, 0});
      // Captures by value, because the doors run long after this function and its loop variables
      // are gone. `classe` is copied as a pointer only, so pass a string literal.
      portas.emplace_back(porta + " naming it as " + Grafia(g),
                          [=](ClienteRest& c) { return Gravar(c, classe, chave, campos); });
    }
    return portas;
  }

  // `condicao_` holds the condition of the last document linked; the others are fixed by SetUp.
  int oficina_ = 0, outraOficina_ = 0, veiculo_ = 0, outroVeiculo_ = 0, condicao_ = 0;
};

TEST_F(FigurasLancadasTest, APostedMaintenanceKeepsItsValueItemsSupplierAndRowUntilItsUndo) {
  // One item of 350 makes up the whole value, and the condition is for 350 as well, so the
  // document is consistent when it is posted. Every call inserts a new maintenance and a new item.
  const auto nova = [&] {
    const int m = InserirLinha("TMANUTENCOES_FROTA",
                               "NCHEMPRESA, NCHVEICULO, NCHFORNECEDOR, DDATA_MANUTENCAO, NVALOR_MANUTENCAO, "
                               "LLANCADO_FINANCEIRO",
                               N(empresa_) + ", " + N(veiculo_) + ", " + N(oficina_) + ", '2025-03-10', 350, 0");
    const int item =
        InserirLinha("TITENS_MANUTENCAO", "NCHMANUTENCAO_FROTA, TDESCRICAO, NVALOR, NQUANTIDADE, NVALOR_TOTAL",
                     N(m) + ", 'Freios', 350, 1, 350");
    Vincular(core::tdManutencaoFrota, m, "350");
    return std::pair{m, item};
  };
  // The order matters for the accepted runs: the item is changed before it is deleted, and the
  // maintenance goes last.
  const auto portas = [&](int m, int item) {
    std::vector<PortaDaFigura> lista{
        {"value", [=](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_ManutencoesFrota", m, {{"NVALOR_MANUTENCAO", 420.0}});
         }},
        {"supplier", [=, this](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_ManutencoesFrota", m, {{"NCHFORNECEDOR", outraOficina_}});
         }},
        {"date", [=](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_ManutencoesFrota", m, {{"DDATA_MANUTENCAO", "11/03/2025"}});
         }},
        {"item added", [=](ClienteRest& c) {
           return kvt::teste::InserirRest(c, "TBD_ItensManutencao",
                                          {{"NCHMANUTENCAO_FROTA", m}, {"TDESCRICAO", "Filtro"}, {"NVALOR", 70.0},
                                           {"NQUANTIDADE", 1.0}, {"NVALOR_TOTAL", 70.0}});
         }},
        {"item changed",
         [=](ClienteRest& c) { return kvt::teste::AtualizarRest(c, "TBD_ItensManutencao", item, {{"NVALOR", 1.0}}); }},
        {"item deleted", [=, this](ClienteRest& c) { return Excluir(c, "TBD_ItensManutencao", item); }},
        {"moved to another vehicle by ControlarExclusao", [=, this](ClienteRest& c) {
           return c.Chamar("TServerMethods", "ControlarExclusao", {"TFROTA", N(veiculo_), "false", N(outroVeiculo_)});
         }},
        {"deleted", [=, this](ClienteRest& c) { return Excluir(c, "TBD_ManutencoesFrota", m); }},
    };
    // The path carries the plain key and the body repeats it as CHAVE in another spelling, so the
    // two differ in form while naming the same row.
    for (auto& p : PelaChaveGrafada("value", "TBD_ManutencoesFrota", m, "CHAVE", m,
                                    {{"NVALOR_MANUTENCAO", json::array({8999.0, 2, 0})}})) {
      // Put at the front because the list ends with deletions; appended, these writes would find
      // no row in the accepted runs. Inserting one by one reverses each group, which does no harm
      // as they do not depend on one another.
      lista.insert(lista.begin(), std::move(p));
    }
    // Key 0 turns these into inserts. The maintenance is named only as the item's parent, so the
    // refusal depends on reading that spelled key.
    for (auto& p : PelaChaveGrafada("item added", "TBD_ItensManutencao", 0, "NCHMANUTENCAO_FROTA", m,
                                    {{"TDESCRICAO", json::array({"Motor", 1, 250})},
                                     {"NVALOR", json::array({8649.0, 2, 0})},
                                     {"NQUANTIDADE", json::array({1.0, 2, 0})},
                                     {"NVALOR_TOTAL", json::array({8649.0, 2, 0})}})) {
      lista.insert(lista.begin(), std::move(p));
    }
    // Updates the existing item by its plain key, with the parent sent in each spelling beside the
    // new value.
    for (auto& p : PelaChaveGrafada("item changed", "TBD_ItensManutencao", item, "NCHMANUTENCAO_FROTA", m,
                                    {{"NVALOR", json::array({8999.0, 2, 0})},
                                     {"NVALOR_TOTAL", json::array({8999.0, 2, 0})}})) {
      lista.insert(lista.begin(), std::move(p));
    }
    return lista;
  };
  const auto [m, item] = nova();
  // Posted as type 2, so it becomes a payable; the undo further down must pass 2 again.
  ASSERT_EQ(LancarPorFinanceiro(2, core::tdManutencaoFrota, m, "350").CorpoOuErro(), "[true]");
  const std::string itens = "SELECT LIST(CHAVE || ':' || NVALOR) FROM TITENS_MANUTENCAO WHERE NCHMANUTENCAO_FROTA = " +
                            N(m);
  // Adds the maintenance's own value, supplier, vehicle and date to the shared snapshot, the
  // columns that the value, supplier, date and vehicle doors try to change.
  const auto ler = [&] {
    return Estado("TMANUTENCOES_FROTA", m, itens) +
           ctx()
               .Conexao()
               .Query("SELECT NVALOR_MANUTENCAO || ':' || NCHFORNECEDOR || ':' || NCHVEICULO || ':' || "
                      "DDATA_MANUTENCAO FROM TMANUTENCOES_FROTA WHERE CHAVE = " +
                      N(m))
               .AsText(0, 0);
  };
  const std::string antes = ler();
  EsperarRecusadas(portas(m, item), "A manutenção da frota " + N(m), antes, ler);
  // Checks the account directly: after all the refused writes by both users there is still one
  // payable for this maintenance, at 350.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCONTASPAGAR WHERE NTIPODOCORIGEM = 8 AND NDOCORIGEM = " + N(m) +
                    " AND NVALORTOTAL = 350"),
            1);
  // A note is not what the payable was made from.
  EXPECT_EQ(kvt::teste::AtualizarRest(rest(), "TBD_ManutencoesFrota", m, {{"MOBSERVACOES", "Revisar em abril"}})
                .CorpoOuErro(),
            "[true]");

  // Undone, the maintenance is its client's again; and one never posted
  // takes the same writes.
  ASSERT_EQ(Desfazer(core::tdManutencaoFrota, m, 2).CorpoOuErro(), "[true]");
  // The same doors now answer 200, the last of them by deleting the maintenance, which the count
  // of zero confirms.
  EsperarAceitas(portas(m, item));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TMANUTENCOES_FROTA WHERE CHAVE = " + N(m)), 0);
  // This one has a linked payment condition but was never posted, so the link alone must not block
  // its writes.
  const auto [aberta, itemAberto] = nova();
  EsperarAceitas(portas(aberta, itemAberto));
}

TEST_F(FigurasLancadasTest, APostedRefuellingKeepsItsValueQuantityAndOdometerUntilItsUndo) {
  // The refuelling has no item rows; its figures are columns of its own row, 251.37 for 41.2 at
  // odometer 10500, and the condition repeats the 251.37.
  const auto novo = [&] {
    const int a = InserirLinha("TABASTECIMENTO_FROTA",
                               "NCHVEICULO, NCHPOSTO_ABASTECIMENTO, NTIPO_COMBUSTIVEL, DDATA_HORA, NVALOR, "
                               "NQTD_ABASTECIDA, NKM",
                               N(veiculo_) + ", " + N(oficina_) + ", 1, '2025-03-10 08:30', 251.37, 41.2, 10500");
    Vincular(core::tdAbastecimentoFrota, a, "251.37");
    return a;
  };
  const auto portas = [&](int a) {
    // Makes a door that writes a single field. Each door changes one figure only, so a refusal can
    // be traced to that figure.
    const auto campo = [a](const char* nome, json valor) {
      return [a, nome, valor](ClienteRest& c) {
        return kvt::teste::AtualizarRest(c, "TBD_AbastecimentoFrota", a, {{nome, valor}});
      };
    };
    std::vector<PortaDaFigura> lista{
        {"value", campo("NVALOR", 300.0)},
        {"quantity", campo("NQTD_ABASTECIDA", 50.0)},
        {"odometer", campo("NKM", 10900)},
        {"station", campo("NCHPOSTO_ABASTECIMENTO", outraOficina_)},
        {"date", campo("DDATA_HORA", "11/03/2025")},
        {"deleted", [a, this](ClienteRest& c) { return Excluir(c, "TBD_AbastecimentoFrota", a); }},
    };
    // Only the value is tried with spelled keys. The 7.77 is far from 251.37, so a write that got
    // through would show in the snapshot.
    for (auto& p : PelaChaveGrafada("value", "TBD_AbastecimentoFrota", a, "CHAVE", a,
                                    {{"NVALOR", json::array({7.77, 2, 0})}})) {
      lista.insert(lista.begin(), std::move(p));
    }
    return lista;
  };
  const int a = novo();
  // Sends nothing but the key: neither the value nor `condicao_` is part of this call, unlike the
  // posting through finance.
  ASSERT_EQ(rest().Chamar("TdmServerAbastecimentosFrota", "UpdateLancaFinanceiroAbastecimentoFrota", {N(a)})
                .CorpoOuErro(),
            "[true]");
  // A constant takes the place of the item list. The posting flag is read too, so a refused write
  // that cleared it would be noticed.
  const auto ler = [&] {
    return Estado("TABASTECIMENTO_FROTA", a, "SELECT 0 FROM RDB$DATABASE") +
           ctx()
               .Conexao()
               .Query("SELECT NVALOR || ':' || NQTD_ABASTECIDA || ':' || NKM || ':' || NCHPOSTO_ABASTECIMENTO || "
                      "':' || LLANCADO_FINANCEIRO FROM TABASTECIMENTO_FROTA WHERE CHAVE = " +
                      N(a))
               .AsText(0, 0);
  };
  const std::string antes = ler();
  EsperarRecusadas(portas(a), "O abastecimento de veículo da frota " + N(a), antes, ler);

  // The undo also goes through the refuelling service, and it must clear the flag on the row as
  // well; the next check reads that flag.
  ASSERT_EQ(rest().Chamar("TdmServerAbastecimentosFrota", "UpdateEstornaLancamentoFinanceiroAbastecimentoFrota", {N(a)})
                .CorpoOuErro(),
            "[true]");
  EXPECT_EQ(Inteiro("SELECT LLANCADO_FINANCEIRO FROM TABASTECIMENTO_FROTA WHERE CHAVE = " + N(a)), 0);
  // Deletes the refuelling at the end, so the line after it runs the doors on a new one that was
  // never posted.
  EsperarAceitas(portas(a));
  EsperarAceitas(portas(novo()));
}

TEST_F(FigurasLancadasTest, APostedPackageSaleKeepsItsValueCustomerAndItemsUntilItsUndo) {
  // The customer of the sale and the one a door tries to put in his place; both must be existing
  // keys.
  const int cliente = NovoMotorista("Cliente");
  const int outroCliente = NovoMotorista("Outro cliente");
  // The single item of 2400 equals the package value and the condition, so posting finds the same
  // sum in all three.
  const auto nova = [&] {
    const int v = InserirLinha("TVENDAS_PACOTES_VIAGENS", "TDESCRICAO, NCHCLIENTE, NVALOR_PACOTE, NCHEMPRESA",
                               "'Pacote', " + N(cliente) + ", 2400, " + N(empresa_));
    const int item = InserirLinha("TITENS_VENDA_PACOTE_VIAGEM", "NCHVENDA_PACOTE_VIAGEM, TDESCRICAO, NVALOR",
                                  N(v) + ", 'Hotel', 2400");
    Vincular(core::tdVendaPacoteViagem, v, "2400");
    return std::pair{v, item};
  };
  // Same order rule as for the maintenance: item changes, item deletion, then the sale itself,
  // with the spelled-key doors moved to the front.
  const auto portas = [&](int v, int item) {
    std::vector<PortaDaFigura> lista{
        {"value", [v](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_VendasPacotesViagens", v, {{"NVALOR_PACOTE", 24.0}});
         }},
        {"customer", [v, outroCliente](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_VendasPacotesViagens", v, {{"NCHCLIENTE", outroCliente}});
         }},
        {"item added", [v](ClienteRest& c) {
           return kvt::teste::InserirRest(c, "TBD_ItensVendasPacotesViagens",
                                          {{"NCHVENDA_PACOTE_VIAGEM", v}, {"TDESCRICAO", "Passeio"}, {"NVALOR", 100.0}});
         }},
        {"item changed", [item](ClienteRest& c) {
           return kvt::teste::AtualizarRest(c, "TBD_ItensVendasPacotesViagens", item, {{"NVALOR", 1.0}});
         }},
        {"item deleted", [item, this](ClienteRest& c) { return Excluir(c, "TBD_ItensVendasPacotesViagens", item); }},
        {"deleted", [v, this](ClienteRest& c) { return Excluir(c, "TBD_VendasPacotesViagens", v); }},
    };
    for (auto& p : PelaChaveGrafada("value", "TBD_VendasPacotesViagens", v, "CHAVE", v,
                                    {{"NVALOR_PACOTE", json::array({7.77, 2, 0})}})) {
      lista.insert(lista.begin(), std::move(p));
    }
    return lista;
  };
  const auto [v, item] = nova();
  // Type 1 this time, since a sale is money to receive; the undo below passes the same type.
  ASSERT_EQ(LancarPorFinanceiro(1, core::tdVendaPacoteViagem, v, "2400").CorpoOuErro(), "[true]");
  const std::string itens =
      "SELECT LIST(CHAVE || ':' || NVALOR) FROM TITENS_VENDA_PACOTE_VIAGEM WHERE NCHVENDA_PACOTE_VIAGEM = " + N(v);
  // Value and customer come from the sale's own row, so a change to either differs from `antes`
  // even if the door answered with a refusal.
  const auto ler = [&] {
    return Estado("TVENDAS_PACOTES_VIAGENS", v, itens) +
           ctx()
               .Conexao()
               .Query("SELECT NVALOR_PACOTE || ':' || NCHCLIENTE FROM TVENDAS_PACOTES_VIAGENS WHERE CHAVE = " + N(v))
               .AsText(0, 0);
  };
  const std::string antes = ler();
  EsperarRecusadas(portas(v, item), "A venda de pacote de viagem " + N(v), antes, ler);
  // Printing the contract is no figure of the receivable.
  ClienteRest comum = Comum();
  // Written as the ordinary user while the sale is still posted: the block is on the columns the
  // posting read and not on the whole row.
  EXPECT_EQ(kvt::teste::AtualizarRest(comum, "TBD_VendasPacotesViagens", v, {{"NIMPRESSOES_CONTRATO", 1}})
                .CorpoOuErro(),
            "[true]");

  // From here on the sale is free again. The accepted run deletes it, and the final run repeats
  // the doors on a sale that has a condition but no posting.
  ASSERT_EQ(Desfazer(core::tdVendaPacoteViagem, v, 1).CorpoOuErro(), "[true]");
  EsperarAceitas(portas(v, item));
  const auto [aberta, itemAberto] = nova();
  EsperarAceitas(portas(aberta, itemAberto));
}

}  // namespace
}  // namespace kvt::fleet::testes
