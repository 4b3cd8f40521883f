// What a client is told for each kind of refusal of the engine: never the
// engine's own text.
#include <gtest/gtest.h>

#include <string>

#include "core/db/database_error.h"
#include "core/db/duplicidade_indice.h"
#include "core/db/mensagem_erro_banco.h"

namespace kvt::core::db {
namespace {

using Natureza = DatabaseError::Natureza;

// Builds an error as if the engine had raised it. The codes are the same for each case, so only
// the text and the kind can change the answer. MarcarDoMotor sets it apart from the errors this
// layer writes, which OurOwnMessagesStayAsTheyAre builds without that mark.
DatabaseError DoMotor(const char* texto, Natureza natureza) {
  DatabaseError e(texto, -1, 1, natureza);
  e.MarcarDoMotor();
  return e;
}

TEST(MensagemErroBancoTest, EachKindOfTheEngineGetsAMessageOfOurs) {
  struct Caso {
    // The engine's lines joined by "\n-": the first is often generic, and the details that decide
    // the answer come in the later ones.
    const char* texto;
    // Not enough to choose the message by itself: both foreign key cases share one kind, and
    // several different answers come from Outra.
    Natureza natureza;
    const char* esperado;
    // True only for the deadlock case, the one whose message asks the user to try again.
    bool conflito;
  };
  // Same kind, different text: a foreign key whose target "does not exist" names the column and
  // value sent, while "references are present" names the table that still uses the record. A
  // duplicate names its table only when a constraint was violated, as the index text has none. The
  // length shown is the expected 60, not the actual 61. Key values cannot be split at commas: 'a,
  // "b''c' is one value and reads a, "b'c. An <expression> key has no column to name, so its value
  // is left out. "Malformed string" wins even under ValorForaDaFaixa.
  const Caso casos[] = {
      {"violation of FOREIGN KEY constraint \"FK_X\" on table \"TCONTAS\"\n-Foreign key reference target does not "
       "exist\n-Problematic key value is (\"NCHFORNECEDOR\" = 999)",
       Natureza::ChaveEstrangeira, "O registro 999 informado em NCHFORNECEDOR não foi encontrado.", false},
      {"violation of FOREIGN KEY constraint \"FK_X\" on table \"TITENS\"\n-Foreign key references are present for "
       "the record\n-Problematic key value is (\"CHAVE\" = 5)",
       Natureza::ChaveEstrangeira, "O registro não pode ser excluído: há registros de TITENS que o usam.", false},
      {"attempt to store duplicate value (visible to active transactions) in unique index \"IX_CPF\"\n-Problematic "
       "key value is (\"TCPF\" = '52998224725')",
       Natureza::ChaveUnica, "O valor 52998224725 de TCPF já está cadastrado.", false},
      {"violation of PRIMARY or UNIQUE KEY constraint \"PK_T\" on table \"TBANCOS\"\n-Problematic key value is "
       "(\"CHAVE\" = 1)",
       Natureza::ChaveUnica, "O valor 1 de CHAVE já está cadastrado em TBANCOS.", false},
      {"arithmetic exception, numeric overflow, or string truncation\n-string right truncation\n-expected length 60, "
       "actual 61",
       Natureza::TextoLongo, "Um texto informado passa do tamanho que o campo aceita (no máximo 60 caracteres).",
       false},
      {"arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range",
       Natureza::ValorForaDaFaixa, "Um número ou data informado está fora da faixa que o campo aceita.", false},
      {"deadlock\n-update conflicts with concurrent update\n-concurrent transaction number is 42",
       Natureza::ConflitoBloqueio, "O registro está sendo alterado por outro usuário. Tente novamente em instantes.",
       true},
      {"attempt to store duplicate value (visible to active transactions) in unique index "
       "\"IPONTOS_FUNC_MOMENTO_ORIGEM\"\n-Problematic key value is (\"NCHFUNCIONARIO\" = 2, \"DDATAHORAPONTO\" = "
       "2024-01-02 08:00:00.0000, \"NTIPO_REGISTRO\" = 1)",
       Natureza::ChaveUnica,
       "Os valores de NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO (2, 2024-01-02 08:00:00.0000, 1) já estão "
       "cadastrados.",
       false},
      {"violation of PRIMARY or UNIQUE KEY constraint \"UQ_T\" on table \"TGRADES\"\n-Problematic key value is "
       "(\"TNOME\" = 'a, \"b''c', \"NCHPRODUTO\" = 7)",
       Natureza::ChaveUnica, "Os valores de TNOME, NCHPRODUTO (a, \"b'c, 7) já estão cadastrados em TGRADES.", false},
      {"attempt to store duplicate value (visible to active transactions) in unique index \"IX_EXPR\"\n-Problematic "
       "key value is (<expression> = '12|3')",
       Natureza::ChaveUnica, "Já existe um registro com os mesmos valores.", false},
      {"validation error for column \"TPACOTES_VIAGENS\".\"TDESCRICAO\", value \"*** null ***\"", Natureza::Outra,
       "O campo TDESCRICAO de TPACOTES_VIAGENS é obrigatório e não foi informado.", false},
      {"validation error for column \"TX\".\"NVALOR\", value \"5\"", Natureza::Outra,
       "O valor informado no campo NVALOR de TX não é aceito.", false},
      {"Malformed string", Natureza::Outra, "O banco de dados recusou um texto com caracteres inválidos.", false},
      {"arithmetic exception, numeric overflow, or string truncation\n-Malformed string", Natureza::ValorForaDaFaixa,
       "O banco de dados recusou um texto com caracteres inválidos.", false},
      {"Dynamic SQL Error\n-SQL error code = -104\n-Token unknown", Natureza::Outra,
       "O banco de dados recusou a operação. Os detalhes estão no log do servidor.", false},
  };
  // Each engine text becomes an error, goes through MensagemParaCliente, and has both its wording
  // and its conflict flag compared; the trace prints the text of the case that failed.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    const MensagemErroBanco m = MensagemParaCliente(DoMotor(k.texto, k.natureza));
    EXPECT_EQ(m.texto, k.esperado);
    EXPECT_EQ(m.conflito, k.conflito);
  }
}

// A message this layer wrote itself already speaks to the user.
TEST(MensagemErroBancoTest, OurOwnMessagesStayAsTheyAre) {
  // Built directly, without MarcarDoMotor, although it carries a gds code as an engine error
  // would: having a code is not what gets a text replaced.
  const DatabaseError nosso("Erro de conversão no parâmetro DVENCIMENTO: a data está fora da faixa aceita", -413,
                            335544334L);
  EXPECT_EQ(MensagemParaCliente(nosso).texto, nosso.what());
}

// An index whose area has its own words for a duplicate answers them, with
// the value of the column the area names, whichever column comes first; an
// index without them keeps the general message.
TEST(MensagemErroBancoTest, AnIndexWithItsOwnDuplicateMessageAnswersIt) {
  // Registered through a free function and not undone here, so it outlasts this test; the index
  // name is therefore one that no other test in this file uses. The function receives the value as
  // text and copies it into a std::string to join it to the sentence.
  RegistrarDuplicidadeIndice("IX_TESTE_TALAO_NUMERO", "NNUMERO", [](std::string_view numero) {
    return "Já foi emitido um documento com o número " + std::string(numero) + ".";
  });
  struct Caso {
    const char* texto;
    // Null when the registered words must not appear.
    const char* esperado;
  };
  // The first key has two columns and must answer 20, the value of NNUMERO, not the 10 that comes
  // first. The second gives the index name in lower case and must still find the registration. The
  // third has the same column and value under another index, which shows that the index name
  // decides and not the column.
  const Caso casos[] = {
      {"attempt to store duplicate value (visible to active transactions) in unique index \"IX_TESTE_TALAO_NUMERO\""
       "\n-Problematic key value is (\"NCHTALAO\" = 10, \"NNUMERO\" = 20)",
       "Já foi emitido um documento com o número 20."},
      {"attempt to store duplicate value (visible to active transactions) in unique index \"ix_teste_talao_numero\""
       "\n-Problematic key value is (\"NNUMERO\" = 7)",
       "Já foi emitido um documento com o número 7."},
      {"attempt to store duplicate value (visible to active transactions) in unique index \"IX_OUTRO\"\n-Problematic "
       "key value is (\"NNUMERO\" = 20)",
       nullptr},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    const MensagemErroBanco m = MensagemParaCliente(DoMotor(k.texto, Natureza::ChaveUnica));
    if (k.esperado) {
      EXPECT_EQ(m.texto, k.esperado);
    } else {
      // Checks only that the registered sentence is absent; the exact general wording is compared
      // in the table of the first test.
      EXPECT_EQ(m.texto.find("Já foi emitido"), std::string::npos) << m.texto;
    }
    // A duplicate stays a plain refusal, with or without words of its own: repeating the request
    // would meet the same value.
    EXPECT_FALSE(m.conflito);
  }
}

}  // namespace
}  // namespace kvt::core::db
