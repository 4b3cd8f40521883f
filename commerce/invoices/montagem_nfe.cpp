#include "commerce/invoices/montagem_nfe.h"

#include <array>
#include <charconv>
#include <span>
#include <vector>

#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/valor_bruto_linha.h"
#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/currency.h"
#include "core/money/divisao.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/impostos.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/validators/validators.h"

namespace kvt::commerce {
namespace {

using core::Currency;

// A DOUBLE PRECISION column as the model holds it: ×10000, halves to even.
Currency Convertido(double valor) { return Currency::FromDoubleHalfEven(valor); }
// The same, first rounded to `casas` decimals the same way.
Currency Arredondado(double valor, int casas) { return Convertido(core::ArredondarMeioPar(valor, casas)); }

class Leitura {
 public:
  Leitura(const core::TKVTClientDataSet& dados, int numero) : dados_(dados), numero_(numero) {}

  std::string Texto(std::string_view campo) const { return dados_.GetStr(campo); }
  int Inteiro(std::string_view campo) const { return dados_.GetInt(campo); }
  double Real(std::string_view campo) const { return dados_.GetExt(campo); }
  bool Nulo(std::string_view campo) const { return dados_.IsNull(dados_.FieldIndex(campo)); }

  // An ordinal column read as its enumeration; one outside it is refused.
  template <typename E>
  E Ordinal(std::string_view campo) const {
    const int valor = Inteiro(campo);
    if (valor < 0 || valor >= core::EnumCount<E>()) {
      throw core::TExcecoesWebService("O valor %d do campo %s da nota fiscal nº %d não é válido.", valor,
                                      std::string(campo), numero_);
    }
    return static_cast<E>(valor);
  }

  // A postal or municipality code: its digits as a number. Empty, without
  // digits or too long for one, it is refused by name.
  int Codigo(std::string_view campo, const char* nome) const {
    const std::string texto = Texto(campo);
    const std::string digitos = core::SomenteNumeros(texto, false);
    int valor = 0;
    const char* fim = digitos.data() + digitos.size();
    const auto [parou, erro] = std::from_chars(digitos.data(), fim, valor);
    if (digitos.empty() || erro != std::errc() || parou != fim) {
      throw core::TExcecoesWebService("O %s da nota fiscal nº %d não é um número válido: \"%s\".", nome, numero_,
                                      texto);
    }
    return valor;
  }

 private:
  const core::TKVTClientDataSet& dados_;
  int numero_;
};

// The street with the word of its kind in front; a kind outside the list
// writes the street alone.
std::string Logradouro(const Leitura& nota, std::string_view campoTipo, std::string_view campoLogradouro) {
  const int tipo = nota.Inteiro(campoTipo);
  const std::string rua = nota.Texto(campoLogradouro);
  if (tipo < 0 || tipo >= core::EnumCount<core::TTipoLogradouro>()) return rua;
  return std::string(core::DescricoesTipoLogradouro[static_cast<std::size_t>(tipo)]) + " " + rua;
}

nfe::TnfeBandeiraCartao Bandeira(int bandeira) {
  static constexpr std::array<nfe::TnfeBandeiraCartao, 9> kBandeiras = {
      nfe::bcVisa,      nfe::bcMasterCard, nfe::bcAmericanExpress,
      nfe::bcSorocred,  nfe::bcDinersClub, nfe::bcElo,
      nfe::bcHipercard, nfe::bcAura,       nfe::bcCabal};
  if (bandeira < 1 || bandeira > static_cast<int>(kBandeiras.size())) return nfe::bcOutros;
  return kBandeiras[static_cast<std::size_t>(bandeira - 1)];
}

// The codes read as numbers, all checked before anything else is read.
struct Codigos {
  int cMunFG;
  int cepEmit;
  int cMunEmit;
  int cepDest;
  int cMunDest;
};

constexpr int kBrasil = 1058;
constexpr int kMunicipioExterior = 9999999;

// A recipient whose country is set and is not Brazil: the NF-e names its
// place as abroad, whatever its city and state rows say.
bool DestinatarioNoExterior(const Leitura& nota) {
  if (nota.Nulo("TDEST_CODIGO_PAIS")) return false;
  const int pais = nota.Inteiro("TDEST_CODIGO_PAIS");
  return pais != 0 && pais != kBrasil;
}

Codigos LerCodigos(const Leitura& nota) {
  Codigos c{.cMunFG = nota.Codigo("TCODIGO_MUNICIPIO", "código do município da operação"),
            .cepEmit = nota.Codigo("TEMIT_CEP", "CEP do emitente"),
            .cMunEmit = nota.Codigo("TEMIT_CODIGO_MUNICIPIO", "código do município do emitente"),
            .cepDest = 0,
            .cMunDest = kMunicipioExterior};
  // Abroad there is no CEP nor IBGE code to read.
  if (!DestinatarioNoExterior(nota)) {
    c.cepDest = nota.Codigo("TDEST_CEP", "CEP do destinatário");
    c.cMunDest = nota.Codigo("TDEST_CODIGO_MUNICIPIO", "código do município do destinatário");
  }
  return c;
}

// The address of one side (EMIT or DEST): the same columns under its prefix.
void MontarEndereco(const Leitura& nota, const std::string& lado, int cep, int cMun, nfe::TenderEmit& e) {
  const std::string t = "T" + lado + "_";
  e.fone = nota.Texto(t + "TELEFONE");
  e.CEP = cep;
  e.xLgr = Logradouro(nota, "N" + lado + "_TIPO_LOGRADOURO", t + "LOGRADOURO");
  e.nro = nota.Texto(t + "NUMERO");
  e.xCpl = nota.Texto(t + "COMPLEMENTO");
  e.xBairro = nota.Texto(t + "BAIRRO");
  e.cMun = cMun;
  e.xMun = nota.Texto(t + "CIDADE");
  e.UF = nota.Texto(t + "UF");
  // A country never filled in keeps the model's Brazil.
  if (!nota.Nulo(t + "CODIGO_PAIS")) e.cPais = nota.Inteiro(t + "CODIGO_PAIS");
  if (!nota.Texto(t + "PAIS").empty()) e.xPais = nota.Texto(t + "PAIS");
}

void MontarEmitente(const Leitura& nota, const Codigos& codigos, nfe::TEmit& emit) {
  emit.CNPJCPF = nota.Texto("TEMIT_CNPJ");
  emit.IE = nota.Texto("TEMIT_IE");
  emit.xNome = nota.Texto("TEMIT_NOME");
  emit.xFant = nota.Texto("TEMIT_FANTASIA");
  MontarEndereco(nota, "EMIT", codigos.cepEmit, codigos.cMunEmit, emit.EnderEmit);
  emit.IEST = nota.Texto("TEMIT_IEST");
  emit.IM = nota.Texto("TEMIT_IM");
  emit.CNAE = nota.Texto("TEMIT_CNAE");
  emit.CRT = nota.Ordinal<nfe::TnfeCRT>("NEMIT_REGIME");
}

void MontarDestinatario(const Leitura& nota, const Codigos& codigos, nfe::TDest& dest) {
  dest.CNPJCPF = nota.Texto("TDEST_CPF_CNPJ");
  const std::string ie = core::Trim(nota.Texto("TDEST_IE"));
  dest.IE = core::SomenteNumeros(ie, false);
  if (core::UpperAscii(ie) == "ISENTO") {
    dest.indIEDest = nfe::inIsento;
  } else {
    dest.indIEDest = ie.empty() ? nfe::inNaoContribuinte : nfe::inContribuinte;
  }
  dest.ISUF = nota.Texto("TDEST_INSCRICAO_SUFRAMA");
  dest.xNome = nota.Texto("TDEST_NOME");
  dest.Email = nota.Texto("TDEST_EMAIL");
  MontarEndereco(nota, "DEST", codigos.cepDest, codigos.cMunDest, dest.EnderDest);
  if (DestinatarioNoExterior(nota)) {
    // The NF-e's place abroad: municipality 9999999 "EXTERIOR", state "EX";
    // the foreign document, when there is one, instead of a CNPJ or CPF.
    dest.EnderDest.cMun = kMunicipioExterior;
    dest.EnderDest.xMun = "EXTERIOR";
    dest.EnderDest.UF = "EX";
    dest.idEstrangeiro = core::Trim(dest.CNPJCPF);
    dest.CNPJCPF.clear();
    dest.indIEDest = nfe::inNaoContribuinte;
  }
}

// The barcode when it is a valid GTIN, else the layout's "no GTIN".
std::string GTIN(const std::string& codigo) {
  const std::string limpo = core::Trim(codigo);
  return nfe::ValidarGTIN(limpo) ? limpo : std::string("SEM GTIN");
}

nfe::TDetCollectionItem MontarItem(const Leitura& item, nfe::TnfeCRT crt) {
  nfe::TDetCollectionItem det;
  nfe::TProd& p = det.Prod;
  p.nItem = item.Inteiro("NITEM");
  p.cProd = item.Texto("TCODIGO_PRODUTO");
  p.xProd = item.Texto("TDESCRICAO");
  p.cEAN = GTIN(item.Texto("TCODIGO_BARRAS"));
  p.cEANTrib = GTIN(item.Texto("TCODIGO_BARRAS_TRIB"));
  p.NCM = item.Texto("TNCM");
  p.EXTIPI = item.Texto("TEX_TIPI");
  // The register keeps "5.102"; the document wants the four digits.
  p.CFOP = core::SomenteNumeros(item.Texto("TCFOP"), false);
  p.uCom = item.Texto("TUNIDADE_MEDIDA");
  p.uTrib = p.uCom;
  p.qCom = Arredondado(item.Real("NQUANTIDADE"), 4);
  // The unit price as stored; the line's value in cents, as the order and
  // its receivables count it, so that vNF is what the client pays.
  p.vUnCom = core::ArredondarMeioPar(item.Real("NVALOR_UNITARIO"), 4);
  p.vProd = Convertido(ValorBrutoLinha(item.Real("NVALOR_UNITARIO"), item.Real("NQUANTIDADE")));
  p.qTrib = Arredondado(item.Real("NQUANTIDADE"), 2);
  p.vUnTrib = p.vUnCom;
  p.vOutro = Arredondado(item.Real("NVALOR_OUTROS"), 2);
  p.vFrete = Arredondado(item.Real("NVALOR_FRETE"), 2);
  p.vSeg = Arredondado(item.Real("NVALOR_SEGURO"), 2);
  p.vDesc = Arredondado(item.Real("NVALOR_DESCONTO"), 2);
  det.infAdProd = item.Texto("MINFO_ADICIONAIS");
  det.Imposto.vTotTrib = Convertido(item.Real("NVALOR_TOTAL_TRIB"));

  nfe::TICMS& icms = det.Imposto.ICMS;
  if (crt == nfe::crtRegimeNormal) {
    icms.CST = item.Ordinal<nfe::TnfeCSTIcms>("NCST_ICMS");
  } else {
    icms.CSOSN = item.Ordinal<nfe::TnfeCSOSNIcms>("NCSOSN");
  }
  icms.orig = item.Ordinal<nfe::TnfeOrigemMercadoria>("NORIGEM_MERCADORIA");
  icms.modBC = item.Ordinal<nfe::TnfeDeterminacaoBaseIcms>("NDETERMINACAO_BASE_ICMS");
  icms.vBC = Arredondado(item.Real("NBASE_CALCULO_ICMS"), 2);
  icms.pICMS = Arredondado(item.Real("NALIQUOTA_ICMS"), 2);
  icms.vICMS = Arredondado(item.Real("NVALOR_ICMS"), 2);
  icms.modBCST = item.Ordinal<nfe::TnfeDeterminacaoBaseIcmsST>("NDETERMINACAO_BASE_ICMS_ST");
  icms.pMVAST = Convertido(item.Real("NMVA_ST"));
  icms.pRedBCST = Arredondado(item.Real("NPERC_RED_BASE_CALCULO_ST"), 2);
  icms.vBCST = Arredondado(item.Real("NBASE_CALCULO_ST"), 2);
  icms.pICMSST = Convertido(item.Real("NALIQUOTA_ICMS_ST"));
  icms.vICMSST = Arredondado(item.Real("NVALOR_ICMS_ST"), 2);
  icms.pRedBC = Convertido(item.Real("NPERC_RED_BASE_CALCULO_ICMS"));
  return det;
}

// The totals as the sums of the items the document carries, and vNF from
// them, so that the authority's own sums always match.
void SomarTotais(nfe::TNFe& documento) {
  nfe::TICMSTot& t = documento.Total.ICMSTot;
  t = nfe::TICMSTot{};
  for (const nfe::TDetCollectionItem& det : documento.Det) {
    t.vBC += det.Imposto.ICMS.vBC;
    t.vICMS += det.Imposto.ICMS.vICMS;
    t.vBCST += det.Imposto.ICMS.vBCST;
    t.vST += det.Imposto.ICMS.vICMSST;
    t.vProd += det.Prod.vProd;
    t.vFrete += det.Prod.vFrete;
    t.vSeg += det.Prod.vSeg;
    t.vDesc += det.Prod.vDesc;
    t.vOutro += det.Prod.vOutro;
    t.vTotTrib += det.Imposto.vTotTrib;
  }
  // No item carries II, IPI, PIS or COFINS: their totals stay 0.
  t.vNF = t.vProd - t.vDesc + t.vST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI;
}

void MontarPagamentos(core::RequestContext& ctx, int chave, nfe::TNFe& documento) {
  core::Parametros p;
  p.ParamByName("NOTA_FISCAL").SetInteger(chave);
  core::TKVTClientDataSet contas = core::ConsultarClasseMetodo(ctx, "TBD_NotaFiscal.SQLFinanceiroNF", &p);
  std::vector<Currency> valores;
  for (contas.First(); !contas.Eof(); contas.Next()) {
    nfe::TpagCollectionItem& pag = documento.pag.Add();
    pag.vPag = Convertido(contas.GetExt("NVALOR"));
    valores.push_back(pag.vPag);
    switch (contas.GetInt("NMODALIDADE")) {
      case 1: pag.tPag = nfe::fpCheque; break;
      case 2:
        pag.tPag = contas.GetBln("LDEBITO") ? nfe::fpCartaoDebito : nfe::fpCartaoCredito;
        pag.tpIntegra = nfe::tiPagNaoIntegrado;
        pag.CNPJ = core::SomenteNumeros(contas.GetStr("CNPJ_OPERADORA_CARTAO"), false);
        pag.tBand = Bandeira(contas.GetInt("BANDEIRA"));
        pag.cAut = contas.GetStr("TAUTORIZACAO");
        break;
      default: pag.tPag = nfe::fpDinheiro; break;
    }
  }
  Currency lido;
  for (Currency v : valores) lido += v;
  if (lido == Currency()) return;
  // Shares of vNF by what was read, in cents; the last takes what the
  // others left, so that they add up to vNF exactly.
  const std::vector<Currency> partes = core::DividirPorPesos(documento.Total.ICMSTot.vNF, valores);
  for (std::size_t i = 0; i < partes.size(); ++i) documento.pag.Items[i].vPag = partes[i];
}

// Where the operation goes: abroad, to another state than the emitter's,
// or within it.
nfe::TnfeDestinoOperacao DestinoOperacao(const nfe::TNFe& documento, bool exterior) {
  if (exterior) return nfe::doExterior;
  const std::string emitente = core::UpperAscii(core::Trim(documento.Emit.EnderEmit.UF));
  const std::string destinatario = core::UpperAscii(core::Trim(documento.Dest.EnderDest.UF));
  return emitente == destinatario ? nfe::doInterna : nfe::doInterestadual;
}

// The first digit a CFOP of that destination carries: 5, 6, 7 going out,
// 1, 2, 3 coming in.
int PrimeiroDigitoCFOP(nfe::TnfeDestinoOperacao destino, nfe::TnfeTipoNFe tipo) {
  const int base = tipo == nfe::tnEntrada ? 1 : 5;
  switch (destino) {
    case nfe::doInterestadual: return base + 1;
    case nfe::doExterior: return base + 2;
    default: return base;
  }
}

// A CFOP says where the operation goes; one that says otherwise is refused
// here, before the document is signed, naming what to change (the
// authority would refuse the note with a reason that names neither).
void ExigirCFOPDoDestino(const nfe::TNFe& documento) {
  const nfe::TnfeDestinoOperacao destino = documento.Ide.idDest.Valor();
  const int digito = PrimeiroDigitoCFOP(destino, documento.Ide.tpNF.Valor());
  for (const nfe::TDetCollectionItem& det : documento.Det) {
    const std::string& cfop = det.Prod.CFOP;
    if (cfop.empty() || cfop.front() - '0' == digito) continue;
    const char* operacao = destino == nfe::doInterna         ? "interna"
                           : destino == nfe::doInterestadual ? "interestadual"
                                                             : "com o exterior";
    const std::string ondeDestinatario =
        destino == nfe::doExterior ? std::string("no exterior") : "em " + core::Trim(documento.Dest.EnderDest.UF);
    throw core::TExcecoesWebService(
        "O CFOP %s do item %d não serve para uma operação %s (emitente em %s, destinatário %s): o CFOP deve começar "
        "com %d.",
        cfop, det.Prod.nItem, operacao, core::Trim(documento.Emit.EnderEmit.UF), ondeDestinatario, digito);
  }
}

}  // namespace

NFeMontada MontarNFe(core::RequestContext& ctx, TBD_NotaFiscal& nota, nfe::TNFe& documento, core::DateTime agora,
                     bool baseTeste) {
  const core::TKVTClientDataSet& linha = nota.CDS();
  const int numero = linha.GetInt("NNUMERO");
  const Leitura n(linha, numero);
  const Codigos codigos = LerCodigos(n);
  const int chave = linha.GetInt("CHAVE");

  NFeMontada montada;
  montada.emissao = agora;
  montada.ufWebServices = core::Trim(n.Texto("TUF"));
  montada.formaEmissao = n.Ordinal<nfe::TnfeTipoEmissao>("NTIPO_EMISSAO");

  nfe::TIde& ide = documento.Ide;
  ide.cNF = 0;  // drawn by the writer
  ide.natOp = n.Texto("TNATUREZA_OPERACAO");
  ide.indPag = n.Ordinal<nfe::TnfeIndicadorPagamento>("NINDICADOR_PAGAMENTO");
  ide.indFinal = core::Trim(n.Texto("NDEST_TIPO_PESSOA")) == "1" ? nfe::cfNao : nfe::cfConsumidorFinal;
  ide.modelo = n.Inteiro("NMODELO");
  ide.serie = n.Inteiro("NSERIE");
  ide.nNF = numero;
  ide.dEmi = agora;
  ide.dSaiEnt = agora;
  ide.hSaiEnt = agora;
  ide.tpNF = n.Nulo("NTIPO_NOTA_FISCAL") ? nfe::tnSaida : n.Ordinal<nfe::TnfeTipoNFe>("NTIPO_NOTA_FISCAL");
  ide.tpEmis = montada.formaEmissao;
  ide.tpAmb = AmbienteNFe(baseTeste);
  ide.verProc = n.Texto("TVERSAO_SISTEMA");
  ide.cUF = nfe::UFToCodigoUF(montada.ufWebServices);
  ide.cMunFG = codigos.cMunFG;
  ide.finNFe = n.Ordinal<nfe::TnfeFinalidadeNFe>("NFINALIDADE");

  MontarEmitente(n, codigos, documento.Emit);
  MontarDestinatario(n, codigos, documento.Dest);
  ide.idDest = DestinoOperacao(documento, DestinatarioNoExterior(n));

  core::Parametros p;
  p.ParamByName("NOTA_FISCAL").SetInteger(chave);
  core::TKVTClientDataSet itens = core::ConsultarClasseMetodo(ctx, "TBD_ItensNotaFiscal.SQLItensNotaFiscal", &p);
  for (itens.First(); !itens.Eof(); itens.Next()) {
    documento.Det.push_back(MontarItem(Leitura(itens, numero), documento.Emit.CRT));
  }
  SomarTotais(documento);
  ExigirCFOPDoDestino(documento);

  if (ide.finNFe != nfe::fnNormal) {
    documento.Ide.NFref.emplace_back().refNFe = core::Trim(n.Texto("TNFE_REFERENCIADA"));
  } else {
    MontarPagamentos(ctx, chave, documento);
  }
  // The layout needs one payment line: a document that pays nothing says so.
  if (documento.pag.Items.empty()) documento.pag.Add().tPag = nfe::fpSemPagamento;
  documento.pag.vTroco = Currency();

  const Currency vNF = documento.Total.ICMSTot.vNF;
  documento.Cobr.Fat.nFat = "Numero da Fatura";
  documento.Cobr.Fat.vOrig = vNF;
  documento.Cobr.Fat.vDesc = Currency();
  documento.Cobr.Fat.vLiq = vNF;
  documento.InfAdic.infCpl = n.Texto("MINFO_COMPLEMENTARES");
  documento.InfAdic.infAdFisco = n.Texto("MINFO_ADICIONAIS_FISCO");
  documento.compra.xPed.clear();
  return montada;
}

}  // namespace kvt::commerce
