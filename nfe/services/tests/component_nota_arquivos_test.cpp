// Notes loaded from and saved as XML, TXT and INI.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/services/component/correio_dfe.h"
#include "nfe/services/tests/nota_fiscal_teste.h"
#include "nfe/services/tests/servico_teste.h"

namespace kvt::nfe::teste_nota {
namespace {

namespace fs = std::filesystem;

// Moves notes between the list notas_ and text, as XML strings, streams and files, as INI and as
// TXT, and checks that nothing is lost or half loaded on the way. The loading tests build their
// input with the fixture helpers, which return a finished text and empty the list, then load that
// text and compare the notes with what went in. The saving tests start from a note filled by Nota
// and look at file names, folders, streams and the mail attachment. The last test feeds raw bytes
// to the XML setter. Clearing the list ends the life of its notes, so a reference from Nota is not
// used after Clear.
constexpr std::string_view kDeclaracaoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Each helper copies the text into a string before notas_.Clear(), because the note it came from
// goes away with the list. The caller then starts from an empty list.
class NotaArquivos : public NotasDoComponente {
 protected:
  // The signed text of note `nNF`, built apart from the list under test.
  std::string Assinada(int nNF) {
    NotaFiscal& nota = Nota(nNF);
    nota.Assinar();
    std::string texto = nota.XMLAssinadoAtual();
    notas_.Clear();
    return texto;
  }
  // The text is generated but not signed, which makes it the input for the case where a loaded
  // note must report an empty signed text.
  std::string Gerada(int nNF) {
    NotaFiscal& nota = Nota(nNF);
    std::string texto = nota.GerarXML();
    notas_.Clear();
    return texto;
  }
  // The authorised document of note `nNF`: signed, with the protocol.
  std::string Autorizada(int nNF) {
    NotaFiscal& nota = Nota(nNF);
    // Signing comes first because digVal is copied from the DigestValue that Assinar puts in the
    // model. The final GerarXML comes after the protocol is filled in, so that the text is wrapped
    // in nfeProc and still carries the signature.
    nota.Assinar();
    TProcNFe& p = nota.NFe.procNFe;
    p.tpAmb = taHomologacao;
    p.verAplic = "SP_NFE_PL009_V4";
    p.chNFe = nota.NumID();
    p.dhRecbto = AgoraDoTeste();
    p.nProt = "135260000000001";
    p.digVal = nota.NFe.signature.DigestValue;
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
    std::string texto = nota.GerarXML();
    notas_.Clear();
    return texto;
  }
};

// An XML declaration may stand just at the very start of a document, so it is cut before a text is
// placed after other content. A text that does not begin with exactly kDeclaracaoXml comes back
// unchanged.
std::string SemDeclaracao(const std::string& texto) {
  return texto.starts_with(kDeclaracaoXml) ? texto.substr(kDeclaracaoXml.size()) : texto;
}

TEST_F(NotaArquivos, LoadFromStringTakesEachDocumentOfTheText) {
  const std::string gerada = Gerada(1);
  const std::string assinada = Assinada(2);
  const std::string autorizada = Autorizada(3);
  ASSERT_NE(autorizada.find("<nfeProc"), std::string::npos);
  ASSERT_NE(autorizada.find("<Signature"), std::string::npos);

  struct Caso {
    const char* nome;
    std::string texto;
    std::vector<int> numeros;  // of the notes loaded, in order
    bool assinadas;
  };
  // The last two rows are texts without a complete note: one is cut right before </NFe>, the other
  // has a different root element. Both must give false and an empty list, not an exception.
  const std::vector<Caso> casos = {
      {"unsigned", gerada, {1}, false},
      {"signed", assinada, {2}, true},
      {"authorised", autorizada, {3}, true},
      {"authorised, after a byte-order mark", "\xEF\xBB\xBF" + autorizada, {3}, true},
      {"two, one after the other", assinada + "\r\n" + SemDeclaracao(autorizada), {2, 3}, true},
      {"two with their declarations", assinada + autorizada, {2, 3}, true},
      {"no end of NFe", assinada.substr(0, assinada.find("</NFe>")), {}, false},
      {"no NF-e", std::string(kDeclaracaoXml) + "<retConsSitNFe/>", {}, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    notas_.Clear();
    // The list was just cleared, so here the result tells whether a note was loaded. At the end of
    // this test an empty text returns true on a list that already holds one note, so true does not
    // mean that the call added something.
    EXPECT_EQ(notas_.LoadFromString(caso.texto), !caso.numeros.empty());
    std::vector<int> numeros;
    for (int i = 0; i < notas_.Count(); ++i) {
      const NotaFiscal& nota = notas_[i];
      numeros.push_back(nota.NFe.Ide.nNF);
      EXPECT_TRUE(nota.XMLOriginal().starts_with(kDeclaracaoXml));
      // A signed document is kept whole as both texts. An unsigned one fills XMLOriginal and
      // leaves the signed text empty.
      EXPECT_EQ(nota.XMLAssinadoAtual(), caso.assinadas ? nota.XMLOriginal() : "");
      EXPECT_EQ(nota.NumID().size(), 44u);
    }
    EXPECT_EQ(numeros, caso.numeros);
  }

  notas_.Clear();
  ASSERT_TRUE(notas_.LoadFromString(autorizada));
  EXPECT_EQ(notas_[0].NFe.procNFe.nProt, "135260000000001");
  EXPECT_EQ(notas_[0].cStat(), 100);
  EXPECT_TRUE(notas_[0].Confirmada());
  EXPECT_EQ(notas_[0].XMLOriginal(), autorizada);
  // Without a new document the list keeps what it had.
  EXPECT_TRUE(notas_.LoadFromString(""));
  EXPECT_EQ(notas_.Count(), 1);
}

TEST_F(NotaArquivos, BadTextLoadsNoHalfNote) {
  const std::string assinada = Assinada(5);
  struct Caso {
    const char* nome;
    std::string texto;
    int ficam;  // notes left in the list
  };
  // The counts show how much survives a failure. With crossed tags in the second document the
  // first note stays loaded; in the other rows the list ends empty, even where a good document
  // comes first. The last row is one byte over kTamanhoMaximoXml.
  const std::vector<Caso> casos = {
      {"a malformed second document",
       assinada + "<NFe xmlns=\"" + std::string(teste::kNamespace) +
           "\"><infNFe Id=\"NFe1\"><ide></infNFe></ide></NFe>",
       1},
      {"a second one left open", assinada + "<NFe><infNFe></NFe>", 0},
      {"text between documents", assinada + " texto " + assinada, 0},
      {"a document type declaration", "<!DOCTYPE NFe [<!ENTITY x \"y\">]>" + SemDeclaracao(assinada), 0},
      {"above the size limit", std::string(kTamanhoMaximoXml + 1, ' '), 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    notas_.Clear();
    EXPECT_THROW(notas_.LoadFromString(caso.texto), std::exception);
    // A fatal check, so that notas_[0] is not read from an empty list.
    ASSERT_EQ(notas_.Count(), caso.ficam);
    if (caso.ficam == 1) {
      EXPECT_EQ(notas_[0].NFe.Ide.nNF, 5);
    }
  }
}

// A note read from a signed document and not changed leaves exactly as it
// was read: the stored document of a pending invoice is sent again so.
TEST_F(NotaArquivos, ALoadedSignedNoteLeavesByteForByte) {
  std::string assinada = Assinada(7);
  // Bytes no writer would write: a blank line between the signed element
  // and the signature, a comment before the document.
  assinada.insert(assinada.find("<Signature"), "\r\n\r\n");
  // The comment goes after the declaration, which has to stay first, and the declaration of the
  // signed text is removed so that one remains. The blank line added above lies between </infNFe>
  // and the signature, outside the signed element, so the digest still holds.
  const std::string texto = std::string(kDeclaracaoXml) + "\n<!-- guardada -->\n" + SemDeclaracao(assinada);
  ASSERT_TRUE(notas_.LoadFromString(texto));
  NotaFiscal& nota = notas_[0];
  const std::string lida = nota.XMLOriginal();
  // Shows that loading kept the blank line. Without this check the comparisons below could pass on
  // a text that was already normalised when read.
  EXPECT_NE(lida.find("</infNFe>\r\n\r\n<Signature"), std::string::npos) << lida;

  nota.Assinar();
  EXPECT_EQ(nota.XMLAssinadoAtual(), lida);
  EXPECT_EQ(nota.XMLOriginal(), lida);
  EXPECT_NO_THROW(nota.Validar());
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

  // Changed, it is signed again, and the new signature holds.
  nota.NFe.Ide.natOp = "DEVOLUCAO";
  nota.Assinar();
  EXPECT_NE(nota.XMLAssinadoAtual(), lida);
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
  std::string saida;
  EXPECT_EQ(VerificarComXmlsec1(nota.XMLAssinadoAtual(), &saida), 0) << saida;
}

TEST_F(NotaArquivos, LoadFromFileAndStreamNameTheNotes) {
  const std::string texto = Assinada(8) + Assinada(9);
  const fs::path arquivo = pasta_.Gravar("notas.xml", texto);
  ASSERT_TRUE(notas_.LoadFromFile(arquivo.string()));
  ASSERT_EQ(notas_.Count(), 2);
  EXPECT_EQ(notas_[0].NomeArq, arquivo.string());
  EXPECT_EQ(notas_[1].NomeArq, arquivo.string());
  EXPECT_THROW(notas_.LoadFromFile((pasta_ / "nenhum.xml").string()), EKVTNFeException);

  notas_.Clear();
  std::istringstream stream(texto);
  // Moves the read position past the first character. Both notes must still load although the
  // stream is no longer at its start.
  stream.get();
  ASSERT_TRUE(notas_.LoadFromStream(stream));
  EXPECT_EQ(notas_.Count(), 2);
  EXPECT_EQ(notas_[1].NFe.Ide.nNF, 9);
}

TEST_F(NotaArquivos, GravarXMLNamesTheFile) {
  NotaFiscal& nota = Nota(60);
  nota.GerarXML();
  const std::string chave = nota.NumID();
  const fs::path pastaNFe = pasta_ / "NFe";
  struct Caso {
    const char* nome;
    std::string NomeArquivo;
    std::string PathArquivo;
    fs::path esperado;
  };
  // An empty name gives the key plus "-nfe.xml", and an empty folder gives the NF-e folder. A name
  // that brings its own folder wins over PathArquivo, which is why "Ignorada" must not even be
  // created.
  const std::vector<Caso> casos = {
      {"default name in the NF-e folder", "", "", pastaNFe / (chave + "-nfe.xml")},
      {"bare name in the NF-e folder", "nota.xml", "", pastaNFe / "nota.xml"},
      {"bare name in the given folder", "nota.xml", (pasta_ / "Dada").string(), pasta_ / "Dada" / "nota.xml"},
      {"name with its own folder", (pasta_ / "Propria" / "nota.xml").string(), (pasta_ / "Ignorada").string(),
       pasta_ / "Propria" / "nota.xml"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ASSERT_TRUE(nota.GravarXML(caso.NomeArquivo, caso.PathArquivo));
    EXPECT_EQ(fs::path(nota.NomeArq).lexically_normal(), caso.esperado.lexically_normal());
    EXPECT_EQ(teste_servico::LerArquivo(caso.esperado), nota.XMLOriginal());
  }
  EXPECT_FALSE(fs::exists(pasta_ / "Ignorada"));

  // Without a key there is no name, and nothing is written.
  NotaFiscal& semChave = notas_.Add();
  // This text has no Id to take a key from. The refusal must come before any work on disk, so the
  // target folder is checked as well as the message.
  semChave.SetXMLOriginal("<NFe/>");
  try {
    semChave.GravarXML("", (pasta_ / "SemChave").string());
    ADD_FAILURE() << "written";
  } catch (const EKVTNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "ID Inválido. Impossível Salvar XML");
  }
  EXPECT_FALSE(fs::exists(pasta_ / "SemChave"));
}

TEST_F(NotaArquivos, TheListSavesEveryNoteInOrder) {
  Nota(64);
  NotaFiscal& primeira = notas_.Insert(0);
  Preencher(primeira, 63);
  ASSERT_EQ(notas_[0].NFe.Ide.nNF, 63);
  notas_.GerarNFe();
  const fs::path lote = pasta_ / "Lote";
  // Joining with an empty name leaves a separator at the end, so the path reads as a folder and
  // each note gets a file named after its own key.
  ASSERT_TRUE(notas_.GravarXML((lote / "").string()));
  for (int i = 0; i < notas_.Count(); ++i) {
    const NotaFiscal& nota = notas_[i];
    EXPECT_EQ(fs::path(nota.NomeArq), lote / (nota.NumID() + "-nfe.xml"));
    EXPECT_EQ(teste_servico::LerArquivo(nota.NomeArq), nota.XMLOriginal());
  }
  // The list has two notes, so position 5 lies beyond its end.
  EXPECT_THROW(notas_.Insert(5), EKVTNFeException);
}

TEST_F(NotaArquivos, ASavedNoteWhoseKeyChangesGetsTheNewNameInItsFolder) {
  NotaFiscal& nota = Nota(61);
  ASSERT_TRUE(nota.GravarXML("", (pasta_ / "Antes").string()));
  const std::string chaveAntiga = nota.NumID();
  // The number is part of the key, so generating again changes NumID. The note's path must follow
  // with the new file name and keep the folder chosen at the first save.
  nota.NFe.Ide.nNF = 62;
  nota.GerarXML();
  ASSERT_NE(nota.NumID(), chaveAntiga);
  EXPECT_EQ(fs::path(nota.NomeArq), pasta_ / "Antes" / (nota.NumID() + "-nfe.xml"));
}

TEST_F(NotaArquivos, IniOfOneNoteGivesTheSameNoteBack) {
  NotaFiscal& original = Nota(70);
  original.GerarXML();
  const std::string ini = original.GerarNFeIni();
  const std::string txt = original.GerarTXT();
  ASSERT_FALSE(txt.empty());
  notas_.Clear();

  EXPECT_EQ(notas_.GerarIni(), "");
  ASSERT_TRUE(notas_.LoadFromIni(ini));
  ASSERT_EQ(notas_.Count(), 1);
  NotaFiscal& lida = notas_[0];
  // The loaded note has a writer of its own. It gets the Agora and Sorteio of the test writer so
  // that the INI and TXT made from it can be compared with the first ones.
  const TNFeW pinado = teste::Escritor(lida.NFe);
  lida.Escritor().Agora = pinado.Agora;
  lida.Escritor().Sorteio = pinado.Sorteio;
  EXPECT_EQ(notas_.GerarIni(), ini);
  EXPECT_EQ(lida.GerarTXT(), txt);
  EXPECT_EQ(lida.NFe.Ide.nNF, 70);

  // A text that is no note adds nothing.
  EXPECT_THROW(notas_.LoadFromIni("[Identificacao]\nnNF=abc\n"), std::exception);
  EXPECT_EQ(notas_.Count(), 1);

  // The list's TXT: a header line with the count, then each note.
  const fs::path arquivo = pasta_ / "Txt" / "lote.txt";
  ASSERT_TRUE(notas_.GravarTXT(arquivo.string()));
  const std::string gravado = teste_servico::LerArquivo(arquivo);
  EXPECT_TRUE(gravado.starts_with("NOTA FISCAL|1\r\n")) << gravado.substr(0, 40);
  // Looks for the first line of the note's own TXT, which must follow the header in the file.
  EXPECT_NE(gravado.find(txt.substr(0, txt.find('\n'))), std::string::npos);
  EXPECT_EQ(gravado.find("<?xml"), std::string::npos);
  notas_.Clear();
  EXPECT_FALSE(notas_.GravarTXT(arquivo.string()));
}

TEST_F(NotaArquivos, GravarStreamCarriesTheDocument) {
  NotaFiscal& nota = Nota(80);
  // Old content in the target must be replaced, not extended.
  std::string stream = "restos";
  ASSERT_TRUE(nota.GravarStream(stream));
  EXPECT_EQ(stream, nota.XMLOriginal());
  EXPECT_TRUE(stream.starts_with(kDeclaracaoXml));
}

// The mail link of the component, keeping what it is given.
class CorreioGuardado : public TKVTMail {
 public:
  void Enviar(const core::MensagemEmail& mensagem) override { enviadas.push_back(mensagem); }
  std::vector<core::MensagemEmail> enviadas;
};

TEST_F(NotaArquivos, EnviarEmailAttachesTheNotesDocument) {
  NotaFiscal& nota = Nota(85);
  nota.Assinar();
  const std::vector<std::string> corpo = {"Segue a nota.", "Obrigado."};
  try {
    nota.EnviarEmail("cliente@example.com", "Nota 85", corpo, false);
    ADD_FAILURE() << "sent";
  } catch (const EKVTNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Componente KVTMail não associado");
  }

  // The pointer is shared with the component, so the test can read the stored messages after
  // EnviarEmail returns.
  auto correio = std::make_shared<CorreioGuardado>();
  componente_.SetMAIL(correio);
  const std::vector<std::string> copias = {"contador@example.com"};
  nota.EnviarEmail("cliente@example.com", "Nota 85", corpo, true, &copias);
  ASSERT_EQ(correio->enviadas.size(), 1u);
  const core::MensagemEmail& m = correio->enviadas[0];
  EXPECT_EQ(m.destino, "cliente@example.com");
  EXPECT_EQ(m.assunto, "Nota 85");
  // The lines are joined with CR LF, with none after the last.
  EXPECT_EQ(m.corpo, "Segue a nota.\r\nObrigado.");
  EXPECT_EQ(m.copias, "contador@example.com");
  ASSERT_EQ(m.anexos.size(), 1u);
  EXPECT_EQ(m.anexos[0].nome, nota.NumID() + "-nfe.xml");
  EXPECT_EQ(m.anexos[0].conteudo, nota.XMLAssinadoAtual());
  // No DANFE: no PDF to attach.
  EXPECT_TRUE(m.arquivos.empty());
}

TEST_F(NotaArquivos, TheSetterBringsAnyTextToUtf8WithOneDeclaration) {
  NotaFiscal& nota = Nota(90);
  struct Caso {
    const char* nome;
    std::string texto;
    std::string esperado;
  };
  // Bytes E7 and E3 are ç and ã in both ISO-8859-1 and Windows-1252. Byte 80 is the euro sign in
  // Windows-1252 alone, so the last row tells which of the two is assumed when no encoding is
  // declared and the bytes are not UTF-8.
  const std::vector<Caso> casos = {
      {"UTF-8 declared", std::string(kDeclaracaoXml) + "<a>ação</a>", std::string(kDeclaracaoXml) + "<a>ação</a>"},
      {"no declaration", "<a>ação</a>", std::string(kDeclaracaoXml) + "<a>ação</a>"},
      {"another declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>a\xe7\xe3o</a>",
       std::string(kDeclaracaoXml) + "<a>ação</a>"},
      {"Windows-1252 bytes, no declaration", "<a>a\xe7\xe3o \x80</a>", std::string(kDeclaracaoXml) + "<a>ação €</a>"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    nota.SetXMLOriginal(caso.texto);
    EXPECT_EQ(nota.XMLOriginal(), caso.esperado);
    EXPECT_EQ(nota.XMLAssinadoAtual(), "");
  }
}

}  // namespace
}  // namespace kvt::nfe::teste_nota
