// Invoice records through the generic data API over HTTP: the header copies
// its place texts from the place keys and gets its NF-e batch, the items
// their fiscal texts; numbers and correction-letter sequences never repeat;
// an invoice that was transmitted or cancelled, or is pending at the
// authority, keeps what it said.

#include <gtest/gtest.h>

#include <utility>

#include "commerce/tests/comercio_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using nlohmann::json;

// Runs a server-backed fixture that seeds places, fiscal codes, units and two products before each
// test, then checks what invoices, items and correction letters hold after a write. Ordinary
// writes go through the REST helpers, so the server's own rules run. States that the API refuses
// to set, such as a transmitted mark, are put in with raw SQL. Results are read back through named
// queries, and refused writes are checked by status, by exact message and by what remains stored.
class NotasFiscaisTest : public ComercioServidorTeste {
 protected:
  // A correction letter of the invoice as its method stores it; its key.
  int NovaCartaGravada(int nota, int sequencia, const std::string& correcao) {
    // The key depends on the sequence alone, so sequence 3 gives 9803. Two letters with the same
    // sequence in one test would ask for the same key, even on different invoices.
    const int chave = 9800 + sequencia;
    Executar("INSERT INTO TCARTAS_CORRECAO_NFE (CHAVE, NCHNOTA_FISCAL, NSEQUENCIA, MCORRECAO) VALUES (" +
             std::to_string(chave) + ", " + std::to_string(nota) + ", " + std::to_string(sequencia) + ", '" + correcao +
             "')");
    return chave;
  }
  void SetUp() override {
    // The base fixture is set up before any row is written, because every statement below goes
    // through its helpers.
    ComercioServidorTeste::SetUp();
    // The places get fixed keys from 9001 up, so tests can name them as literals. Each later row
    // refers to keys of the rows before it: country, state, city, district.
    Executar("INSERT INTO TPAISES (CHAVE, TDESCRICAO, TCODIGOBACEN) VALUES (9001, 'Brasil', '1058')");
    Executar(
        "INSERT INTO TESTADOS (CHAVE, TDESCRICAO, TSIGLA, NCHPAIS, TCODIGOIBGE) VALUES (9001, 'Paraná', 'PR', 9001, "
        "'41')");
    // A second state lets the recipient differ from the emitter, and gives the fiscal-data query a
    // state for which the product has no rate.
    Executar(
        "INSERT INTO TESTADOS (CHAVE, TDESCRICAO, TSIGLA, NCHPAIS, TCODIGOIBGE) VALUES (9002, 'São Paulo', 'SP', 9001, "
        "'35')");
    Executar(
        "INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHESTADO, NCHPAIS, TCODIGOIBGE) VALUES (9001, 'Curitiba', 9001, "
        "9001, '4106902')");
    // A city whose IBGE code was never filled in.
    Executar(
        "INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHESTADO, NCHPAIS, TCODIGOIBGE) VALUES (9002, 'Campinas', 9002, "
        "9001, '')");
    // Same state as Curitiba but another name and code, so a test can move the emitter by changing
    // the city key alone.
    Executar(
        "INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHESTADO, NCHPAIS, TCODIGOIBGE) VALUES (9003, 'Londrina', 9001, "
        "9001, '4113700')");
    Executar(
        "INSERT INTO TBAIRROS (CHAVE, TDESCRICAO, NCHCIDADE, NCHESTADO, NCHPAIS) VALUES (9001, 'Centro', 9001, 9001, "
        "9001)");
    ncm_ = Inserir("TBD_NCM", {{"TNCM", "73181500"}, {"TDESCRICAO", "Parafusos"}});
    // The CFOP is looked up, not inserted, so the table must already hold 5.102. MIN settles on
    // one key should several rows carry that code.
    cfop_ = static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCFOP WHERE TCFOP = '5.102'"));
    // A unit different from the inherited unidade_, so that an item can send two distinct units
    // and show which one wins.
    caixa_ = Inserir("TBD_UnidadesMedida", {{"TDESCRICAO", "Caixa"}, {"TUNIDADE", "CX"}});
    produto_ = NovoProduto("Parafuso", {{"TCODIGO_PRODUTO", "P-1"}});
    // With the NCM on the product, an item sent with NCHNCM 0 has something to fall back on.
    Executar("UPDATE TPRODUTOS SET NCHNCM = " + std::to_string(ncm_) + " WHERE CHAVE = " + std::to_string(produto_));
    // This product stays without an NCM, for the case where the fallback finds nothing.
    semNcm_ = NovoProduto("Arruela");
  }

  // Company and number are set here whatever the caller passes, while model and series fall back
  // to 55 and 1 only when absent. Within one test the number must therefore differ for each model
  // and series, or the insert is refused as a repeat.
  int NovaNota(int numero, json campos = json::object()) {
    campos["NCHEMPRESA"] = empresa_;
    if (!campos.contains("NMODELO")) campos["NMODELO"] = 55;
    if (!campos.contains("NSERIE")) campos["NSERIE"] = 1;
    campos["NNUMERO"] = numero;
    return Inserir("TBD_NotaFiscal", campos);
  }

  // A key with no row gives a null value instead of reading rows[0] of an empty list.
  nlohmann::ordered_json Nota(int chave) {
    const auto rows = Linhas("TBD_NotaFiscal.SQLCadastro", {{"CHAVE", chave}});
    return rows.empty() ? nlohmann::ordered_json() : rows[0];
  }

  nlohmann::ordered_json Item(int chave) {
    const auto rows = Linhas("TBD_ItensNotaFiscal.SQLCadastro", {{"CHAVE", chave}});
    return rows.empty() ? nlohmann::ordered_json() : rows[0];
  }

  // Counts the links from the invoice to batches, not the batch rows, so deleting the link alone
  // brings it down to 0.
  std::int64_t Lotes(int nota) {
    return Inteiro("SELECT COUNT(*) FROM TVINCULO_LOTE_NFE WHERE NCHNOTA_FISCAL = " + std::to_string(nota));
  }

  // Hands back the whole response without checking it, since callers expect 200 in some places and
  // a refusal in others.
  kvt::teste::RespostaRest Atualizar(const std::string& classe, int chave, const json& campos) {
    return kvt::teste::AtualizarRest(rest(), classe, chave, campos);
  }

  // An item that is accepted as it stands but leaves the server work to do: NCM 0 must come from
  // the product, and the taxable unit differs from the commercial one. The CST and CSOSN are
  // ordinals, not the printed codes.
  json ItemCompleto(int nota, json campos = json::object()) {
    json item = {{"NCHNOTA_FISCAL", nota},
                 {"NCHPRODUTO", produto_},
                 {"TDESCRICAO", "Parafuso"},
                 {"TCODIGO_BARRAS", "789123"},
                 {"NCHNCM", 0},
                 {"NCHUNIDADE_MEDIDA", caixa_},
                 {"NCHUNIDADE_TRIB", unidade_},
                 {"NQUANTIDADE", 3.0},
                 {"NVALOR_UNITARIO", 2.5},
                 {"NCHCFOP", cfop_},
                 {"NCST_ICMS", 0},
                 {"NCSOSN", 0}};
    // The caller's fields are applied last and win, so {NCHUNIDADE_MEDIDA: 0} replaces caixa_ and
    // leaves the rest of the item valid.
    for (const auto& [k, v] : campos.items()) item[k] = v;
    return item;
  }

  // Keys filled by SetUp. GoogleTest builds a new fixture object for each test, so no key is
  // carried over from one test to the next.
  int ncm_ = 0;
  int cfop_ = 0;
  int caixa_ = 0;
  int produto_ = 0;
  int semNcm_ = 0;
};

TEST_F(NotasFiscaisTest, TheHeaderCopiesItsPlaceTextsAndGetsOneBatch) {
  // The emitter has all four place keys. The recipient has a city without a code and no district
  // key, yet sends its own text for both, which separates the two rules checked below.
  const int nota = NovaNota(1, {{"NCHPAIS_EMIT", 9001},
                                {"NCHESTADO_EMIT", 9001},
                                {"NCHCIDADE_EMIT", 9001},
                                {"NCHBAIRRO_EMIT", 9001},
                                {"NCHPAIS_DEST", 9001},
                                {"NCHESTADO_DEST", 9002},
                                {"NCHCIDADE_DEST", 9002},
                                {"TDEST_CODIGO_MUNICIPIO", "3509502"},
                                {"TDEST_BAIRRO", "texto do cliente"},
                                {"TDEST_NOME", "Cliente"}});
  ASSERT_NE(nota, 0);
  nlohmann::ordered_json n = Nota(nota);
  // No field of the insert carries the version, so the value comes from the server side.
  EXPECT_EQ(n["TVERSAO_SISTEMA"], "1.0.0");
  EXPECT_EQ(n["TEMIT_BAIRRO"], "Centro");
  EXPECT_EQ(n["TEMIT_CIDADE"], "Curitiba");
  EXPECT_EQ(n["TEMIT_CODIGO_MUNICIPIO"], "4106902");
  // The emitter's city code is stored in two columns, and TUF below likewise repeats the emitter's
  // state. Both copies have to follow the same keys.
  EXPECT_EQ(n["TCODIGO_MUNICIPIO"], "4106902");
  EXPECT_EQ(n["TEMIT_UF"], "PR");
  EXPECT_EQ(n["TUF"], "PR");
  EXPECT_EQ(n["TEMIT_PAIS"], "Brasil");
  // The country row holds the code as the text '1058', while the invoice returns it as a number.
  EXPECT_EQ(n["TEMIT_CODIGO_PAIS"], 1058);
  EXPECT_EQ(n["TDEST_CIDADE"], "Campinas");
  EXPECT_EQ(n["TDEST_UF"], "SP");
  // The city without an IBGE code leaves the client's code; the district
  // key of 0 writes an empty text over the client's.
  EXPECT_EQ(n["TDEST_CODIGO_MUNICIPIO"], "3509502");
  EXPECT_EQ(n["TDEST_BAIRRO"], "");
  EXPECT_EQ(Lotes(nota), 1);
  const auto lote = Linhas("TBD_VinculoLoteNFE.SQLLocalizaLoteNFE", {{"NOTA_FISCAL", nota}});
  ASSERT_EQ(lote.size(), 1u);
  // The linked batch must exist and have a creation time; a link alone would not pass. The key is
  // a number, so dump() gives bare digits that fit into the SQL.
  EXPECT_NE(Inteiro("SELECT COUNT(*) FROM TLOTES_NFE WHERE DDATA_HORA_CRIACAO IS NOT NULL AND CHAVE = " +
                    lote[0]["NCHLOTE_NFE"].dump()),
            0);

  // An update of another field keeps the texts and makes no second batch;
  // one that moves the emitter copies the new city's texts.
  ASSERT_EQ(Atualizar("TBD_NotaFiscal", nota, {{"TDEST_NOME", "Outro"}}).status, 200);
  EXPECT_EQ(Nota(nota)["TEMIT_CIDADE"], "Curitiba");
  // Only the city key is sent. The name and both code columns must still change, from 4106902 to
  // 4113700.
  ASSERT_EQ(Atualizar("TBD_NotaFiscal", nota, {{"NCHCIDADE_EMIT", 9003}}).status, 200);
  n = Nota(nota);
  EXPECT_EQ(n["TEMIT_CIDADE"], "Londrina");
  EXPECT_EQ(n["TCODIGO_MUNICIPIO"], "4113700");
  // The name from the previous update is still there, so a later update leaves the columns it
  // doesn't send untouched.
  EXPECT_EQ(n["TDEST_NOME"], "Outro");
  EXPECT_EQ(Lotes(nota), 1);

  // An invoice that lost its batch gets one at its next write.
  Executar("DELETE FROM TVINCULO_LOTE_NFE WHERE NCHNOTA_FISCAL = " + std::to_string(nota));
  // The update touches only the recipient's name, which shows that any such ordinary write
  // restores the link, not just one that concerns the batch.
  ASSERT_EQ(Atualizar("TBD_NotaFiscal", nota, {{"TDEST_NOME", "Terceiro"}}).status, 200);
  EXPECT_EQ(Lotes(nota), 1);
}

TEST_F(NotasFiscaisTest, NumbersRunPerModelAndSeriesAndNeverRepeat) {
  // Gives null both when the query returns no row and when the row holds a null number.
  const auto proximo = [&](int modelo, int serie) {
    const auto rows =
        Linhas("TBD_NotaFiscal.SQLProximoNumeroNF", {{"EMPRESA", empresa_}, {"MODELO", modelo}, {"SERIE", serie}});
    return rows.empty() ? json() : json(rows[0]["PROXIMO_NUMERO"]);
  };
  EXPECT_TRUE(proximo(55, 1).is_null());
  NovaNota(7);
  // Number 3 goes in after 7 to show that the next number comes from the highest one, not the
  // latest: 7 + 1 = 8.
  NovaNota(3);
  NovaNota(40, {{"NSERIE", 2}});
  EXPECT_EQ(proximo(55, 1), 8);
  EXPECT_EQ(proximo(55, 2), 41);
  // Model 65 has no invoice, and the numbers of model 55 don't count for it.
  EXPECT_TRUE(proximo(65, 1).is_null());

  // Both totals are taken just before the refused insert, so that they reveal a leftover invoice
  // or a batch created ahead of the refusal.
  const std::int64_t notas = Inteiro("SELECT COUNT(*) FROM TNOTA_FISCAL");
  const std::int64_t lotes = Inteiro("SELECT COUNT(*) FROM TLOTES_NFE");
  const kvt::teste::RespostaRest repetida = kvt::teste::InserirRest(
      rest(), "TBD_NotaFiscal", {{"NCHEMPRESA", empresa_}, {"NMODELO", 55}, {"NSERIE", 1}, {"NNUMERO", 7}});
  EXPECT_EQ(repetida.status, 500) << repetida.corpo;
  EXPECT_EQ(repetida.Erro(),
            "Já existe uma nota fiscal com este número, modelo e série nesta empresa. Informe o próximo número.");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TNOTA_FISCAL"), notas);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLOTES_NFE"), lotes);
  // The same number in another series is another invoice.
  EXPECT_NE(NovaNota(7, {{"NSERIE", 2}}), 0);
}

// A voided number can never be used: the next number skips every voided
// range of the same company, model and series, chained ones too.
TEST_F(NotasFiscaisTest, TheNextNumberSkipsVoidedRangesOfItsModelAndSeries) {
  NovaNota(7);
  const auto inutilizar = [&](int modelo, int serie, int inicial, int final) {
    Executar(
        "INSERT INTO TINUTILIZACAO_NUMERACAO_NFE (NCHEMPRESA, TDESCRICAO, NMODELO, NSERIE, NNUMERO_INICIAL, "
        "NNUMERO_FINAL, NANO) VALUES (" +
        std::to_string(empresa_) + ", 'Falha de sistema', " + std::to_string(modelo) + ", " + std::to_string(serie) +
        ", " + std::to_string(inicial) + ", " + std::to_string(final) + ", 25)");
  };
  // This asks the server method, not the query used in the previous test. Arguments travel as text
  // and the number is the first element of the answer. On a failed call -1 comes back, which
  // matches no expected number, and the body isn't read.
  const auto proximo = [&](int modelo, int serie) {
    const kvt::teste::RespostaRest r =
        rest().Chamar("TdmServerNotaFiscal", "ProximoNumeroNFe",
                      {std::to_string(empresa_), std::to_string(modelo), std::to_string(serie)});
    EXPECT_EQ(r.status, 200) << r.corpo;
    return r.status == 200 ? r.json[0].get<int>() : -1;
  };
  struct Caso {
    const char* nome;
    int modelo, serie, inicial, final;
    int esperado;  // the next number of model 55, series 1 afterwards
  };
  // The ranges add up from case to case, so the order matters. With 7 as the highest invoice the
  // answer starts at 8. Voiding 8 to 10 gives 11, voiding 11 gives 12, and 9 to 15 gives 16.
  // Voiding 30 to 40 changes nothing, as 16 is free before it.
  const Caso casos[] = {
      {"nothing voided", 0, 0, 0, 0, 8},          {"another series", 55, 2, 8, 20, 8},
      {"another model", 65, 1, 8, 20, 8},         {"the next numbers", 55, 1, 8, 10, 11},
      {"a range right after", 55, 1, 11, 11, 12}, {"a range that overlaps", 55, 1, 9, 15, 16},
      {"a range further on", 55, 1, 30, 40, 16},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Model 0 marks the case that writes no range.
    if (c.modelo != 0) inutilizar(c.modelo, c.serie, c.inicial, c.final);
    EXPECT_EQ(proximo(55, 1), c.esperado);
  }
  // A series whose first numbers were voided starts after them.
  inutilizar(55, 3, 1, 4);
  // Series 3 has no invoice, so counting starts at 1, and the voided range 1 to 4 pushes it to 5.
  EXPECT_EQ(proximo(55, 3), 5);
}

TEST_F(NotasFiscaisTest, ItemsGetTheirNumberAndFiscalTexts) {
  const int nota = NovaNota(1);
  const int primeiro = Inserir("TBD_ItensNotaFiscal", ItemCompleto(nota));
  ASSERT_NE(primeiro, 0);
  nlohmann::ordered_json i = Item(primeiro);
  EXPECT_EQ(i["NITEM"], 1);
  // NCM 0 takes the product's, and the item keeps it.
  EXPECT_EQ(i["NCHNCM"], ncm_);
  EXPECT_EQ(i["TNCM"], "73181500");
  EXPECT_EQ(i["TCFOP"], "5.102");
  EXPECT_EQ(i["TUNIDADE_MEDIDA"], "CX");
  // The taxable unit follows the commercial one.
  EXPECT_EQ(i["NCHUNIDADE_TRIB"], caixa_);
  EXPECT_EQ(i["TUNIDADE_TRIB"], "CX");
  // Taxable value, quantity and barcode were not sent. They are copied from the commercial unit
  // value, quantity and barcode.
  EXPECT_DOUBLE_EQ(i["NVALOR_TRIB"].get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(i["NQUANTIDADE_TRIB"].get<double>(), 3.0);
  EXPECT_EQ(i["TCODIGO_BARRAS_TRIB"], "789123");
  EXPECT_EQ(i["TCST_ICMS"], "00");
  EXPECT_EQ(i["TCSOSN"], "0");

  const int segundo = Inserir("TBD_ItensNotaFiscal", ItemCompleto(nota));
  const int terceiro = Inserir("TBD_ItensNotaFiscal", ItemCompleto(nota));
  // The last item is removed and another inserted, to show that a deletion neither renumbers the
  // second item nor blocks new ones.
  Executar("DELETE FROM TITENS_NOTA_FISCAL WHERE CHAVE = " + std::to_string(terceiro));
  EXPECT_EQ(Item(segundo)["NITEM"], 2);
  EXPECT_EQ(Inserir("TBD_ItensNotaFiscal", ItemCompleto(nota)) != 0, true);
  const auto lista = Linhas("TBD_ItensNotaFiscal.SQLListaItensNotaFiscal", {{"NOTA_FISCAL", nota}});
  // The first, the second and the one inserted after the deletion.
  ASSERT_EQ(lista.size(), 3u);
  // Quantity times unit value: 3.0 × 2.5 = 7.5.
  EXPECT_DOUBLE_EQ(lista[0]["SUBTOTAL"].get<double>(), 7.5);

  // The code texts by ordinal, the special groups and the simplified
  // regime included.
  struct Caso {
    int cst;
    const char* textoCst;
    int csosn;
    const char* textoCsosn;
  };
  // The ordinal is a position in a list, not the code itself: CST ordinal 6 is stored as "45" and
  // CSOSN ordinal 7 as "300". Different ordinals can share a text with others, so only the ordinal
  // identifies the choice.
  for (const Caso& c : {Caso{6, "45", 1, "101"}, Caso{14, "10", 7, "300"}, Caso{17, "90", 9, "500"},
                        Caso{19, "SN", 10, "900"}, Caso{20, "60", 0, "0"}}) {
    ASSERT_EQ(Atualizar("TBD_ItensNotaFiscal", primeiro, {{"NCST_ICMS", c.cst}, {"NCSOSN", c.csosn}}).status, 200);
    i = Item(primeiro);
    EXPECT_EQ(i["TCST_ICMS"], c.textoCst) << c.cst;
    EXPECT_EQ(i["TCSOSN"], c.textoCsosn) << c.csosn;
  }
  // An update without the keys leaves the copied texts alone.
  ASSERT_EQ(Atualizar("TBD_ItensNotaFiscal", primeiro, {{"NQUANTIDADE", 4.0}}).status, 200);
  i = Item(primeiro);
  EXPECT_EQ(i["TNCM"], "73181500");
  EXPECT_EQ(i["TUNIDADE_MEDIDA"], "CX");
  // Updates leave the item's number as it was given at insertion.
  EXPECT_EQ(i["NITEM"], 1);
}

TEST_F(NotasFiscaisTest, ItemsWithoutNcmUnitOrAKnownCodeAreRefused) {
  const int nota = NovaNota(1);
  const std::int64_t antes = Inteiro("SELECT COUNT(*) FROM TITENS_NOTA_FISCAL");
  struct Caso {
    const char* nome;
    // Laid over ItemCompleto, so each case breaks one thing in an otherwise valid item.
    json campos;
    std::string erro;
  };
  // In the first case the item sends NCM 0 and its product has none either. The message names
  // "Arruela", the product's own name, although the item's description says "Parafuso". CST 21
  // lies just past ordinal 20, which the previous test stores, and CSOSN -1 just below 0.
  const Caso casos[] = {
      {"no ncm",
       {{"NCHPRODUTO", semNcm_}},
       "Não foi informado o NCM do produto " + std::to_string(semNcm_) + " - Arruela."},
      {"no unit",
       {{"NCHUNIDADE_MEDIDA", 0}},
       "Não foi informada a unidade de medida do produto " + std::to_string(produto_) + " - Parafuso."},
      {"cst", {{"NCST_ICMS", 21}}, "A situação tributária do ICMS (CST) 21 não existe."},
      {"csosn", {{"NCSOSN", -1}}, "A situação tributária do Simples Nacional (CSOSN) -1 não existe."},
  };
  for (const Caso& c : casos) {
    const kvt::teste::RespostaRest r = TentarInserir("TBD_ItensNotaFiscal", ItemCompleto(nota, c.campos));
    EXPECT_EQ(r.status, 500) << c.nome << ": " << r.corpo;
    EXPECT_EQ(r.Erro(), c.erro) << c.nome;
  }
  // None of the four refusals may leave an item behind.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_NOTA_FISCAL"), antes);
}

// A transmitted or cancelled invoice, and a pending one (signed with its
// key stored, not transmitted: the authority may hold its document), keep
// what they said; what the roads of each state write still goes in.
TEST_F(NotasFiscaisTest, ATransmittedCancelledOrPendingInvoiceKeepsWhatItSaid) {
  const std::string chaveAcesso = "35261211222333000181550010000001011000001010";
  const std::string encerrada = " já foi transmitida ou cancelada e não pode ser alterada.";
  struct Caso {
    const char* nome;
    json fechar;       // written while the invoice is still open, as its road writes it
    json livres;       // what may still change after
    json recusadas;    // columns of the state's own road a generic write may not touch
    std::string erro;  // after "A nota fiscal nº <number>"
  };
  const Caso casos[] = {
      {"transmitted",
       {{"LTRANSMITIDA", 1}},
       {{"MINFO_COMPLEMENTARES", "obs"}, {"TDEST_EMAIL", "ana@kvt.test"}},
       json::object(),
       encerrada},
      {"cancelled",
       {{"LCANCELADA", 1}},
       {{"MINFO_COMPLEMENTARES", "obs"}, {"TDEST_EMAIL", "ana@kvt.test"}},
       json::object(),
       encerrada},
      {"pending",
       {{"LASSINADA", 1}, {"TCHAVE_ACESSO", chaveAcesso}, {"MXML", "<NFe/>"}},
       {{"MINFO_COMPLEMENTARES", "obs"}, {"TDEST_EMAIL", "ana@kvt.test"}},
       {{"TCHAVE_ACESSO", ""}},  // its MXML is the transmission's state column
       " ficou pendente na transmissão e não pode ser alterada; transmita-a de novo."},
  };
  // Each case takes its own number, 101 to 103, because all three invoices share company, model
  // and series.
  int numero = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int nota = NovaNota(++numero, {{"TDEST_NOME", "Cliente"}});
    // The item must go in while the invoice is still open, since the same insert is refused once
    // it is closed.
    const int item = Inserir("TBD_ItensNotaFiscal", ItemCompleto(nota));
    std::string atribuicoes;
    // Builds the SET list from the JSON, with texts in quotes and numbers bare. For the
    // transmitted case it yields "LTRANSMITIDA = 1". Columns are joined by commas, and the first
    // one gets none in front.
    for (const auto& [coluna, valor] : c.fechar.items()) {
      atribuicoes += (atribuicoes.empty() ? "" : ", ") + coluna + " = " +
                     (valor.is_string() ? "'" + valor.get<std::string>() + "'" : valor.dump());
    }
    // Raw SQL is needed here, because the generic update refuses these marks, as the end of the
    // loop checks.
    Executar("UPDATE TNOTA_FISCAL SET " + atribuicoes + " WHERE CHAVE = " + std::to_string(nota));
    ASSERT_EQ(Atualizar("TBD_NotaFiscal", nota, c.livres).status, 200);
    EXPECT_EQ(Nota(nota)["MINFO_COMPLEMENTARES"], "obs");

    const std::string erro = "A nota fiscal nº " + std::to_string(numero) + c.erro;
    // Tries the header, an item update, a new item and both deletions. All must fail with the
    // invoice's own message, so a write to an item has to look at the state of its invoice too.
    std::vector<kvt::teste::RespostaRest> recusas = {
        Atualizar("TBD_NotaFiscal", nota, {{"TDEST_NOME", "Outro"}}),
        Atualizar("TBD_NotaFiscal", nota, {{"NVALOR_TOTAL", 1.0}}),
        Atualizar("TBD_ItensNotaFiscal", item, {{"NQUANTIDADE", 9.0}}),
        TentarInserir("TBD_ItensNotaFiscal", ItemCompleto(nota)),
        rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_ItensNotaFiscal", std::to_string(item)}),
        rest().Chamar("TServerMethods", "CancelExcluirDados", {"TBD_NotaFiscal", std::to_string(nota)}),
    };
    for (const auto& [coluna, valor] : c.recusadas.items()) {
      recusas.push_back(Atualizar("TBD_NotaFiscal", nota, {{coluna, valor}}));
    }
    for (const kvt::teste::RespostaRest& r : recusas) {
      EXPECT_EQ(r.status, 500) << r.corpo;
      EXPECT_EQ(r.Erro(), erro);
    }
    // The marks themselves, set or cleared, belong to the transmission and
    // the cancellation.
    for (const auto& [coluna, metodo] :
         {std::pair{"LASSINADA", "TransmitirNotaFiscal"}, std::pair{"LTRANSMITIDA", "TransmitirNotaFiscal"},
          std::pair{"LCANCELADA", "CancelarNotaFiscal"}}) {
      // Sends the opposite of the stored mark, so that each update is a real change. On the
      // transmitted invoice LTRANSMITIDA goes out as 0, while LASSINADA and LCANCELADA, absent
      // from fechar, go out as 1.
      const int outro = c.fechar.value(coluna, 0) == 1 ? 0 : 1;
      const kvt::teste::RespostaRest r = Atualizar("TBD_NotaFiscal", nota, {{coluna, outro}});
      EXPECT_EQ(r.status, 500) << r.corpo;
      // This message differs from the closed-invoice one above, so on a closed invoice the check
      // of the marks answers first.
      EXPECT_EQ(r.Erro(), std::string("O campo ") + coluna + " da tabela TNOTA_FISCAL só é alterado pelo método " +
                              metodo + "; deixe-o fora da alteração ou envie o valor gravado.");
    }
    const nlohmann::ordered_json depois = Nota(nota);
    EXPECT_EQ(depois["TDEST_NOME"], "Cliente");
    // Compares every column that closed the invoice, which also shows that the attempts to clear
    // its mark or its access key changed nothing.
    for (const auto& [coluna, valor] : c.fechar.items()) EXPECT_EQ(depois[coluna], valor) << coluna;
    EXPECT_DOUBLE_EQ(Item(item)["NQUANTIDADE"].get<double>(), 3.0);
    // Exactly one item means that both the extra insert and the deletion were without effect.
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TITENS_NOTA_FISCAL WHERE NCHNOTA_FISCAL = " + std::to_string(nota)), 1);
  }
}

TEST_F(NotasFiscaisTest, ThePeriodCountsTheFinalDayWholeAndNoMore) {
  const int dentro = NovaNota(1);
  const int fim = NovaNota(2);
  const int fora = NovaNota(3);
  // The three times sit on the edges of May: its first instant, its last second and the first
  // instant of June. They are set by SQL to be exact.
  Executar("UPDATE TNOTA_FISCAL SET DDATA_HORA_EMISSAO = '2024-05-01 00:00:00' WHERE CHAVE = " +
           std::to_string(dentro));
  Executar("UPDATE TNOTA_FISCAL SET DDATA_HORA_EMISSAO = '2024-05-31 23:59:59' WHERE CHAVE = " + std::to_string(fim));
  Executar("UPDATE TNOTA_FISCAL SET DDATA_HORA_EMISSAO = '2024-06-01 00:00:00' WHERE CHAVE = " + std::to_string(fora));
  // The dates go as day/month/year without a time. The final day must reach 23:59:59 on the 31st
  // and still leave out midnight of June 1st.
  const auto rows = Linhas("TBD_NotaFiscal.SQLNotasFiscaisPeriodo",
                           {{"EMPRESA", empresa_}, {"DATA_INICIAL", "01/05/2024"}, {"DATA_FINAL", "31/05/2024"}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["CHAVE"], dentro);
  EXPECT_EQ(rows[1]["CHAVE"], fim);
  EXPECT_EQ(rows[1]["LCANCELADA"], 0);
}

TEST_F(NotasFiscaisTest, CorrectionLettersTakeTheNextSequenceOnce) {
  const int nota = NovaNota(1);
  // Reads the first column of the row whatever its name, so the test doesn't depend on how the
  // query labels the result.
  const auto proxima = [&] {
    const auto rows = Linhas("TBD_CartaCorrecaoNFE.SQLProximaSequencia", {{"NOTA_FISCAL", nota}});
    return rows.empty() ? json() : json(rows[0].begin().value());
  };
  // An invoice without letters starts at 1, unlike the invoice number query, which gives null for
  // an empty series.
  EXPECT_EQ(proxima(), 1);
  // Letters are stored by their methods alone; these stand for two of them.
  NovaCartaGravada(nota, 1, "a");
  // Sequence 2 is left out on purpose. The next one is the highest plus one, 3 + 1 = 4, so neither
  // the gap nor the count of letters decides it.
  const int segunda = NovaCartaGravada(nota, 3, "b");
  EXPECT_EQ(proxima(), 4);
  const auto carta = Linhas("TBD_CartaCorrecaoNFE.SQLNotaFiscalCartaCorrecao", {{"CARTA_CORRECAO", segunda}});
  ASSERT_EQ(carta.size(), 1u);
  // The number comes from the invoice and the sequence from the letter, so the query has to bring
  // the two together from the letter's key.
  EXPECT_EQ(carta[0]["NNUMERO"], 1);
  EXPECT_EQ(carta[0]["NSEQUENCIA"], 3);
  EXPECT_EQ(Linhas("TBD_CartaCorrecaoNFE.SQLListaCartasCorrecaoNFE", {{"NOTA_FISCAL", nota}}).size(), 2u);
}

// The lists and searches the issuing screens run, as the clients call them.
TEST_F(NotasFiscaisTest, ListsAndSearchesRun) {
  const int nota = NovaNota(5, {{"TDEST_NOME", "Cliente"}});
  const int item = Inserir("TBD_ItensNotaFiscal", ItemCompleto(nota));
  NovaCartaGravada(nota, 1, "a");
  const auto pesquisa = Linhas("TBD_NotaFiscal.SQLPesquisa", {{"EMPRESA", empresa_}});
  ASSERT_EQ(pesquisa.size(), 1u);
  EXPECT_EQ(pesquisa[0]["TDEST_NOME"], "Cliente");
  EXPECT_EQ(Linhas("TBD_CartaCorrecaoNFE.SQLPesquisa", {{"NOTA_FISCAL", nota}}).size(), 1u);
  const auto itens = Linhas("TBD_ItensNotaFiscal.SQLItensNotaFiscal", {{"NOTA_FISCAL", nota}});
  ASSERT_EQ(itens.size(), 1u);
  EXPECT_EQ(itens[0]["CHAVE"], item);

  // The product's fiscal data for the recipient's state only.
  const int operacao = Inserir("TBD_OperacoesFiscais", {{"NCHCFOP_ENTRADA", cfop_},
                                                        {"NCHCFOP_SAIDA", cfop_},
                                                        {"NORIGEM_MERCADORIA", 0},
                                                        {"NCST_ICMS_ENTRADA", 0},
                                                        {"NCST_ICMS_SAIDA", 9},
                                                        {"NCSOSN_ENTRADA", 0},
                                                        {"NCSOSN_SAIDA", 0}});
  // The fiscal data needs both rows: this link leads from the product to its operation, and the
  // next one gives the rate for one state.
  Inserir("TBD_VinculoProdutosOperacoesFiscais", {{"NCHPRODUTO", produto_}, {"NCHOPERACAO_FISCAL", operacao}});
  Inserir("TBD_AliquotasEstaduaisProdutos", {{"NCHPRODUTO", produto_}, {"NCHESTADO", 9001}, {"NALIQUOTA_ICMS", 18.0}});
  const auto fiscais = Linhas("TBD_ItensNotaFiscal.SQLDadosFiscaisProduto", {{"PRODUTO", produto_}, {"ESTADO", 9001}});
  ASSERT_EQ(fiscais.size(), 1u);
  EXPECT_EQ(fiscais[0]["CFOP_SAIDA"], "5.102");
  EXPECT_DOUBLE_EQ(fiscais[0]["NALIQUOTA_ICMS"].get<double>(), 18.0);
  // With no rate for state 9002 the query gives no row at all, not a row with an empty rate.
  EXPECT_TRUE(Linhas("TBD_ItensNotaFiscal.SQLDadosFiscaisProduto", {{"PRODUTO", produto_}, {"ESTADO", 9002}}).empty());
  for (const char* lista : {"TBD_NotaFiscal.SQLListaTipoNotaFiscal", "TBD_NotaFiscal.SQLListaTipoEmissao",
                            "TBD_NotaFiscal.SQLListaFinalidade"}) {
    // Only the status is checked: these lists must run without parameters, and their contents are
    // left open.
    EXPECT_EQ(kvt::teste::DadosRest(rest(), lista, json::object()).status, 200) << lista;
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
