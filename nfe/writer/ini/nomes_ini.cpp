/*
 * Builds the numbered section names of a note's INI text and refuses a text that holds a name
 * outside two fixed lists, one of sections and one of keys. The check strips the number off each
 * section name to get its kind, looks that up, then looks up the section's keys. Both lists ignore
 * case, and a key is accepted in any section, not only where it belongs. A section or key added to
 * the readers has to be added to these lists too, or the check refuses the texts that use it.
 */
#include "nfe/writer/ini/nomes_ini.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/text/ascii.h"
#include "nfe/model/ini/erro_texto_nfe.h"

namespace kvt::nfe::ini {
namespace {

using Nomes = std::unordered_set<std::string_view, core::AsciiCaseInsensitiveHash, core::AsciiCaseInsensitiveEqual>;

// Every section the reading or the writing names, without its numbers.
const Nomes& SecoesConhecidas() {
  // clang-format off
  static const Nomes nomes = {
      "adi", "Arma", "autXML", "Avulsa", "cana", "CIDE", "COFINS", "COFINSST", "comb", "Combustivel", "Compra",
      "DadosAdicionais", "deduc", "dest", "Destinatario", "det", "detExport", "DI", "dup", "Duplicata", "emit",
      "Emitente", "encerrante", "Entrega", "Exporta", "fat", "Fatura", "forDia", "ICMS", "ICMSComb", "ICMSCons",
      "ICMSInter", "ICMSUFDEST", "ide", "Identificacao", "II", "impostoDevol", "InfAdic", "infNFe", "infNFeSupl",
      "IPI", "ISSQN", "ISSQNtot", "Lacre", "lacres", "LADI", "med", "Medicamento", "NFRef", "NVE", "obsCont",
      "ObsFisco", "pag", "PIS", "PISST", "procNFe", "procRef", "Produto", "Rastro", "Reboque", "Retirada",
      "retTrib", "Total", "transp", "Transportador", "veicProd", "Veiculo", "vol", "Volume",
  };
  // clang-format on
  return nomes;
}

// Every key the reading or the writing names, in any section (the writing
// adds some for people: the access key, the item's number).
const Nomes& ChavesConhecidas() {
  // clang-format off
  static const Nomes nomes = {
      "AAMM", "Aliquota", "AliquotaPerc", "AliquotaST", "AliquotaValor", "anoFab", "anoMod", "Bairro", "balsa",
      "BaseICMS", "BaseICMSSubstituicao", "cAgreg", "Campo", "cAut", "cBenef", "cCor", "cCorDENATRAN", "cEAN",
      "cEANTrib", "cEnq", "CEP", "CEST", "cExportador", "cFabricante", "CFOP", "Chassi", "chNFe", "Cidade",
      "CidadeCod", "Cilin", "ClasseEnquadramento", "clEnq", "cListServ", "CM3", "CMKG", "cMod", "CMT", "cMun",
      "cMunFG", "CNAE", "cNF", "CNPJ", "CNPJCPF", "CNPJFab", "CNPJProd", "CNPJProdutor", "CODIF", "Codigo",
      "CodigoEnquadramento", "CodigoExportador", "CodigoFabricante", "CodigoSeloIPI", "CodigoServico",
      "Complemento", "condVeic", "cPais", "CPF", "cProd", "cProdANP", "cProdANVISA", "cRegTrib", "CRT", "cSelo",
      "cServico", "cSitTrib", "CSOSN", "CST", "cStat", "cUF", "DataDesembaraco", "DataRegistroDI",
      "DataVencimento", "dCompet", "dDesemb", "dDi", "dEmi", "dEmiFuso", "descANP", "DescontoADI", "descr",
      "Descricao", "dFab", "dhCont", "dhContFuso", "dhEmi", "dhRecbto", "dhRecbtoFuso", "dhSaiEnt", "dia",
      "digVal", "dist", "dPag", "dSaiEnt", "dSaiEntFuso", "dVal", "dVenc", "EAN", "Email", "Emissao", "Endereco",
      "esp", "Especie", "espVeic", "EXTIPI", "Fantasia", "Finalidade", "finNFe", "Fisco", "Fone", "FormaPag",
      "FretePorConta", "hSaiEnt", "ID", "idDest", "idEstrangeiro", "IE", "IEST", "IM", "indEscala", "indFinal",
      "indIEDest", "indIncentivo", "indISS", "indPag", "indPres", "indProc", "IndTot", "infAdFisco", "infAdProd",
      "infCpl", "ISUF", "LocalDesembaraco", "Logradouro", "lota", "Marca", "matr", "mod", "Modalidade",
      "ModalidadeST", "modBC", "modBCST", "ModECF", "Modelo", "modFrete", "motDesICMS", "MunicipioFatoGerador",
      "nAdicao", "natOp", "NaturezaOperacao", "nBico", "nBomba", "nCano", "NCM", "nCOO", "nDAR", "nDi", "nDraw",
      "nDup", "nECF", "nFat", "nFCI", "nItem", "nItemPed", "nLacre", "nLote", "nMotor", "nNF", "NomeRazao",
      "nProc", "nProcesso", "nProt", "nRE", "nRECOPI", "nro", "nSeqAdi", "nSerie", "nTanque", "Numeracao",
      "Numero", "NumeroAdicao", "NumeroDI", "NVE", "nVol", "orig", "Origem", "Pais", "PaisCod", "pBCOp",
      "pCOFINS", "pCredSN", "pDevol", "pDif", "PercentualFCP", "PercentualFCPST", "PercentualFCPSTRet",
      "PercentualMargemST", "PercentualReducao", "PercentualReducaoST", "pesoB", "PesoBruto", "pesoL",
      "PesoLiquido", "pFCP", "pFCPST", "pFCPSTRet", "pFCPUFDest", "pGLP", "pGNi", "pGNn", "pICMS", "pICMSEfet",
      "pICMSInter", "pICMSInterPart", "pICMSRet", "pICMSST", "pICMSUFDest", "pIPI", "Placa", "pMixGN", "pMVAST",
      "pot", "pPIS", "pRedBC", "pRedBCEfet", "pRedBCST", "procEmi", "pST", "qBCProd", "qCom", "qExport", "qLote",
      "qrCode", "qSelo", "qtde", "qTemp", "qTotAnt", "qTotGer", "qTotMes", "qTrib", "Quantidade",
      "QuantidadeSelos", "qUnid", "qVol", "Razao", "ref", "refCTe", "refNFe", "repEmi", "RNTC", "safra", "Saida",
      "Serie", "tBand", "Texto", "Tipo", "tPag", "tpAmb", "tpArma", "tpComb", "tpEmis", "tpImp", "tpIntegra",
      "tpIntermedio", "tpNF", "tpOP", "tpPint", "tpRest", "tpVeic", "tpViaTransp", "uCom", "UF", "UFCons",
      "UFDesemb", "UFDesembaraco", "UFembarq", "UFPlaca", "UFSaidaPais", "UFST", "UFTerceiro", "Unidade",
      "urlChave", "uTrib", "vAFRMM", "vagao", "vAliq", "vAliqProd", "Valor", "ValorAliquota", "ValorBase",
      "ValorBaseFCP", "ValorBaseFCPST", "ValorBaseFCPSTRes", "ValorBaseISS", "ValorBaseST", "ValorCOFINS",
      "ValorCOFINSST", "ValorCONFINSISS", "ValorDeducao", "ValorDesconto", "ValorDescontoIncondicional",
      "ValorDespAduaneiras", "ValorFCP", "ValorFCPST", "ValorFCPSTRet", "ValorFrete", "ValorICMS",
      "ValorICMSSubstituicao", "ValorII", "ValorIOF", "ValorIPI", "ValorIPIDevol", "ValorISSQN", "ValorISSRetido",
      "ValorLiquido", "ValorNota", "ValorOriginal", "ValorOutrasDespesas", "ValorOutro", "ValorPIS",
      "ValorPISISS", "ValorPISST", "ValorProduto", "ValorSeguro", "ValorServico", "ValorServicos", "ValorST",
      "ValorTotal", "ValorUnidade", "ValorUnitario", "vBC", "vBCEfet", "vBCFCP", "vBCFCPST", "vBCFCPSTRet",
      "vBCFCPUFDest", "vBCICMS", "vBCICMSST", "vBCICMSSTCons", "vBCICMSSTDest", "vBCIRRF", "vBCRet", "vBCRetPrev",
      "vBCST", "vBCSTDest", "vBCSTRet", "vBCUFDest", "vCIDE", "vCOFINS", "vCredICMSSN", "vDAR", "vDed",
      "vDeducao", "vDesc", "vDescCond", "vDescDI", "vDescIncond", "vDescontoCondicional", "vDespAdu", "vDup",
      "vEncFin", "vEncIni", "verAplic", "verProc", "Versao", "vFCP", "vFCPST", "vFCPSTRet", "vFCPUFDest", "vFor",
      "vFrete", "vICMS", "vICMSDeson", "vICMSDif", "vICMSEfet", "vICMSOp", "vICMSRet", "vICMSST", "vICMSSTCons",
      "vICMSSTDest", "vICMSSTRet", "vICMSUFDest", "vICMSUFRemet", "vII", "VIN", "vIOF", "vIPI", "vIPIDevol",
      "vIRRF", "vISS", "vISSQN", "vISSRet", "vLiq", "vLiqFor", "vNF", "vOrig", "vOutro", "vPag", "vPart", "vPIS",
      "vPMC", "vProd", "vRetCOFINS", "vRetCSLL", "vRetPIS", "vRetPrev", "vSeg", "vServ", "vST", "vTotDed",
      "vTotTrib", "vTroco", "vUnCom", "vUnid", "vUnTrib", "xAgente", "xBairro", "xCampo", "xCont", "xCor", "xCpl",
      "xDed", "xEnder", "xFant", "xJust", "xLgr", "xLocDesemb", "xLocDespacho", "xLocEmbarq", "xLocExporta",
      "xMotivo", "xMun", "xNEmp", "xNome", "xOrgao", "xPais", "xPed", "xProd", "xTexto",
  };
  // clang-format on
  return nomes;
}

// Gives the kind of a section by dropping all digits at its end: "LADI001002003" becomes "LADI",
// and "Total" stays as it is. How many digits there were is not looked at. A section name that
// itself ends in a digit could therefore never match the list; keys do not pass through here,
// which is why one like "CM3" can be listed.
std::string_view SemNumero(std::string_view nome) {
  while (!nome.empty() && nome.back() >= '0' && nome.back() <= '9') nome.remove_suffix(1);
  return nome;
}

}  // namespace

namespace {

// The number in at least three digits, without a string of its own.
void AcrescentarNumero(std::string& nome, int n) {
  // Room for any int with its sign, so to_chars cannot run out of space and its error code is not
  // looked at.
  char digitos[16];
  const std::size_t tamanho =
      static_cast<std::size_t>(std::to_chars(digitos, digitos + sizeof digitos, n).ptr - digitos);
  // Pads up to three digits and never cuts: 7 gives "007", 42 gives "042", and 1234 goes in whole.
  if (tamanho < 3) nome.append(3 - tamanho, '0');
  nome.append(digitos, tamanho);
}

}  // namespace

// One number, for a list directly under the note: ("pag", 2) gives "pag002". The three spare
// characters reserved are the digits of a number up to 999; a longer one still works, at the cost
// of another allocation.
std::string Numerada(std::string_view nome, int n) {
  std::string numerada;
  numerada.reserve(nome.size() + 3);
  numerada.append(nome);
  AcrescentarNumero(numerada, n);
  return numerada;
}

// The numbers are joined without a separator, so a name is unambiguous only while each has three
// digits: 100 with 1002 and 1001 with 2 would both end in "1001002". The reading caps, 990 items
// and 999 entries, stay within that.
std::string Numerada(std::string_view nome, int n, int m) {
  std::string numerada;
  numerada.reserve(nome.size() + 6);
  numerada.append(nome);
  AcrescentarNumero(numerada, n);
  AcrescentarNumero(numerada, m);
  return numerada;
}

// The outermost number comes first, as in the two-number form: ("LADI", 1, 2, 3) is the third
// entry under the second entry of item 1.
std::string Numerada(std::string_view nome, int n, int m, int k) {
  std::string numerada;
  numerada.reserve(nome.size() + 9);
  numerada.append(nome);
  AcrescentarNumero(numerada, n);
  AcrescentarNumero(numerada, m);
  AcrescentarNumero(numerada, k);
  return numerada;
}

// Goes through the sections in the order ini holds them and throws at the first unknown name, so a
// text with several mistakes reports one at a time. It returns nothing and changes nothing in ini.
// The map below holds views and pointers into ini, which is enough because it lives only as long
// as the call.
void RecusarNomesDesconhecidos(const TIniMemoria& ini) {
  // The sections of one kind (every item's product, each of its taxes)
  // repeat their keys in the same order: a key named exactly as the one at
  // its place in the last section of its kind was already found known.
  std::unordered_map<std::string_view, const TIniMemoria::Secao*, core::AsciiCaseInsensitiveHash,
                     core::AsciiCaseInsensitiveEqual>
      ultimaDoTipo;
  for (const TIniMemoria::Secao& secao : ini.Secoes()) {
    const std::string_view tipo = SemNumero(secao.nome);
    // The section is refused before its keys are looked at, and the key and value stay empty
    // because the error concerns the section alone.
    if (!SecoesConhecidas().contains(tipo)) throw ErroTextoNFe(secao.linha, secao.nome, "", "", "seção desconhecida");
    // A reference to the map's slot, so the assignment after the key loop updates it without a
    // second lookup. The first section of a kind finds a null pointer here and has all its keys
    // looked up.
    const TIniMemoria::Secao*& anterior = ultimaDoTipo[tipo];
    for (std::size_t i = 0; i < secao.chaves.size(); ++i) {
      const TIniMemoria::Chave& chave = secao.chaves[i];
      // Compares by position and exact spelling; anything else just falls through to the full
      // lookup. If one section has CFOP, NCM and the next of its kind has CFOP, CEST, NCM, the
      // first key is skipped, while CEST and the now displaced NCM are looked up. A key that
      // differs only in case is looked up too, and still accepted.
      if (anterior != nullptr && i < anterior->chaves.size() && anterior->chaves[i].nome == chave.nome) continue;
      if (!ChavesConhecidas().contains(chave.nome)) {
        throw ErroTextoNFe(chave.linha, secao.nome, chave.nome, chave.valor, "chave desconhecida");
      }
    }
    // Recorded only once every key has passed. The shortcut above relies on that: a section stored
    // earlier could vouch for a key nobody had checked.
    anterior = &secao;
  }
}

}  // namespace kvt::nfe::ini
