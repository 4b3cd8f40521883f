/*
 * Exercises the base class behind the printed invoice: how it formats quantities, values and item
 * texts, how it words the referenced documents, and how it picks the folder for PDF files. The
 * base cannot print, so each printing operation must raise an error naming the class in use. The
 * class and the NFe component point at each other, and the tests change that link from both sides,
 * and by destroying either one, to check that the two pointers agree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/types/regional.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/danfe_base.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/kvt_nfe.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

using ::testing::HasSubstr;

// Table-driven: each case adjusts a new object, calls one formatter and compares the text.
TEST(DANFEFormatacao, NumbersAndItemLines) {
  TKVTNFeDANFEClass danfe;
  // The printed form never follows the server's regional format.
  const core::RegionalFormat anterior = core::Regional();
  // Sets a format opposite to the Brazilian one, point for decimals and comma for groups, so that
  // any formatter reading it would fail. It is shared state, so it has to be put back at the end
  // of the test; the checks in between are of the EXPECT kind and do not return early.
  core::SetRegional(core::RegionalFormat{'.', ',', "mm/dd/yyyy", "hh:nn:ss"});
  struct Caso {
    const char* nome;
    std::function<void(TKVTNFeDANFEClass&)> ajustar;
    std::function<std::string(const TKVTNFeDANFEClass&)> formatar;
    std::string esperado;
  };
  const auto nada = [](TKVTNFeDANFEClass&) {};
  // The plain cases use two decimals by default. A whole quantity stays bare unless decimals are
  // forced, so 3 gives 3 or 3,00, while 1234.5 gives 1.234,50 either way. A number of decimals
  // outside the accepted range is stored as 2: quantities take 4 but not 5 or -1, unit values take
  // 10 but not 11. With 0 decimals, 1234.5 becomes 1235, rounded up and without a group separator.
  const Caso casos[] = {
      {"whole quantity as it is", nada, [](const auto& d) { return d.FormatQuantidade(3, false); }, "3"},
      {"whole quantity with decimals forced", nada, [](const auto& d) { return d.FormatQuantidade(3, true); }, "3,00"},
      {"fraction always with decimals and thousands", nada,
       [](const auto& d) { return d.FormatQuantidade(1234.5, false); }, "1.234,50"},
      {"large whole number not forced", nada, [](const auto& d) { return d.FormatQuantidade(1234567, false); },
       "1234567"},
      {"_qCom 5 stores 2", [](auto& d) { d.CasasDecimais().Set_qCom(5); },
       [](const auto& d) { return d.FormatQuantidade(1.23456, true); }, "1,23"},
      {"_qCom -1 stores 2", [](auto& d) { d.CasasDecimais().Set_qCom(-1); },
       [](const auto& d) { return d.FormatQuantidade(1.5, true); }, "1,50"},
      {"_qCom 4", [](auto& d) { d.CasasDecimais().Set_qCom(4); },
       [](const auto& d) { return d.FormatQuantidade(1234.5, true); }, "1.234,5000"},
      {"_qCom 0: no groups, rounded", [](auto& d) { d.CasasDecimais().Set_qCom(0); },
       [](const auto& d) { return d.FormatQuantidade(1234.5, true); }, "1235"},
      {"unit value always with decimals", nada, [](const auto& d) { return d.FormatValorUnitario(3); }, "3,00"},
      {"_vUnCom 10 kept", [](auto& d) { d.CasasDecimais().Set_vUnCom(10); },
       [](const auto& d) { return d.FormatValorUnitario(0.5); }, "0,5000000000"},
      {"_vUnCom 11 stores 2", [](auto& d) { d.CasasDecimais().Set_vUnCom(11); },
       [](const auto& d) { return d.FormatValorUnitario(2.345); }, "2,35"},
      {"quantity mask",
       [](auto& d) {
         // A mask is written with the comma for groups and the point for decimals, yet printed the
         // Brazilian way: ,0.000 turns 1234.5 into 1.234,500.
         d.CasasDecimais().Formato = tdetMascara;
         d.CasasDecimais().Mask_qCom = ",0.000";
       },
       [](const auto& d) { return d.FormatQuantidade(1234.5, true); }, "1.234,500"},
      {"optional decimals in a mask",
       [](auto& d) {
         d.CasasDecimais().Formato = tdetMascara;
         // In a mask, 0 is a digit that is printed regardless and # one that is printed if needed,
         // so the two last decimals vanish here.
         d.CasasDecimais().Mask_vUnCom = "#,##0.0##";
       },
       [](const auto& d) { return d.FormatValorUnitario(1234567.5); }, "1.234.567,5"},
      {"mask without a leading zero",
       [](auto& d) {
         d.CasasDecimais().Formato = tdetMascara;
         // With no 0 before the point, the leading zero of 0.5 is dropped and the text starts with
         // the comma.
         d.CasasDecimais().Mask_qCom = "#.##";
       },
       [](const auto& d) { return d.FormatQuantidade(0.5, true); }, ",5"},
      {"mask with a unit",
       [](auto& d) {
         d.CasasDecimais().Formato = tdetMascara;
         // Text around the digits is kept. The value 7.125 lies exactly halfway between two cents
         // and is rounded up to 7,13.
         d.CasasDecimais().Mask_vUnCom = "R$ 0.00";
       },
       [](const auto& d) { return d.FormatValorUnitario(7.125); }, "R$ 7,13"},
      {"EAN printed", [](auto& d) { d.UsaCodigoEanImpressao = true; },
       [](const auto& d) { return d.ManterCodigo(" 7891234567895 ", "P1"); }, "7891234567895"},
      {"SEM GTIN is no EAN", [](auto& d) { d.UsaCodigoEanImpressao = true; },
       [](const auto& d) { return d.ManterCodigo(" sem gtin ", " P1 "); }, "P1"},
      {"EAN not asked for", nada, [](const auto& d) { return d.ManterCodigo("7891234567895", " P1 "); }, "P1"},
      {"trade name", [](auto& d) { d.ImprimeNomeFantasia = true; },
       [](const auto& d) { return d.ManterNomeImpresso("Razão Ltda", "Fantasia"); }, "Fantasia"},
      {"no trade name", [](auto& d) { d.ImprimeNomeFantasia = true; },
       [](const auto& d) { return d.ManterNomeImpresso("Razão Ltda", ""); }, "Razão Ltda"},
      {"trade name not asked for", nada, [](const auto& d) { return d.ManterNomeImpresso("Razão Ltda", "Fantasia"); },
       "Razão Ltda"},
      {"both units", nada, [](const auto& d) { return d.ManterUnidades(" UN ", " CX "); }, "UN\r\nCX"},
      {"one unit", nada, [](const auto& d) { return d.ManterUnidades("UN", " "); }, "UN"},
      {"both quantities", nada, [](const auto& d) { return d.ManterQuantidades(3, 1.5); }, "3,00\r\n1,50"},
      {"no taxable quantity", nada, [](const auto& d) { return d.ManterQuantidades(1234.5, 0); }, "1.234,50"},
      {"both unit values", [](auto& d) { d.CasasDecimais().Set_vUnCom(3); },
       [](const auto& d) { return d.ManterValoresUnitarios(10, 2.5); }, "10,000\r\n2,500"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new object for each case, so decimals, masks and flags set by one do not reach the next.
    TKVTNFeDANFEClass d;
    caso.ajustar(d);
    EXPECT_EQ(caso.formatar(d), caso.esperado);
  }
  core::SetRegional(anterior);
}

// Notes of every model given by key go into this same field; the label has to be worked out from
// the key itself.
TNFrefCollectionItem ReferenciaChave(const std::string& chave) {
  TNFrefCollectionItem ref;
  ref.refNFe = chave;
  return ref;
}

TEST(DANFEFormatacao, ReferencedDocuments) {
  // The four keys differ in digits 21 and 22, the document model: 55 for the two NF-e, 65 for the
  // NFC-e and 59 for the CF-e. Those digits decide the label.
  const std::string nfe1 = "35240311222333000181550010000001231123456789";
  const std::string nfe2 = "35240311222333000181550010000001241123456780";
  const std::string nfce = "35240311222333000181650010000004561234567890";
  const std::string sat = "35240311222333000181590010000000091234567891";

  TNFrefCollectionItem ecf;
  ecf.RefECF.modelo = ECFModRef2D;
  ecf.RefECF.nECF = "001";
  ecf.RefECF.nCOO = "000123";
  TNFrefCollectionItem cte;
  cte.refCTe = "35240311222333000181570010000000091234567891";
  TNFrefCollectionItem papel;
  papel.RefNF.cUF = 35;
  papel.RefNF.CNPJ = "11222333000181";
  papel.RefNF.modelo = 1;
  papel.RefNF.serie = 2;
  papel.RefNF.nNF = 345;
  TNFrefCollectionItem produtor;
  // State code 41 must be printed as PR, and the 11-digit number with the CPF punctuation. The
  // series is not set, so the text shows 0.
  produtor.RefNFP.cUF = 41;
  produtor.RefNFP.CNPJCPF = "12345678909";
  produtor.RefNFP.IE = "ISENTO";
  produtor.RefNFP.modelo = "04";
  produtor.RefNFP.nNF = 77;

  struct Caso {
    const char* nome;
    std::vector<TNFrefCollectionItem> referencias;
    bool imprimir;
    std::string esperado;
  };
  // Keys are printed in groups of four digits. The label NFe Ref.: appears with the first NF-e key
  // only: in the mixed case the last key has no label, although an NFC-e and a CF-e stand between
  // the two. The final bar is the line break passed in by the test, and it is absent when there is
  // nothing to print.
  const Caso casos[] = {
      {"two NF-e keys under one label",
       {ReferenciaChave(nfe1), ReferenciaChave(nfe2)},
       true,
       "NFe Ref.:(3524 0311 2223 3300 0181 5500 1000 0001 2311 2345 6789), "
       "(3524 0311 2223 3300 0181 5500 1000 0001 2411 2345 6780)|"},
      {"an NFC-e and a CF-e key have their own labels",
       {ReferenciaChave(nfe1), ReferenciaChave(nfce), ReferenciaChave(sat), ReferenciaChave(nfe2)},
       true,
       "NFe Ref.:(3524 0311 2223 3300 0181 5500 1000 0001 2311 2345 6789), "
       "NFCe Ref.:(3524 0311 2223 3300 0181 6500 1000 0004 5612 3456 7890), "
       "CFe-SAT Ref.:(3524 0311 2223 3300 0181 5900 1000 0000 0912 3456 7891), "
       "(3524 0311 2223 3300 0181 5500 1000 0001 2411 2345 6780)|"},
      {"CT-e and fiscal coupon",
       {cte, ecf},
       true,
       "CTe Ref.:(3524 0311 2223 3300 0181 5700 1000 0000 0912 3456 7891), "
       "ECF Ref.:(modelo: 2D ECF: 001 COO: 000123)|"},
      {"paper note", {papel}, true, "NF Ref.:(série: 2 número: 345 emit: 11.222.333/0001-81 modelo: 1)|"},
      {"producer's note",
       {produtor},
       true,
       "NFP Ref.:(série: 0 número: 77 modelo: 04 emit: 123.456.789-09 IE: ISENTO UF: PR)|"},
      {"not asked for", {ReferenciaChave(nfe1)}, false, ""},
      {"no references", {}, true, ""},
  };
  TKVTNFeDANFEClass danfe;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nota;
    nota.Ide.NFref = caso.referencias;
    EXPECT_EQ(danfe.ManterDocreferenciados(nota, caso.imprimir, "|"), caso.esperado);
  }
}

TEST(DANFEImpressao, TheBaseHasNoPrinter) {
  // Overrides nothing but the class name, to show that the error names the class of the actual
  // object and not the base where the operation is written.
  class OutraClasse : public TKVTNFeDANFEClass {
   public:
    std::string ClassName() const override { return "TDANFEDeTeste"; }
  };
  struct Caso {
    const char* nome;
    void (TKVTNFeDANFEClass::*operacao)(const TNFe*);
  };
  // The text is the operation name expected in the error. For the first three it is not the
  // method's own name: ImprimirDANFE, for one, reports Imprimir.
  const Caso casos[] = {
      {"Imprimir", &TKVTNFeDANFEClass::ImprimirDANFE},
      {"ImprimirCancelado", &TKVTNFeDANFEClass::ImprimirDANFECancelado},
      {"ImprimirResumido", &TKVTNFeDANFEClass::ImprimirDANFEResumido},
      {"ImprimirDANFEPDF", &TKVTNFeDANFEClass::ImprimirDANFEPDF},
      {"ImprimirDANFEResumidoPDF", &TKVTNFeDANFEClass::ImprimirDANFEResumidoPDF},
      {"ImprimirEVENTO", &TKVTNFeDANFEClass::ImprimirEVENTO},
      {"ImprimirEVENTOPDF", &TKVTNFeDANFEClass::ImprimirEVENTOPDF},
      {"ImprimirINUTILIZACAO", &TKVTNFeDANFEClass::ImprimirINUTILIZACAO},
      {"ImprimirINUTILIZACAOPDF", &TKVTNFeDANFEClass::ImprimirINUTILIZACAOPDF},
  };
  TKVTNFeDANFEClass base;
  OutraClasse outra;
  const TNFe nota;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Called with null on the base and with a note on the derived class: the refusal must be the
    // same whether or not a note is given.
    try {
      (base.*caso.operacao)(nullptr);
      ADD_FAILURE() << "printed";
    } catch (const EKVTNFeException& e) {
      EXPECT_EQ(std::string(e.what()), std::string(caso.nome) + " não implementado em: TKVTNFeDANFEClass");
    }
    try {
      (outra.*caso.operacao)(&nota);
      ADD_FAILURE() << "printed";
    } catch (const EKVTNFeException& e) {
      EXPECT_EQ(std::string(e.what()), std::string(caso.nome) + " não implementado em: TDANFEDeTeste");
    }
  }
}

TEST(DANFELigacao, TheBaseComponentRefusesAndTheLinkStaysAsItWas) {
  TKVTDFe base;
  TKVTNFe nfe;
  TKVTNFeDANFEClass danfe;
  try {
    // The setter accepts a pointer to the base component, so the wrong type gets past the compiler
    // and has to be refused at run time.
    danfe.SetKVTNFe(&base);
    ADD_FAILURE() << "linked to the base component";
  } catch (const EKVTNFeException& e) {
    EXPECT_EQ(std::string(e.what()), "KVTDANFE.NFE deve ser do tipo TKVTNFe");
  }
  EXPECT_EQ(danfe.KVTNFe(), nullptr);

  danfe.SetKVTNFe(&nfe);
  // The failed call must come before any change: the earlier link stays whole on both sides, not
  // half undone.
  EXPECT_THROW(danfe.SetKVTNFe(&base), EKVTNFeException);
  EXPECT_EQ(danfe.KVTNFe(), &nfe);
  EXPECT_EQ(nfe.DANFE(), &danfe);
}

// The rule throughout is that when a DANFE points at a component, that component points back at
// it, and whoever is displaced by a new link ends up with null.
TEST(DANFELigacao, EitherSideKeepsTheOtherInStep) {
  TKVTNFe primeiro;
  TKVTNFe segundo;
  TKVTNFeDANFEClass danfe;

  danfe.SetKVTNFe(&primeiro);
  EXPECT_EQ(primeiro.DANFE(), &danfe);
  danfe.SetKVTNFe(&primeiro);  // the same value changes nothing
  EXPECT_EQ(primeiro.DANFE(), &danfe);

  // Moving the DANFE unlinks the first component.
  danfe.SetKVTNFe(&segundo);
  EXPECT_EQ(primeiro.DANFE(), nullptr);
  EXPECT_EQ(segundo.DANFE(), &danfe);

  // Linking from the component's side drops the DANFE's old link too.
  {
    // Lives only in this block, so that its destruction can be seen from outside.
    TKVTNFeDANFEClass outro;
    primeiro.SetDANFE(&outro);
    EXPECT_EQ(outro.KVTNFe(), &primeiro);
    // One call has to settle three objects: primeiro loses outro, danfe loses segundo, and outro
    // and segundo are joined.
    segundo.SetDANFE(&outro);
    EXPECT_EQ(primeiro.DANFE(), nullptr);
    EXPECT_EQ(danfe.KVTNFe(), nullptr);
    EXPECT_EQ(outro.KVTNFe(), &segundo);
  }
  // A DANFE that goes leaves its component without one.
  EXPECT_EQ(segundo.DANFE(), nullptr);

  danfe.SetKVTNFe(&primeiro);
  // Passing null is the way to unlink, and it must clear the component's pointer as well.
  danfe.SetKVTNFe(nullptr);
  EXPECT_EQ(primeiro.DANFE(), nullptr);

  {
    // Here the component is destroyed first. The DANFE must not keep a pointer to it, since it
    // would then refer to a dead object.
    TKVTNFe passageiro;
    danfe.SetKVTNFe(&passageiro);
  }
  // A component that goes leaves its DANFE unlinked.
  EXPECT_EQ(danfe.KVTNFe(), nullptr);
}

TEST(DANFEPastaPDF, FolderRules) {
  teste::PastaTemporaria pasta{"kvt-danfe"};
  TKVTNFeDANFEClass danfe(pasta.Caminho());
  // With nothing set, the folder is pdf under the path given to the constructor. The result ends
  // in exactly one slash, whether or not the caller's text had one, and a blank text brings the
  // default back.
  EXPECT_EQ(danfe.PathPDF(), (pasta / "pdf").string() + "/");
  danfe.SetPathPDF((pasta / "saida").string());
  EXPECT_EQ(danfe.PathPDF(), (pasta / "saida").string() + "/");
  danfe.SetPathPDF((pasta / "saida/").string());
  EXPECT_EQ(danfe.PathPDF(), (pasta / "saida").string() + "/");
  danfe.SetPathPDF("   ");
  EXPECT_EQ(danfe.PathPDF(), (pasta / "pdf").string() + "/");

  // The component gets a fixed clock, 10 February 2025, while the note below is issued in March
  // 2024; the month in the path thus tells which of the two dates was used.
  const core::DateTime hoje = core::DateTime::FromParts({2025, 2, 10}, {9, 0, 0});
  TKVTNFe componente(pasta.Caminho(), [hoje] { return hoje; });
  TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
  // The three settings add, in this order, the issuer's CNPJ, the year and month, and the name of
  // the document kind.
  arquivos.SetSepararPorCNPJ(true);
  arquivos.SetSepararPorMes(true);
  arquivos.SetAdicionarLiteral(true);
  danfe.SetKVTNFe(&componente);
  danfe.SetPathPDF((pasta / "pdf").string());

  // Without the flag, or without notes, the folder stays as it is.
  EXPECT_EQ(danfe.PathPDF(), (pasta / "pdf").string() + "/");
  // The flag alone is not enough: the subfolders are taken from a note, and the component has none
  // yet.
  danfe.UsarSeparadorPathPDF = true;
  EXPECT_EQ(danfe.PathPDF(), (pasta / "pdf").string() + "/");

  TNFe nota;
  // Model 65 gives the last subfolder, NFCe.
  nota.Ide.modelo = 65;
  nota.Ide.dEmi = core::DateTime::FromDate(2024, 3, 7);
  nota.Emit.CNPJCPF = "11222333000181";
  componente.NotasFiscais().Add().NFe = nota;
  // Dated today unless the settings ask for the date of issue.
  EXPECT_EQ(danfe.PathPDF(), (pasta / "pdf/11222333000181/202502/NFCe").string() + "/");
  arquivos.SetEmissaoPathNFe(true);
  EXPECT_EQ(danfe.PathPDF(), (pasta / "pdf/11222333000181/202403/NFCe").string() + "/");
  // The folder exists on disk by the time its path has been handed out, with nothing having been
  // saved into it.
  EXPECT_TRUE(std::filesystem::is_directory(pasta / "pdf/11222333000181/202403/NFCe"));
}

}  // namespace
}  // namespace kvt::nfe
