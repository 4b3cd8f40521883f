// The archive of the issued documents over REST: the XML of an invoice, of
// its cancellation and of a correction letter as the files hold them, the
// period's listing, the copy of the NF-e file into the invoice row, and the
// three invoice e-mails as the local SMTP server receives them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "core/db/connection.h"
#include "core/errors/excecoes_web_service.h"
#include "core/mail/email.h"
#include "core/tables/tamanho_resposta.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::ServidorSmtpLocal;
using nlohmann::ordered_json;

// The server class that Chamar addresses; the text expected for an answer above the bound spells
// the same name out.
constexpr const char* kModulo = "TdmServerNotaFiscal";

// A header of a received message as the reader sees it: RFC 2047 words
// decoded, folded lines joined.
std::string Cabecalho(const std::string& mensagem, const std::string& nome) {
  // Takes the first place in the message where the name is followed by a colon and a space. A
  // header that is not there gives an empty text.
  const std::size_t inicio = mensagem.find(nome + ": ");
  if (inicio == std::string::npos) return {};
  // Skips the name and the two characters after it: for Subject, 7 + 2 = 9.
  std::size_t fim = inicio + nome.size() + 2;
  std::string valor;
  // Each round takes the text up to the line break and goes on only if the next line starts with a
  // space. Moving on by 3 skips CR, LF and that space, so "ab", a break and " cd" join as "abcd".
  // Two encoded words split by a fold therefore end up side by side, with no space between them.
  while (fim < mensagem.size()) {
    const std::size_t quebra = mensagem.find("\r\n", fim);
    valor += mensagem.substr(fim, quebra - fim);
    if (quebra == std::string::npos || mensagem.compare(quebra + 2, 1, " ") != 0) break;
    fim = quebra + 3;
  }
  std::string texto;
  std::size_t i = 0;
  // Copies plain text as it stands and decodes each encoded word in turn. An address header mixes
  // both: an encoded name followed by the plain address.
  while (i < valor.size()) {
    const std::size_t palavra = valor.find("=?UTF-8?B?", i);
    // No encoded word is left, so the rest is plain text and ends the loop.
    if (palavra == std::string::npos) {
      texto += valor.substr(i);
      break;
    }
    texto += valor.substr(i, palavra - i);
    // The opening mark is 10 characters long. Base64 has no question mark in its alphabet, so the
    // first "?=" after it closes the word, even behind padding: in "w6c=?=" the content is "w6c=".
    const std::size_t fimPalavra = valor.find("?=", palavra + 10);
    const std::string base64 = valor.substr(palavra + 10, fimPalavra - palavra - 10);
    // Base64 turns 4 characters into at most 3 bytes, so a buffer as long as the encoded text is
    // large enough.
    std::string bytes(base64.size(), '\0');
    std::size_t tamanho = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(), base64.size(),
                      nullptr, &tamanho, nullptr, sodium_base64_VARIANT_ORIGINAL);
    // Keeps only the bytes decoded and drops the zero filler: "w6c=" fills 2 of its 4 bytes, the
    // UTF-8 form of "ç".
    texto += bytes.substr(0, tamanho);
    i = fimPalavra + 2;
  }
  return texto;
}

// The names of a message's attachments, in order.
std::vector<std::string> Anexos(const std::string& mensagem) {
  std::vector<std::string> nomes;
  // Matches the file name of the disposition but not the name in the content type, which Anexo
  // uses, so an attachment that carries both is listed once.
  const std::string marca = "filename=\"";
  // Each search starts one character past the last match, so the names come out in message order.
  // The tests compare whole lists and so check the order of the attachments too.
  for (std::size_t i = mensagem.find(marca); i != std::string::npos; i = mensagem.find(marca, i + 1)) {
    const std::size_t inicio = i + marca.size();
    nomes.push_back(mensagem.substr(inicio, mensagem.find('"', inicio) - inicio));
  }
  return nomes;
}

// The part is picked by its full content type, so an attachment sent under another type or name
// would not match here.
std::string Anexo(const std::string& mensagem, const std::string& nome) {
  return kvt::teste::ParteDecodificada(mensagem, "application/octet-stream; name=\"" + nome + "\"");
}

// Builds on the fixture that issues invoices and receives mail. Its helpers put cancellations and
// correction letters straight into the rows and the archive, so a test can also create states
// where the row exists and its file does not.
class ArquivoNFeTest : public EmissaoNFeTeste {
 protected:
  void SetUp() override {
    // The base must run first: the update below needs the company key in empresa_.
    EmissaoNFeTeste::SetUp();
    // The accent forces the sender's name to be encoded in the From header, which the first test
    // decodes and compares.
    Executar("UPDATE TEMPRESAS SET TNOMEFANTASIA = 'Peças Paulistas' WHERE CHAVE = " + std::to_string(empresa_));
  }

  kvt::teste::RespostaRest Chamar(const std::string& metodo, const std::vector<std::string>& argumentos) {
    return rest().Chamar(kModulo, metodo, argumentos);
  }

  // The invoice cancelled with `protocolo`, its cancellation archived when
  // `arquivo` is not empty.
  void Cancelar(int nota, const std::string& acesso, const std::string& protocolo, const std::string& arquivo) {
    // The row is changed directly and no cancellation is transmitted. With an empty arquivo the
    // invoice stays cancelled without a file, a state the period listing treats differently.
    Executar("UPDATE TNOTA_FISCAL SET LCANCELADA = 1, TPROTOCOLO_CANCELAMENTO = '" + protocolo +
             "' WHERE CHAVE = " + std::to_string(nota));
    if (!arquivo.empty()) GravarArquivoXML(NomeArquivoCancelamento(acesso), arquivo);
  }

  // A correction letter of the invoice (its row only).
  void NovaCarta(int chave, int nota, int sequencia, const std::string& momento) {
    // The caller picks the key, which must not repeat within a test, and writes the letter's files
    // itself if the case needs them. The values are joined into the SQL as they come, so momento
    // has to be a plain timestamp such as 2026-03-10 11:00:00.
    Executar(
        "INSERT INTO TCARTAS_CORRECAO_NFE (CHAVE, NCHNOTA_FISCAL, DDATA_HORA_CORRECAO, MCORRECAO, NSEQUENCIA) "
        "VALUES (" +
        std::to_string(chave) + ", " + std::to_string(nota) + ", '" + momento + "', 'Correção do peso', " +
        std::to_string(sequencia) + ")");
  }

  // Reads the copy kept in the invoice row, as opposed to ArquivoXML, which reads the archived
  // file.
  std::string MXML(int nota) {
    return conexao().Query("SELECT MXML FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota)).AsText(0, 0);
  }
};

TEST_F(ArquivoNFeTest, TheNFeMailCarriesTheArchivedFileAndItsTextsInUTF8) {
  std::string acesso;
  // Besides returning the invoice's key, the call fills acesso with the access key, from which the
  // archive's file names are built.
  const int nota = NotaAutorizada(601, &acesso);
  const std::string arquivo = acesso + "-nfe.xml";
  // The writer keeps to ASCII; a document a client transmitted by itself
  // may carry any UTF-8 text, and the archive keeps it as it came.
  std::string xml = ArquivoXML(arquivo);
  // The search must succeed before the replacement, since replace throws on a position that was
  // not found.
  const std::size_t municipio = xml.find("<xMun>Sao Paulo");
  ASSERT_NE(municipio, std::string::npos);
  // 15 is the length of "<xMun>Sao Paulo": 6 for the tag and 9 for the name. The new text is one
  // byte longer because "ã" takes two bytes in UTF-8.
  xml.replace(municipio, 15, "<xMun>São Paulo");
  GravarArquivoXML(arquivo, xml);

  // No address given: the invoice's recipient.
  EXPECT_EQ(Chamar("EnviarEmailNFe", {std::to_string(nota), ""}).CorpoOuErro(), "[true]");
  // An address in the call takes the place of the invoice's recipient, as the second message
  // shows.
  EXPECT_EQ(Chamar("EnviarEmailNFe", {std::to_string(nota), "compras@kvt.test"}).CorpoOuErro(), "[true]");

  const auto recebidas = smtp_.Recebidas();
  // Stops the test before the list is indexed if a message is missing.
  ASSERT_EQ(recebidas.size(), 2u);
  EXPECT_EQ(recebidas[0].para, std::vector<std::string>{kEmailDestinatario});
  EXPECT_EQ(recebidas[1].para, std::vector<std::string>{"compras@kvt.test"});
  const std::string& m = recebidas[0].texto;
  EXPECT_EQ(recebidas[0].de, "nfe@kvt.test");
  EXPECT_EQ(Cabecalho(m, "From"), "Peças Paulistas <nfe@kvt.test>");
  EXPECT_EQ(Cabecalho(m, "Subject"), "NFe Nº 601");
  EXPECT_EQ(kvt::teste::ParteDecodificada(m, "text/plain; charset=UTF-8"), "Segue anexo o XML da NFe Nº 601.");
  EXPECT_EQ(Anexos(m), std::vector<std::string>{arquivo});
  // Compared with the text held in memory, not with the file read again, so the accented bytes
  // must survive both the archive and the mail.
  EXPECT_EQ(Anexo(m, arquivo), xml);
}

// A cancelled invoice's mails: the NF-e mail says so and puts the
// cancellation before the NF-e; the cancellation mail carries it alone.
TEST_F(ArquivoNFeTest, ACancelledInvoicesMailsPutTheCancellationFirst) {
  std::string acesso;
  const int nota = NotaAutorizada(602, &acesso);
  // Holds an accent so that the attachment comparison also covers text outside ASCII.
  const std::string cancelamento =
      "<procEventoNFe><retEvento><cStat>135</cStat><xMotivo>Evento registrado e "
      "vinculado a NF-e, emissão cancelada</xMotivo></retEvento></procEventoNFe>";
  Cancelar(nota, acesso, "135260000000123", cancelamento);
  struct Caso {
    const char* metodo;
    std::string assunto;
    std::string corpo;
    std::vector<std::string> anexos;
  };
  // The first case shows that cancelling changes the subject and the attachments of the NF-e mail
  // but not its body, which reads as it does for a valid invoice.
  const Caso casos[] = {
      {"EnviarEmailNFe",
       "NFe CANCELADA Nº 602",
       "Segue anexo o XML da NFe Nº 602.",
       {"CANCELAMENTO_" + acesso + ".xml", acesso + "-nfe.xml"}},
      {"EnviarEmailCancelamentoNFe",
       "Cancelamento - NFe Nº 602",
       "Segue anexo o XML de cancelamento da NFe Nº 602, chave de acesso Nº " + acesso + ".",
       {"CANCELAMENTO_" + acesso + ".xml"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.metodo);
    // The server keeps the messages of earlier cases, so each case counts them first, expects one
    // more and reads the last.
    const std::size_t antes = smtp_.Recebidas().size();
    EXPECT_EQ(Chamar(c.metodo, {std::to_string(nota), "fiscal@kvt.test"}).CorpoOuErro(), "[true]");
    const auto recebidas = smtp_.Recebidas();
    ASSERT_EQ(recebidas.size(), antes + 1);
    const std::string& m = recebidas.back().texto;
    EXPECT_EQ(Cabecalho(m, "Subject"), c.assunto);
    EXPECT_EQ(kvt::teste::ParteDecodificada(m, "text/plain; charset=UTF-8"), c.corpo);
    EXPECT_EQ(Anexos(m), c.anexos);
    // Each attachment must equal the archived file of the same name, whichever mail carries it.
    for (const std::string& anexo : c.anexos) EXPECT_EQ(Anexo(m, anexo), ArquivoXML(anexo)) << anexo;
  }
  // Compares with the literal as well, so a change made while archiving would show even if mail
  // and file agreed.
  EXPECT_EQ(Anexo(smtp_.Recebidas().back().texto, "CANCELAMENTO_" + acesso + ".xml"), cancelamento);
}

TEST_F(ArquivoNFeTest, TheCorrectionLetterMailCarriesTheEventThenTheAnswer) {
  std::string acesso;
  const int nota = NotaAutorizada(603, &acesso);
  // The call receives the letter's key, 7001, while the file names carry its sequence, 2.
  // Different numbers make a mix-up of the two visible.
  NovaCarta(7001, nota, 2, "2026-03-10 11:00:00");
  // Both files are needed: one is the event and the other the authority's answer, and the mail
  // must attach each under its own name.
  GravarArquivoXML(NomeArquivoCCe(2, acesso), "<procEventoNFe><xCorrecao>Correção do peso</xCorrecao></procEventoNFe>");
  GravarArquivoXML(NomeArquivoRetornoCCe(2, acesso), "<retEnvEvento><cStat>128</cStat></retEnvEvento>");

  EXPECT_EQ(Chamar("EnviarEmailCCe", {"7001", ""}).CorpoOuErro(), "[true]");
  const auto recebidas = smtp_.Recebidas();
  ASSERT_EQ(recebidas.size(), 1u);
  const std::string& m = recebidas[0].texto;
  // No address was given, so the mail goes to the recipient of the invoice that the letter's row
  // points to.
  EXPECT_EQ(recebidas[0].para, std::vector<std::string>{kEmailDestinatario});
  EXPECT_EQ(Cabecalho(m, "Subject"), "CCe - NFe Nº 603");
  EXPECT_EQ(kvt::teste::ParteDecodificada(m, "text/plain; charset=UTF-8"),
            "Segue anexo o XML da carta de correção eletrônica da NFe Nº 603, chave de acesso Nº " + acesso + ".");
  // The list fixes the order, the event before the answer.
  const std::vector<std::string> anexos = {"CCE_2_" + acesso + ".xml", "CCE_2_RET_" + acesso + ".xml"};
  EXPECT_EQ(Anexos(m), anexos);
  EXPECT_EQ(Anexo(m, anexos[0]), ArquivoXML(anexos[0]));
  EXPECT_EQ(Anexo(m, anexos[1]), ArquivoXML(anexos[1]));
}

TEST_F(ArquivoNFeTest, OnATestDatabaseTheMailGoesOnlyToTheTestRecipient) {
  const int nota = NotaAutorizada(604);
  // With the flag on and a test address filled in, the address passed in the call is ignored.
  core::DefinirConfiguracaoEmail({true, kEmailTeste, ""});
  EXPECT_EQ(Chamar("EnviarEmailNFe", {std::to_string(nota), "compras@kvt.test"}).CorpoOuErro(), "[true]");
  const auto recebidas = smtp_.Recebidas();
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0].para, std::vector<std::string>{kEmailTeste});
}

// Each of these sends nothing and tells the caller why.
TEST_F(ArquivoNFeTest, AMailThatCannotGoOutIsAnErrorAndNothingIsSent) {
  std::string acesso;
  // Authorised but not cancelled, so asking for its cancellation mail must fail for want of a
  // file.
  const int nota = NotaAutorizada(605, &acesso);
  const std::string chave = std::to_string(nota);
  const int aberta = NotaEmissao(606);
  struct Caso {
    const char* nome;
    // Changes the settings for one case; the loop runs it just before the call and restores them
    // afterwards.
    std::function<void()> preparar;
    const char* metodo;
    std::vector<std::string> argumentos;
    std::string erro;  // a part of the error text
  };
  // A copy of the settings the fixture left, used both as the base for the altered ones and to put
  // them back.
  const ConfiguracaoEmissaoNFe emissao = ConfiguracaoEmissaoNFeAtual();
  const Caso casos[] = {
      {"no account",
       [&] {
         ConfiguracaoEmissaoNFe outra = emissao;
         // No account is registered under 77, and the message must repeat the number.
         outra.contaEmailNFe = 77;
         DefinirConfiguracaoEmissaoNFe(outra);
       },
       "EnviarEmailNFe",
       {chave, ""},
       "a conta de e-mail 77 das NF-e (ContaEmailNFe) não está cadastrada"},
      {"test database without a test recipient",
       [] {
         // Test mode without a test address refuses the mail; it does not fall back to the address
         // given in the call.
         core::DefinirConfiguracaoEmail({true, "", ""});
       },
       "EnviarEmailNFe",
       {chave, "compras@kvt.test"},
       "não há destinatário de teste (EmailDestinatarioTeste)"},
      {"refused by the SMTP server", [] {}, "EnviarEmailNFe", {chave, "ana@recusado.test"}, "ErroEnvio: "},
      {"no cancellation file",
       [] {},
       "EnviarEmailCancelamentoNFe",
       {chave, ""},
       "o arquivo CANCELAMENTO_" + acesso + ".xml não existe no servidor"},
      {"no correction letter", [] {}, "EnviarEmailCCe", {"999", ""}, "Carta de correção 999 não encontrada."},
      {"no invoice", [] {}, "EnviarEmailNFe", {"999999", ""}, "Nota fiscal 999999 não encontrada."},
      {"not transmitted",
       [] {},
       "EnviarEmailNFe",
       {std::to_string(aberta), ""},
       "A nota fiscal nº 606 ainda não foi transmitida."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    const kvt::teste::RespostaRest r = Chamar(c.metodo, c.argumentos);
    EXPECT_EQ(r.status, 500);
    // Only a part is compared, because the reply may hold more text around it, such as the
    // sender's report checked at the end.
    EXPECT_NE(r.Erro().find(c.erro), std::string::npos) << r.Erro();
    // Both settings go back after every case, so none inherits the state of the one before. The
    // checks above use EXPECT, which carries on after a failure, so a failing case still reaches
    // this point.
    DefinirConfiguracaoEmissaoNFe(emissao);
    core::DefinirConfiguracaoEmail({});
  }
  // Covers all the cases at once, including the recipient the SMTP server turned down.
  EXPECT_TRUE(smtp_.Recebidas().empty());
  // The sender's report holds its lines in order.
  const std::string erro = Chamar("EnviarEmailNFe", {chave, "ana@recusado.test"}).Erro();
  // Searching backwards from position 0 can only match at the start, so a result of 0 means the
  // text begins this way. What follows "ErroEnvio: " is left open.
  EXPECT_EQ(erro.rfind("Preparando envio de e-mail \"NFe Nº 605\" de \"nfe@kvt.test\" para \"ana@recusado.test\".\r\n"
                       "ErroEnvio: ",
                       0),
            0u)
      << erro;
}

TEST_F(ArquivoNFeTest, TheDocumentsXMLIsTheArchivedFileOrEmpty) {
  std::string acesso;
  const int nota = NotaAutorizada(606, &acesso);
  const std::string chave = std::to_string(nota);
  // Only the event's file is archived for this letter, not the answer, and that is enough for
  // XMLCCe.
  NovaCarta(7002, nota, 1, "2026-03-10 11:00:00");
  const std::string carta = "<procEventoNFe><xCorrecao>Endereço do destinatário</xCorrecao></procEventoNFe>";
  GravarArquivoXML(NomeArquivoCCe(1, acesso), carta);

  auto texto = [&](const char* metodo, const std::string& argumento) {
    const kvt::teste::RespostaRest r = Chamar(metodo, {argumento});
    r.CorpoOuErro();
    // The reply is an array with one text. The call at(0) throws on anything else, so an error
    // reply cannot pass for an empty document.
    return r.json.at(0).get<std::string>();
  };
  EXPECT_EQ(texto("XMLNFe", chave), ArquivoXML(acesso + "-nfe.xml"));
  // The invoice is not cancelled yet: a missing document is an empty text, not an error.
  EXPECT_EQ(texto("XMLCancelamentoNFe", chave), "");
  EXPECT_EQ(texto("XMLCCe", "7002"), carta);
  // An unknown letter also reads as empty, although EnviarEmailCCe reports the same key as an
  // error.
  EXPECT_EQ(texto("XMLCCe", "999"), "");
  // The same call that gave an empty text above now returns the file, so the answer follows the
  // archive.
  Cancelar(nota, acesso, "135260000000124", "<procEventoNFe>cancelada</procEventoNFe>");
  EXPECT_EQ(texto("XMLCancelamentoNFe", chave), "<procEventoNFe>cancelada</procEventoNFe>");

  // An invoice not yet transmitted has no documents; an unknown one is an error.
  const int aberta = NotaEmissao(607);
  EXPECT_EQ(texto("XMLNFe", std::to_string(aberta)), "");
  EXPECT_EQ(Chamar("XMLNFe", {"999999"}).Erro(), "Nota fiscal 999999 não encontrada.");
}

// The archive folder may hold links planted before the server wrote in it:
// a document is never written through one (the write is refused, naming
// it) nor read through one, for every kind of user.
TEST_F(ArquivoNFeTest, LinksPlantedInTheArchiveAreNeitherWrittenNorReadThrough) {
  std::string acesso;
  const int nota = NotaAutorizada(608, &acesso);
  // The row must exist for XMLCCe to look for a file at all; the link then takes that file's
  // place.
  NovaCarta(7003, nota, 1, "2026-03-10 11:00:00");
  // The target lies outside the archive and holds a phrase that is easy to look for in replies.
  const std::filesystem::path fora = pasta_.Gravar("fora-do-arquivo.txt", "de outra pessoa");
  const std::filesystem::path link = PastaXMLs() / NomeArquivoCCe(1, acesso);
  // The link has exactly the name the letter's file would have, so both the write and the read run
  // into it.
  std::filesystem::create_symlink(fora, link);
  // The failure line is reached only if the write returns normally. An exception of another type
  // would leave the try block and fail the test as well.
  try {
    GravarArquivoXML(NomeArquivoCCe(1, acesso), "<procEventoNFe/>");
    ADD_FAILURE() << "gravou através do link";
  } catch (const core::TExcecoesWebService& e) {
    EXPECT_EQ(std::string(e.what()), "O arquivo " + link.string() +
                                         " é um link simbólico: o kvtserver não grava através de links; remova-o "
                                         "da pasta.");
  }
  // The refusal must leave the link where it was, neither deleted nor replaced by a file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  kvt::teste::ClienteRest comum = UsuarioComum();
  EXPECT_EQ(Chamar("XMLCCe", {"7003"}).CorpoOuErro(), R"([""])");
  for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
    // Searches the raw body, so the phrase would be noticed anywhere in the reply, error text
    // included.
    EXPECT_EQ(cliente->Chamar(kModulo, "XMLCCe", {"7003"}).corpo.find("de outra pessoa"), std::string::npos);
  }
  // Reads the target itself to prove that the refused write did not change it.
  std::ifstream in(fora, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "de outra pessoa");

  // A FIFO in the document's place holds no request: it reads as missing.
  std::filesystem::remove(link);
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a plain open would leave the request hanging, not answer it with an empty text.
  ASSERT_EQ(::mkfifo(link.c_str(), 0600), 0);
  for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
    EXPECT_EQ(cliente->Chamar(kModulo, "XMLCCe", {"7003"}).CorpoOuErro(), R"([""])");
  }
}

TEST_F(ArquivoNFeTest, GravarXMLBDCopiesTheFileIntoTheRowByteForByte) {
  std::string acesso;
  const int nota = NotaAutorizada(608, &acesso);
  const std::string chave = std::to_string(nota);
  // The archive holds what the authority returned, perhaps newer than the row.
  const std::string xml = ArquivoXML(acesso + "-nfe.xml") + "\r\n<!-- revisão -->";
  // The added line break and accent would reveal a copy that changed line ends or encoding.
  GravarArquivoXML(NomeArquivoNFe(acesso), xml);
  // Row and file must differ first, or the equality after the call would prove nothing.
  ASSERT_NE(MXML(nota), xml);
  EXPECT_EQ(Chamar("GravarXMLBD", {chave}).CorpoOuErro(), "[true]");
  EXPECT_EQ(MXML(nota), xml);
  EXPECT_EQ(Chamar("GravarXMLBD", {std::to_string(NotaEmissao(609))}).Erro(),
            "A nota fiscal nº 609 ainda não foi transmitida.");

  // With the file gone the copy must fail, and the last check expects the row to keep the text
  // copied before.
  std::filesystem::remove(pasta_ / "XLMs" / (acesso + "-nfe.xml"));
  const kvt::teste::RespostaRest r = Chamar("GravarXMLBD", {chave});
  EXPECT_EQ(r.Erro(), "O arquivo " + acesso + "-nfe.xml não existe no servidor.");
  EXPECT_EQ(MXML(nota), xml);
}

// One object per invoice of the company in the period, in emission order:
// the key's documents (NF-e, letters newest first, cancellation), then the
// cancellation protocol. An invoice without its NF-e file is left out; a
// cancelled one without its cancellation file has no protocol pair.
TEST_F(ArquivoNFeTest, ThePeriodsDocumentsAreListedByAccessKey) {
  // One access key for each situation: with letters, cancelled, cancelled without its file,
  // without the NF-e file, and outside the period.
  std::string com, cancelada, semCancelamento, semArquivo, fora;
  const int notaCartas = NotaAutorizada(611, &com);
  const int notaCancelada = NotaAutorizada(612, &cancelada);
  const int notaSemCancelamento = NotaAutorizada(613, &semCancelamento);
  const int notaSemArquivo = NotaAutorizada(614, &semArquivo);
  const int notaFora = NotaAutorizada(615, &fora);
  // The emission time decides both whether an invoice falls in the period and its place in the
  // list.
  const auto emitida = [&](int nota, const char* momento) {
    Executar("UPDATE TNOTA_FISCAL SET DDATA_HORA_EMISSAO = '" + std::string(momento) +
             "' WHERE CHAVE = " + std::to_string(nota));
  };
  // Invoice 612 is issued before 611 here, so a listing sorted by number or by key would fail.
  emitida(notaCancelada, "2026-03-10 08:00:00");
  emitida(notaCartas, "2026-03-10 09:30:00");
  emitida(notaSemArquivo, "2026-03-10 12:00:00");
  // 23:59 on the last day is inside the period and midnight of the following day is outside it:
  // the end date counts as a whole day.
  emitida(notaSemCancelamento, "2026-03-11 23:59:00");
  emitida(notaFora, "2026-03-12 00:00:00");

  // Keys and sequences rise with time, while the listing must give the second letter before the
  // first. The third has no file and is left out without an error.
  NovaCarta(7101, notaCartas, 1, "2026-03-10 10:00:00");
  NovaCarta(7102, notaCartas, 2, "2026-03-10 11:00:00");
  NovaCarta(7103, notaCartas, 3, "2026-03-10 12:00:00");  // its file is missing
  // The quotes and the "ç" of the next letter test the escaping of the reply.
  GravarArquivoXML(NomeArquivoCCe(1, com), "<procEventoNFe>primeira \"carta\"</procEventoNFe>");
  GravarArquivoXML(NomeArquivoCCe(2, com), "<procEventoNFe>segunda carta, ç</procEventoNFe>");
  Cancelar(notaCancelada, cancelada, "135260000000777", "<procEventoNFe>cancelamento</procEventoNFe>");
  // The protocol is in the row, but without a file the listing must not show it.
  Cancelar(notaSemCancelamento, semCancelamento, "135260000000778", "");
  std::filesystem::remove(pasta_ / "XLMs" / (semArquivo + "-nfe.xml"));

  // The ordered type keeps its keys in sequence and compares them that way, so the access key must
  // come before the protocol. The three objects show the three outcomes: a number for a cancelled
  // invoice with its file, an empty text for one not cancelled, and no pair when the cancellation
  // file is missing.
  const ordered_json esperado = ordered_json::array({
      {{cancelada,
        ordered_json::array({ArquivoXML(cancelada + "-nfe.xml"), "<procEventoNFe>cancelamento</procEventoNFe>"})},
       {"protocolo_cancelamento", "135260000000777"}},
      {{com, ordered_json::array({ArquivoXML(com + "-nfe.xml"), "<procEventoNFe>segunda carta, ç</procEventoNFe>",
                                  "<procEventoNFe>primeira \"carta\"</procEventoNFe>"})},
       {"protocolo_cancelamento", ""}},
      {{semCancelamento, ordered_json::array({ArquivoXML(semCancelamento + "-nfe.xml")})}},
  });
  const kvt::teste::RespostaRest r =
      Chamar("XMLsNotasFiscaisPeriodo", {std::to_string(empresa_), "10/03/2026", "11/03/2026"});
  EXPECT_EQ(ordered_json::parse(r.CorpoOuErro()), esperado);

  // Another company's period is empty.
  EXPECT_EQ(Chamar("XMLsNotasFiscaisPeriodo", {"999999", "10/03/2026", "11/03/2026"}).CorpoOuErro(), "[]");
}

// A period of more than one piece of the reply: every invoice whole and in
// order however the pieces fall, with texts that need escaping.
TEST_F(ArquivoNFeTest, ALongPeriodIsListedWholeAcrossThePiecesOfTheReply) {
  ordered_json esperado = ordered_json::array();
  // Hours 00 to 07 make the emission order equal to the order of creation, so the expected list
  // can be built in the same loop.
  for (int i = 0; i < 8; ++i) {
    std::string acesso;
    const int nota = NotaAutorizada(620 + i, &acesso);
    Executar("UPDATE TNOTA_FISCAL SET DDATA_HORA_EMISSAO = '2026-03-10 0" + std::to_string(i) +
             ":00:00' WHERE CHAVE = " + std::to_string(nota));
    std::string xml = "<nfeProc>";
    // The files grow from about 20,000 to 30,500 bytes, together more than 200,000. Their
    // different lengths make the pieces of the reply break at different points of each text.
    while (xml.size() < 20000 + static_cast<std::size_t>(i) * 1500) {
      // Quotes, the backslash and the line break become two characters in JSON and "ç" is two
      // bytes, so a piece may end in the middle of either.
      xml += "<xProd>Parafuso \"M" + std::to_string(i) + "\" \\ aço\r\n</xProd>";
    }
    xml += "</nfeProc>";
    GravarArquivoXML(NomeArquivoNFe(acesso), xml);
    esperado.push_back({{acesso, ordered_json::array({xml})}, {"protocolo_cancelamento", ""}});
  }
  const kvt::teste::RespostaRest r =
      Chamar("XMLsNotasFiscaisPeriodo", {std::to_string(empresa_), "10/03/2026", "10/03/2026"});
  // Stops here on a failure, as the parse below would throw on a reply that is not JSON, and
  // prints only the start of the body.
  ASSERT_EQ(r.status, 200) << r.corpo.substr(0, 300);
  // Compares inside EXPECT_TRUE so that a mismatch prints the size and not two long documents.
  EXPECT_TRUE(ordered_json::parse(r.corpo) == esperado) << r.corpo.size() << " bytes";
}

// The answer bound counts what the listing sends, escapes included: files
// that together stay below it, whose quotes go out as two characters each,
// are refused before a byte is sent, for every kind of user.
TEST_F(ArquivoNFeTest, AListingWhoseEscapedFilesPassTheAnswerBoundIsRefusedBeforeItIsSent) {
  ordered_json esperado = ordered_json::array();
  for (int i = 0; i < 3; ++i) {
    std::string acesso;
    const int nota = NotaAutorizada(640 + i, &acesso);
    Executar("UPDATE TNOTA_FISCAL SET DDATA_HORA_EMISSAO = '2026-03-12 0" + std::to_string(i) +
             ":00:00' WHERE CHAVE = " + std::to_string(nota));
    // Three files of 307,200 quotes make 921,600 bytes, below 1 MB (1,048,576). Escaped they are
    // 1,843,200, above 1 MB but below 2 MB (2,097,152), which is why the two bounds in the loop
    // give opposite results.
    const std::string xml = "<nfeProc>" + std::string(300 * 1024, '"') + "</nfeProc>";
    GravarArquivoXML(NomeArquivoNFe(acesso), xml);
    esperado.push_back({{acesso, ordered_json::array({xml})}, {"protocolo_cancelamento", ""}});
  }
  CriarUsuarioComum("arquivista");
  kvt::teste::ClienteRest comum(Porta(), "arquivista", kSenhaUsuarioComum);
  const std::vector<std::string> periodo = {std::to_string(empresa_), "12/03/2026", "12/03/2026"};
  for (kvt::teste::ClienteRest* cliente : {&rest(), &comum}) {
    // Set again in each round, because the round before left the bound at 2 MB.
    core::DefinirTamanhoMaximoResposta(std::size_t{1} << 20);
    EXPECT_EQ(cliente->Chamar(kModulo, "XMLsNotasFiscaisPeriodo", periodo).Erro(),
              "A resposta de TdmServerNotaFiscal.XMLsNotasFiscaisPeriodo passaria do tamanho máximo de 1 MB que o "
              "servidor responde (TamanhoMaximoRespostaMB). Peça menos de cada vez: um período menor ou menos notas "
              "de uma vez.");
    // The same request now fits, which shows that the size alone caused the refusal.
    core::DefinirTamanhoMaximoResposta(std::size_t{2} << 20);
    const kvt::teste::RespostaRest r = cliente->Chamar(kModulo, "XMLsNotasFiscaisPeriodo", periodo);
    EXPECT_EQ(r.status, 200) << r.Erro();
    // The status is tested first, so the body of an error reply is never parsed.
    EXPECT_TRUE(r.status == 200 && ordered_json::parse(r.corpo) == esperado) << r.corpo.size() << " bytes";
  }
  // Puts the default back so that the bound does not stay at 2 MB after this test.
  core::DefinirTamanhoMaximoResposta(core::kTamanhoMaximoRespostaPadrao);
}

}  // namespace
}  // namespace kvt::commerce::testes
