#pragma once
// The base of DANFE printers: the printing settings and formatting rules
// every printer shares, and the two-way link with an NF-e component. This
// system has no printer: every print operation of the base fails.

#include <filesystem>
#include <string>

#include "core/money/currency.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/document/nfe.h"

namespace kvt::nfe {

class TKVTDFe;

// Decimal places of item quantities and unit values on a printed note.
class TCasasDecimais {
 public:
  TDetFormato Formato = tdetInteger;
  // Masks of the tdetMascara form: "0" a digit always written, "#" a digit
  // written when it counts, "." the decimal point, "," anywhere before it
  // asks for thousands groups; other characters are copied.
  std::string Mask_qCom = ",0.00";
  std::string Mask_vUnCom = ",0.00";

  // Decimals of quantities: a value outside 0..4 stores 2.
  int _qCom() const { return qCom_; }
  void Set_qCom(int valor) { qCom_ = valor >= 0 && valor <= 4 ? valor : 2; }
  // Decimals of unit values: a value outside 0..10 stores 2.
  int _vUnCom() const { return vUnCom_; }
  void Set_vUnCom(int valor) { vUnCom_ = valor >= 0 && valor <= 10 ? valor : 2; }

 private:
  int qCom_ = 2;
  int vUnCom_ = 2;
};

class TKVTNFeDANFEClass {
 public:
  // `pastaBase` stands for the program's folder: the PDF folder defaults to
  // its "pdf" sub-folder.
  explicit TKVTNFeDANFEClass(std::filesystem::path pastaBase = {});
  // Drops the link, on both sides.
  virtual ~TKVTNFeDANFEClass();
  TKVTNFeDANFEClass(const TKVTNFeDANFEClass&) = delete;
  TKVTNFeDANFEClass& operator=(const TKVTNFeDANFEClass&) = delete;

  virtual std::string ClassName() const { return "TKVTNFeDANFEClass"; }

  // The linked component; null when none.
  TKVTDFe* KVTNFe() const { return kvtNFe_; }
  // Links a component, on both sides: the same value does nothing; a
  // component that takes no DANFE (the base one) refuses and the link stays
  // as it was; the previous component, when it still points here, drops
  // its side. Null unlinks.
  void SetKVTNFe(TKVTDFe* componente);

  TnfeTipoImpressao TipoDANFE() const { return tipoDANFE_; }
  void SetTipoDANFE(TnfeTipoImpressao v) { tipoDANFE_ = v; }

  // The folder PDF files are written to, always ending with "/": the stored
  // folder (the "pdf" folder under the program's when none), under the
  // settings' sub-folders of the first note of the linked component when
  // UsarSeparadorPathPDF is set.
  std::string PathPDF() const;
  // Stored with a trailing "/" added when missing.
  void SetPathPDF(const std::string& valor);
  const std::string& ArquivoPDF() const { return arquivoPDF_; }

  TCasasDecimais& CasasDecimais() { return casasDecimais_; }
  const TCasasDecimais& CasasDecimais() const { return casasDecimais_; }

  // Printing settings, read by the printers.
  std::string Logo, Sistema, Usuario;
  bool UsarSeparadorPathPDF = false;
  std::string Impressora, NomeDocumento;
  bool MostrarPreview = true;
  bool MostrarStatus = true;
  int NumCopias = 1;
  bool AgruparNumCopias = false;
  std::string Fax, Site, Email;
  bool ImprimeNomeFantasia = false;
  bool ImprimirDescPorc = false;
  bool ImprimirTotalLiquido = true;
  std::string ProtocoloNFe;
  int LarguraBobina = 302;
  double MargemInferior = 0.8;
  double MargemSuperior = 0.8;
  double MargemEsquerda = 0.6;
  double MargemDireita = 0.51;
  bool ExibirResumoCanhoto = false;
  std::string ExibirResumoCanhoto_Texto;
  bool FormularioContinuo = false;
  bool ExpandirLogoMarca = false;
  int TamanhoFonte_DemaisCampos = 8;
  int ProdutosPorPagina = 0;
  bool ImprimirDetalhamentoEspecifico = true;
  bool NFeCancelada = false;
  bool ImprimirItens = true;
  bool ViaConsumidor = true;
  core::Currency vTroco;
  int TamanhoLogoHeight = 0;
  int TamanhoLogoWidth = 0;
  int RecuoEndereco = 0;
  int RecuoEmpresa = 0;
  int TamanhoFonteEndereco = 0;
  int RecuoLogo = 0;
  bool LogoemCima = false;
  bool ImprimirTributos = true;
  bool TributosSeparadamente = false;
  core::Currency vTribFed, vTribEst, vTribMun;
  std::string FonteTributos, ChaveTributos;
  TPosRecibo PosCanhoto = prCabecalho;
  bool ImprimeEmUmaLinha = true;
  bool ImprimeDescAcrescItem = true;
  bool UsaCodigoEanImpressao = false;
  bool QRCodeLateral = false;
  bool ImprimeLogoLateral = false;

  // Each prints (or exports) `NFE`, or every note of the linked component
  // when null.
  virtual void ImprimirDANFE(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFECancelado(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFEResumido(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFEPDF(const TNFe* NFE = nullptr);
  virtual void ImprimirDANFEResumidoPDF(const TNFe* NFE = nullptr);
  virtual void ImprimirEVENTO(const TNFe* NFE = nullptr);
  virtual void ImprimirEVENTOPDF(const TNFe* NFE = nullptr);
  virtual void ImprimirINUTILIZACAO(const TNFe* NFE = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(const TNFe* NFE = nullptr);

  // Numbers are printed with "," for decimals and "." for thousands,
  // whatever the machine's or the server's regional settings say.
  // A whole quantity is printed as it is ("3") unless decimals are forced.
  std::string FormatQuantidade(double dValor, bool dForcarDecimais = true) const;
  std::string FormatValorUnitario(double dValor) const;

  // What an item line shows.
  std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
  std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
  std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
  std::string ManterQuantidades(double dQCom, double dQTrib) const;
  std::string ManterValoresUnitarios(double dVCom, double dVTrib) const;

  // One line naming the documents the note refers to, grouped by kind
  // ("NFe Ref.:(key), (key)"), ended by `sQuebraLinha`; empty when not
  // asked for or when the note refers to none.
  std::string ManterDocreferenciados(const TNFe& aNFE, bool bImprimirDadosDocReferenciados,
                                     const std::string& sQuebraLinha) const;

 protected:
  TKVTDFe* kvtNFe_ = nullptr;
  std::string arquivoPDF_;

 private:
  std::filesystem::path pastaBase_;
  TnfeTipoImpressao tipoDANFE_ = tiSemGeracao;
  std::string pathPDF_;
  TCasasDecimais casasDecimais_;
};

// A number written by a mask of digits ("0", "#"), a decimal point "."
// and a thousands mark ",", with "," as decimal and "." as thousands
// separator.
std::string FormatarPorMascara(double valor, std::string_view mascara);

// A CNPJ (14 digits) as 99.999.999/9999-99, anything else as a CPF,
// 999.999.999-99.
std::string FormatarCNPJouCPF(std::string_view documento);

}  // namespace kvt::nfe
