// A note generated, signed, validated and checked through its component.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/tests/nota_fiscal_teste.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/nfe/nota_regras.h"

namespace kvt::nfe::teste_nota {
namespace {

// Takes notes through generating, signing, validating, signature checks, business rules and
// printing, by way of the component that owns the settings. Assinar works from the model and puts
// the signature both in the texts and back in the model, so the tests compare the two. Signatures
// are checked twice, by the note itself and by xmlsec1, so an error shared by signing and checking
// would still show. Failure tests also look at what is left behind, since a refused note must not
// keep a partial signature. The parameterised suite at the end applies one change before or after
// generating and expects equal signed texts.
constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

using NotaAssinada = NotasDoComponente;

TEST_F(NotaAssinada, SignedNoteIsValidAndItsSignatureHoldsForXmlsec1) {
  NotaFiscal& nota = Nota(10);
  nota.GerarXML();
  EXPECT_EQ(nota.Alertas(), "");
  // Generating gives the note its key and original text but no signature. XMLAssinadoAtual reports
  // that state without signing anything.
  EXPECT_EQ(nota.XMLAssinadoAtual(), "");
  ASSERT_EQ(nota.NumID().size(), 44u);

  nota.Assinar();
  const std::string assinado = nota.XMLAssinadoAtual();
  EXPECT_EQ(nota.XMLOriginal(), assinado);
  EXPECT_TRUE(assinado.starts_with(kDeclaracao)) << assinado.substr(0, 80);
  // The signature went back into the model, as the text carries it.
  EXPECT_EQ(teste::Texto(assinado, "//ds:DigestValue"), nota.NFe.signature.DigestValue);
  EXPECT_FALSE(nota.NFe.signature.SignatureValue.empty());
  // The signature refers to infNFe by its Id, so content outside that element is not covered by
  // the digest.
  EXPECT_EQ(nota.NFe.signature.URI(), nota.NFe.infNFe.ID);

  EXPECT_EQ(teste::QueixasDoEsquema("nfe_v4.00.xsd", assinado), std::vector<std::string>{});
  EXPECT_NO_THROW(nota.Validar());
  std::string saida;
  EXPECT_EQ(VerificarComXmlsec1(assinado, &saida), 0) << saida;
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

  // Signing again an unchanged note keeps its signature.
  nota.Assinar();
  EXPECT_EQ(nota.XMLAssinadoAtual(), assinado);

  // A changed text no longer holds, for the note and for xmlsec1.
  std::string adulterado = assinado;
  // Changing the number inside the signed element breaks the digest while the XML stays well
  // formed.
  const std::string nNF = "<nNF>10</nNF>";
  ASSERT_NE(adulterado.find(nNF), std::string::npos);
  adulterado.replace(adulterado.find(nNF), nNF.size(), "<nNF>11</nNF>");
  nota.SetXMLOriginal(adulterado);
  EXPECT_FALSE(nota.VerificarAssinatura());
  // The message still says note 10 although the text now says 11: replacing the text does not
  // update the model, and the number comes from the model.
  EXPECT_TRUE(nota.ErroValidacao().starts_with("Falha na validação da assinatura da nota 10: "))
      << nota.ErroValidacao();
  EXPECT_NE(VerificarComXmlsec1(adulterado), 0);
}

TEST_F(NotaAssinada, AChangedModelIsSignedAgain) {
  NotaFiscal& nota = Nota(12);
  nota.Assinar();
  const std::string antes = nota.XMLAssinadoAtual();
  // The note already has a valid signed text at this point. Assinar has to notice that the model
  // has moved on and must not hand back the stored signature.
  nota.NFe.Ide.natOp = "OUTRA NATUREZA";
  nota.Assinar();
  EXPECT_NE(nota.XMLAssinadoAtual(), antes);
  EXPECT_NE(nota.XMLAssinadoAtual().find("OUTRA NATUREZA"), std::string::npos);
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
  std::string saida;
  EXPECT_EQ(VerificarComXmlsec1(nota.XMLAssinadoAtual(), &saida), 0) << saida;
}

TEST_F(NotaAssinada, ReadingTheSignedTextOfAnUnsignedNoteSignsIt) {
  NotaFiscal& nota = Nota(13);
  nota.GerarXML();
  // XMLAssinado signs when there is no signature yet, unlike XMLAssinadoAtual, which would return
  // an empty text here.
  const std::string& assinado = nota.XMLAssinado();
  EXPECT_NE(assinado.find("<Signature"), std::string::npos);
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
}

TEST_F(NotaAssinada, SchemaFailureRaisesWithTheNoteNumberAndKeepsTheTexts) {
  NotaFiscal& nota = Nota(14);
  // An empty field does not stop Assinar. The failure comes from Validar, so the note is signed
  // first and refused afterwards.
  nota.NFe.Ide.natOp.clear();
  nota.Assinar();
  for (const bool completo : {false, true}) {
    // The setting chooses which text the exception carries. Both error texts on the note are the
    // same in the two rounds.
    componente_.Configuracoes().Geral().SetExibirErroSchema(completo);
    try {
      nota.Validar();
      ADD_FAILURE() << "accepted";
    } catch (const EKVTNFeException& e) {
      // The writer's alert as a sentence naming the field in words, on one
      // line with the note's number.
      EXPECT_EQ(nota.ErroValidacao(),
                "Falha na validação dos dados da nota 14: Informe o campo Descrição da Natureza da Operação.");
      EXPECT_TRUE(nota.ErroValidacaoCompleto().starts_with(nota.ErroValidacao() + "\r\n"));
      // The 2 stands for the CR LF after the short message, so the full text must have something
      // beyond that line break.
      EXPECT_GT(nota.ErroValidacaoCompleto().size(), nota.ErroValidacao().size() + 2);
      EXPECT_EQ(e.what(), completo ? nota.ErroValidacaoCompleto() : nota.ErroValidacao());
    }
  }
}

// The certificate check runs before anything is signed, whatever hook the
// facade has: a document of another company or person is never signed.
TEST_F(NotaAssinada, ADocumentOfAnotherIssuerIsNotSigned) {
  struct Caso {
    const char* nome;
    const char* emitente;
    const char* mensagem;
  };
  // The length of the issuer's number picks the message: 14 digits are compared as a CNPJ, 11 as a
  // CPF.
  const Caso casos[] = {
      {"another company", "11222333000181", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
      {"a person", "11144477735", "O CPF do Documento é diferente do CPF do Certificado Digital"},
  };
  // The hook is replaced by one that does nothing, so the refusal cannot come from it.
  componente_.SSL().SetAntesDeAssinar(
      [](std::string&, std::string_view, std::string_view, std::string_view, std::string_view, std::string_view) {});
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    NotaFiscal& nota = Nota(20);
    nota.NFe.Emit.CNPJCPF = caso.emitente;
    try {
      nota.Assinar();
      ADD_FAILURE() << "signed";
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), caso.mensagem);
    }
    // The refusal leaves no text at all, not even an unsigned one, and no digest in the model.
    EXPECT_EQ(nota.XMLAssinadoAtual(), "");
    EXPECT_EQ(nota.XMLOriginal(), "");
    EXPECT_EQ(nota.NFe.signature.DigestValue, "");
  }
}

TEST_F(NotaAssinada, AnNfceWithoutCscIsNotSigned) {
  struct Caso {
    const char* csc;
    const char* idCSC;
  };
  // Each row leaves out one of the two values, since either one missing must be enough to refuse.
  for (const Caso& caso : {Caso{"", "1"}, Caso{"CODIGO-SEGURANCA-123", ""}}) {
    SCOPED_TRACE(std::string("IdCSC ") + caso.idCSC);
    componente_.Configuracoes().Geral().SetCSC(caso.csc);
    componente_.Configuracoes().Geral().SetIdCSC(caso.idCSC);
    // Emptied for each row, so the lines searched below belong to this attempt. The code must not
    // show up in the log even when signing fails.
    log_.clear();
    NotaFiscal& nota = Nota(30, 65);
    try {
      nota.Assinar();
      ADD_FAILURE() << "signed";
    } catch (const EKVTDFeException& e) {
      EXPECT_EQ(std::string(e.what()), "CSC e IdCSC devem ser informados para NFC-e");
    }
    EXPECT_EQ(nota.XMLAssinadoAtual(), "");
    EXPECT_EQ(nota.NFe.infNFeSupl.qrCode, "");
    for (const std::string& linha : log_) EXPECT_EQ(linha.find("CODIGO-SEGURANCA"), std::string::npos) << linha;
  }
}

// The QR code goes outside the signed element: the signature still holds
// for the text that carries it. A QR code that cannot be made leaves the
// NFC-e unsigned.
TEST_F(NotaAssinada, AnNfceCarriesItsQrCodeUnderTheSignature) {
  componente_.Configuracoes().Geral().SetCSC("CODIGO-SEGURANCA-123");
  componente_.Configuracoes().Geral().SetIdCSC("1");
  NotaFiscal& nota = Nota(31, 65);
  // If the QR code cannot be made here, the test still checks that no signature was left in the
  // texts or the model, and then skips the rest.
  try {
    nota.Assinar();
  } catch (const EKVTNFeException& e) {
    EXPECT_EQ(nota.XMLAssinadoAtual(), "");
    EXPECT_EQ(nota.NFe.signature.DigestValue, "");
    EXPECT_EQ(nota.XMLOriginal().find("<Signature"), std::string::npos);
    GTEST_SKIP() << "no QR code here: " << e.what();
  }
  const std::string& assinado = nota.XMLAssinadoAtual();
  EXPECT_FALSE(nota.NFe.infNFeSupl.qrCode.empty());
  // The values are read from the signed text and compared with the model, so a QR code set in the
  // model but missing from the document would fail.
  EXPECT_EQ(teste::Texto(assinado, "/n:NFe/n:infNFeSupl/n:qrCode"), nota.NFe.infNFeSupl.qrCode);
  EXPECT_EQ(teste::Texto(assinado, "/n:NFe/n:infNFeSupl/n:urlChave"), nota.NFe.infNFeSupl.urlChave);
  EXPECT_EQ(teste::QueixasDoEsquema("nfe_v4.00.xsd", assinado), std::vector<std::string>{});
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();
  std::string saida;
  EXPECT_EQ(VerificarComXmlsec1(assinado, &saida), 0) << saida;
  for (const std::string& linha : log_) EXPECT_EQ(linha.find("CODIGO-SEGURANCA"), std::string::npos) << linha;
}

TEST_F(NotaAssinada, ListChecksSignaturesOfEveryNote) {
  std::string erros;
  // An empty list counts as a failure here, whereas ValidarRegrasdeNegocios on an empty list
  // returns true.
  EXPECT_FALSE(notas_.VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Nenhuma NFe carregada");

  Nota(40).Assinar();
  // This reference is used again after Nota(42) has added another note, so the list must not move
  // its notes when it grows.
  NotaFiscal& adulterada = Nota(41);
  adulterada.Assinar();
  Nota(42).Assinar();
  EXPECT_TRUE(notas_.VerificarAssinatura(erros)) << erros;
  // erros still held the message of the first call, so a successful check must empty it.
  EXPECT_EQ(erros, "");

  std::string texto = adulterada.XMLAssinadoAtual();
  // The 13 is the length of <nNF>41</nNF>: 5 for the opening tag, 2 digits, 6 for the closing tag.
  texto.replace(texto.find("<nNF>41</nNF>"), 13, "<nNF>49</nNF>");
  adulterada.SetXMLOriginal(texto);
  EXPECT_FALSE(notas_.VerificarAssinatura(erros));
  // One line per failing note, the note named by its number.
  EXPECT_TRUE(erros.starts_with("Falha na validação da assinatura da nota 41: ")) << erros;
  EXPECT_TRUE(erros.ends_with("\r\n"));
  // The first line break is also the last two characters, so there is exactly one line.
  EXPECT_EQ(erros.find("\r\n"), erros.size() - 2) << erros;
  EXPECT_EQ(erros.find("nota 40"), std::string::npos);
  EXPECT_EQ(erros.find("nota 42"), std::string::npos);
}

TEST_F(NotaAssinada, BusinessRulesRunAtTheComponentsClock) {
  std::string erros;
  EXPECT_TRUE(notas_.ValidarRegrasdeNegocios(erros));
  EXPECT_EQ(erros, "");

  NotaFiscal& nota = notas_.Add();
  // The note is dated by the component's own clock, the one the rules run at, so the result does
  // not depend on the day of the run.
  nota.NFe = teste::NotaSemQuebras(55, componente_.Agora());
  EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios();
  EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
  EXPECT_TRUE(notas_.ValidarRegrasdeNegocios(erros)) << erros;
}

TEST_F(NotaAssinada, ANewNoteTakesItsPresetsFromTheSettings) {
  TConfiguracoesNFe& c = componente_.Configuracoes();
  // The settings must be in place before Add, because the new note takes its presets when it is
  // created. Model moNFCe becomes 65 in the note.
  c.Geral().SetModeloDF(moNFCe);
  c.Geral().SetFormaEmissao(teOffLine);
  const NotaFiscal& nota = notas_.Add();
  EXPECT_EQ(nota.NFe.Ide.modelo, 65);
  EXPECT_EQ(nota.NFe.infNFe.Versao(), 4.0);
  EXPECT_EQ(nota.NFe.Ide.tpAmb, taHomologacao);
  EXPECT_EQ(nota.NFe.Ide.tpEmis, teOffLine);
  EXPECT_EQ(nota.NFe.Ide.tpNF, tnSaida);
  EXPECT_EQ(nota.NFe.Ide.indPag, ipVista);
  EXPECT_EQ(nota.NFe.Ide.verProc, "KVTNFe");
  EXPECT_EQ(nota.NFe.Emit.EnderEmit.nro, "SEM NUMERO");
  EXPECT_EQ(nota.NFe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nota.NFe.Dest.EnderDest.xPais, "BRASIL");
}

TEST_F(NotaAssinada, PrintingNeedsADanfe) {
  NotaFiscal& nota = Nota(50);
  // Covers the note's own methods and those of the list, which must all fail with the same message
  // when no DANFE is linked.
  const std::vector<std::function<void()>> operacoes = {[&] { nota.Imprimir(); },
                                                        [&] { nota.ImprimirPDF(); },
                                                        [&] { notas_.Imprimir(); },
                                                        [&] { notas_.ImprimirCancelado(); },
                                                        [&] { notas_.ImprimirResumido(); },
                                                        [&] { notas_.ImprimirPDF(); },
                                                        [&] { notas_.ImprimirResumidoPDF(); }};
  for (const auto& operacao : operacoes) {
    try {
      operacao();
      ADD_FAILURE() << "printed";
    } catch (const EKVTNFeException& e) {
      EXPECT_EQ(std::string(e.what()), "Componente DANFE não associado.");
    }
  }
}

// Whatever changes between generating a note and signing it is signed: the
// note signed then is the note that had the change before it was generated.
// Signatures of the same content are the same (RSA PKCS#1 v1.5), so the two
// signed texts must be equal byte for byte.
struct MudancaAntesDeAssinar {
  const char* nome;
  // Receives the note, the component and the list, because a change may be made to any of them.
  std::function<void(NotaFiscal&, TKVTDFe&, TNotasFiscais&)> mudar;
  bool mudaOTexto;     // the signed text differs from that of a note left alone
  bool mudaOsAlertas;  // the writer's alerts differ from those of a note left alone
};

// Lets GoogleTest print a parameter by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& saida, const MudancaAntesDeAssinar& m) { return saida << m.nome; }

class MudancaEntreGerarEAssinar : public NotasDoComponente,
                                  public ::testing::WithParamInterface<MudancaAntesDeAssinar> {
 protected:
  // A note with an accented text and an import declaration of 2026, which
  // the writer takes as valid while its clock says 2026.
  NotaFiscal& NotaComDI() {
    NotaFiscal& nota = Nota(60);
    // The accents are needed for the row that changes the accents setting: on plain text that
    // setting would make no difference.
    nota.NFe.Ide.natOp = "VENDA DE PRODUÇÃO";
    TDICollectionItem di;
    di.nDi = "260000000001";
    di.dDi = AgoraDoTeste();
    di.dDesemb = AgoraDoTeste();
    di.xLocDesemb = "SANTOS";
    di.UFDesemb = "SP";
    di.cExportador = "EXP1";
    nota.NFe.Det.at(0).Prod.DI.push_back(di);
    return nota;
  }
};

TEST_P(MudancaEntreGerarEAssinar, IsSignedAsIfMadeBeforeGenerating) {
  const MudancaAntesDeAssinar& mudanca = GetParam();
  // The untouched note is signed first because a change to the settings stays in the component for
  // the notes that follow. Its texts are copied as the baseline for the two flags.
  NotaFiscal& intacta = NotaComDI();
  intacta.Assinar();
  const std::string textoIntacto = intacta.XMLAssinadoAtual();
  const std::string alertasIntactos = intacta.Alertas();

  NotaFiscal& depois = NotaComDI();
  depois.GerarXML();
  mudanca.mudar(depois, componente_, notas_);
  depois.Assinar();

  NotaFiscal& antes = NotaComDI();
  // The change is made a second time because it may touch just the note it is given. For a
  // setting, the repeat sets the same value again.
  mudanca.mudar(antes, componente_, notas_);
  antes.Assinar();

  EXPECT_EQ(depois.XMLAssinadoAtual(), antes.XMLAssinadoAtual());
  EXPECT_EQ(depois.XMLOriginal(), antes.XMLOriginal());
  EXPECT_EQ(depois.Alertas(), antes.Alertas());
  EXPECT_TRUE(depois.NFe == antes.NFe);
  // Compared with the flag in both directions: a row marked false fails if the text moved, and a
  // row marked true fails if the change had no effect.
  EXPECT_EQ(depois.XMLAssinadoAtual() != textoIntacto, mudanca.mudaOTexto);
  EXPECT_EQ(depois.Alertas() != alertasIntactos, mudanca.mudaOsAlertas) << depois.Alertas();
  EXPECT_TRUE(depois.VerificarAssinatura()) << depois.ErroValidacao();
  std::string saida;
  EXPECT_EQ(VerificarComXmlsec1(depois.XMLAssinadoAtual(), &saida), 0) << saida;
}

// Puts the writer's clock four years after the import declaration. That brings an alert but leaves
// the text as it was, hence false, true in its row.
core::DateTime Em2030() { return core::DateTime::FromDate(2030, 1, 2); }

// The two values that close each row are mudaOTexto and mudaOsAlertas. "nothing" is the control
// row. "text replaced" expects false, false because signing writes from the model, so the replaced
// text does not reach the result.
INSTANTIATE_TEST_SUITE_P(
    Mudancas, MudancaEntreGerarEAssinar,
    ::testing::Values(
        MudancaAntesDeAssinar{"nothing", [](NotaFiscal&, TKVTDFe&, TNotasFiscais&) {}, false, false},
        MudancaAntesDeAssinar{"model", [](NotaFiscal& n, TKVTDFe&, TNotasFiscais&) { n.NFe.Ide.natOp = "OUTRA"; }, true,
                              false},
        MudancaAntesDeAssinar{"model item",
                              [](NotaFiscal& n, TKVTDFe&, TNotasFiscais&) { n.NFe.Det.at(0).infAdProd = "LOTE 7"; },
                              true, false},
        MudancaAntesDeAssinar{
            "accents setting",
            [](NotaFiscal&, TKVTDFe& c, TNotasFiscais&) { c.Configuracoes().Geral().SetRetirarAcentos(false); }, true,
            false},
        MudancaAntesDeAssinar{
            "indentation setting",
            [](NotaFiscal&, TKVTDFe& c, TNotasFiscais&) { c.Configuracoes().Geral().SetIdentarXML(true); }, true,
            false},
        MudancaAntesDeAssinar{"time zone setting",
                              [](NotaFiscal&, TKVTDFe& c, TNotasFiscais&) {
                                // With a fixed offset of -05:00 the signed text must differ from
                                // the baseline, while the alerts stay the same.
                                TTimeZoneConf& fuso = c.Configuracoes().WebServices().TimeZoneConf();
                                fuso.SetModoDeteccao(tzManual);
                                fuso.SetTimeZoneStr("-05:00");
                              },
                              true, false},
        MudancaAntesDeAssinar{
            "writer option",
            [](NotaFiscal& n, TKVTDFe&, TNotasFiscais&) { n.Escritor().Gerador.Opcoes.DecimalChar = ','; }, true, true},
        MudancaAntesDeAssinar{"writer clock year",
                              [](NotaFiscal& n, TKVTDFe&, TNotasFiscais&) { n.Escritor().Agora = Em2030; }, false,
                              true},
        MudancaAntesDeAssinar{
            "text replaced", [](NotaFiscal& n, TKVTDFe&, TNotasFiscais&) { n.SetXMLOriginal("<NFe/>"); }, false, false},
        // A signed text of another note, set as this one's: signing must not
        // take its signature as this note's.
        MudancaAntesDeAssinar{"signed text of another note",
                              [](NotaFiscal& n, TKVTDFe&, TNotasFiscais& notas) {
                                NotaFiscal& outra = notas.Add();
                                // Number 61 differs from the 60 of the note under test, so taking
                                // over this signature would show up as a changed text.
                                teste_servico::PreencherNotaDaEmpresa(outra, 61);
                                outra.Assinar();
                                n.SetXMLAssinado(outra.XMLAssinadoAtual());
                              },
                              false, false}),
    [](const ::testing::TestParamInfo<MudancaAntesDeAssinar>& info) {
      // GoogleTest accepts just letters, digits and underscores in these names, so "model item"
      // becomes "model_item". The results must stay distinct.
      std::string nome = info.param.nome;
      for (char& c : nome) {
        if (c == ' ') c = '_';
      }
      return nome;
    });

}  // namespace
}  // namespace kvt::nfe::teste_nota
