// The note's INI text: the frame, identification, parties and places.
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/codes/conversao.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/writer/ini/escrita_ini.h"
#include "nfe/writer/ini/nfe_ini.h"

namespace kvt::nfe {
namespace ini {

namespace {

// Fills two sections in turn. A key goes into the section named by the last Secao call, so ID and
// Versao have to be written before Identificacao is opened. Coded fields pass through their ToStr
// functions, and plain numbers through Inteiro.
void GerarIdentificacao(EscritaIni& e, const TNFe& nfe) {
  const TIde& ide = nfe.Ide;
  e.Secao("infNFe");
  e.Texto("ID", nfe.infNFe.ID);
  e.Real("Versao", nfe.infNFe.Versao());
  e.Secao("Identificacao");
  e.Inteiro("cUF", ide.cUF);
  e.Inteiro("Codigo", ide.cNF);
  e.Texto("natOp", ide.natOp);
  e.Texto("indPag", IndicadorPagamentoToStr(ide.indPag));
  e.Inteiro("Modelo", ide.modelo);
  e.Inteiro("Serie", ide.serie);
  e.Inteiro("nNF", ide.nNF);
  e.DataHora("dEmi", ide.dEmi);
  // The three Fuso keys are left out when their text is empty, while the dates they belong to are
  // written in any case.
  e.TextoSeHouver("dEmiFuso", ide.dEmiFuso);
  e.DataHora("dSaiEnt", ide.dSaiEnt);
  e.TextoSeHouver("dSaiEntFuso", ide.dSaiEntFuso);
  // A serial of zero counts as no time given, and the key is then missing rather than written as a
  // zero time.
  if (ide.hSaiEnt.Serial() != 0) e.Texto("hSaiEnt", TextoHora(ide.hSaiEnt));
  e.Texto("tpNF", TipoNFeToStr(ide.tpNF));
  e.Texto("idDest", DestinoOperacaoToStr(ide.idDest));
  e.Inteiro("cMunFG", ide.cMunFG);
  e.Texto("tpAmb", TipoAmbienteToStr(ide.tpAmb));
  e.Texto("tpImp", TipoImpressaoToStr(ide.tpImp));
  e.Texto("tpemis", TipoEmissaoToStr(ide.tpEmis));
  e.Texto("finNFe", FinalidadeNFeToStr(ide.finNFe));
  e.Texto("indFinal", ConsumidorFinalToStr(ide.indFinal));
  e.Texto("indPres", PresencaCompradorToStr(ide.indPres));
  e.Texto("procEmi", ProcessoEmissaoToStr(ide.procEmi));
  e.Texto("verProc", ide.verProc);
  e.DataHora("dhCont", ide.dhCont);
  e.TextoSeHouver("dhContFuso", ide.dhContFuso);
  e.Texto("xJust", ide.xJust);
}

// Blanks alone count as empty here, which is stricter than the plain empty() tests that decide on
// the Avulsa, Retirada and Entrega sections.
bool Preenchido(std::string_view texto) { return !core::TrimView(texto).empty(); }

// Writes one kind of reference per entry: the first one filled, in the order of the tests. An
// entry holding both refNFe and refCTe comes out as Tipo NFe, with the refCTe left aside. With
// none filled no key is written, and as Secao only stores a name, no section is written either.
void GerarReferencia(EscritaIni& e, const TNFrefCollectionItem& ref, int n) {
  e.Secao(Numerada("NFRef", n));
  if (Preenchido(ref.refNFe)) {
    e.Texto("Tipo", "NFe");
    e.Texto("refNFe", ref.refNFe);
  } else if (Preenchido(ref.RefNF.CNPJ)) {
    e.Texto("Tipo", "NF");
    e.Inteiro("cUF", ref.RefNF.cUF);
    e.Texto("AAMM", ref.RefNF.AAMM);
    e.Texto("CNPJ", ref.RefNF.CNPJ);
    e.Inteiro("Modelo", ref.RefNF.modelo);
    e.Inteiro("Serie", ref.RefNF.serie);
    e.Inteiro("nNF", ref.RefNF.nNF);
  } else if (Preenchido(ref.RefNFP.CNPJCPF)) {
    e.Texto("Tipo", "NFP");
    e.Inteiro("cUF", ref.RefNFP.cUF);
    e.Texto("AAMM", ref.RefNFP.AAMM);
    // The field is CNPJCPF but the key is CNPJ, the same as in the NF branch; Tipo tells the two
    // apart.
    e.Texto("CNPJ", ref.RefNFP.CNPJCPF);
    e.Texto("IE", ref.RefNFP.IE);
    // The model is a text in this group, whereas the NF branch writes its model as a number.
    e.Texto("Modelo", ref.RefNFP.modelo);
    e.Inteiro("Serie", ref.RefNFP.serie);
    e.Inteiro("nNF", ref.RefNFP.nNF);
  } else if (Preenchido(ref.refCTe)) {
    e.Texto("Tipo", "CTe");
    e.Texto("refCTe", ref.refCTe);
  } else if (Preenchido(ref.RefECF.nCOO)) {
    e.Texto("Tipo", "ECF");
    e.Texto("modelo", ECFModRefToStr(ref.RefECF.modelo));
    e.Texto("mod", ECFModRefToStr(ref.RefECF.modelo));  // the key the reading looks for
    e.Texto("nECF", ref.RefECF.nECF);
    e.Texto("nCOO", ref.RefECF.nCOO);
  }
}

// Opens no section of its own: the keys join whichever section the caller has current, Emitente or
// Destinatario. A key added here therefore appears in both and must not clash with the party's own
// keys.
void GerarEndereco(EscritaIni& e, const TenderEmit& endereco) {
  e.Texto("xLgr", endereco.xLgr);
  e.Texto("nro", endereco.nro);
  e.Texto("xCpl", endereco.xCpl);
  e.Texto("xBairro", endereco.xBairro);
  e.Inteiro("cMun", endereco.cMun);
  e.Texto("xMun", endereco.xMun);
  e.Texto("UF", endereco.UF);
  e.Inteiro("CEP", endereco.CEP);
  e.Inteiro("cPais", endereco.cPais);
  e.Texto("xPais", endereco.xPais);
  e.Texto("Fone", endereco.fone);
}

void GerarEmitente(EscritaIni& e, const TEmit& emit) {
  e.Secao("Emitente");
  e.Texto("CNPJCPF", emit.CNPJCPF);
  e.Texto("xNome", emit.xNome);
  e.Texto("xFant", emit.xFant);
  e.Texto("IE", emit.IE);
  e.Texto("IEST", emit.IEST);
  e.Texto("IM", emit.IM);
  e.Texto("CNAE", emit.CNAE);
  e.Texto("CRT", CRTToStr(emit.CRT));
  // Has to stay ahead of any further Secao call, or the address would land in another section.
  GerarEndereco(e, emit.EnderEmit);
}

// The CNPJ alone decides: without it the whole group is skipped, even if other fields hold
// something.
void GerarAvulsa(EscritaIni& e, const TAvulsa& avulsa) {
  if (avulsa.CNPJ.empty()) return;
  e.Secao("Avulsa");
  e.Texto("CNPJ", avulsa.CNPJ);
  e.Texto("xOrgao", avulsa.xOrgao);
  e.Texto("matr", avulsa.matr);
  e.Texto("xAgente", avulsa.xAgente);
  e.Texto("fone", avulsa.fone);
  e.Texto("UF", avulsa.UF);
  e.Texto("nDAR", avulsa.nDAR);
  e.Data("dEmi", avulsa.dEmi);
  e.Moeda("vDAR", avulsa.vDAR);
  e.Texto("repEmi", avulsa.repEmi);
  e.Data("dPag", avulsa.dPag);
}

// Written for every note, even with empty fields. Only idEstrangeiro is dropped when empty;
// CNPJCPF stays as an empty key.
void GerarDestinatario(EscritaIni& e, const TDest& dest) {
  e.Secao("Destinatario");
  e.TextoSeHouver("idEstrangeiro", dest.idEstrangeiro);
  e.Texto("CNPJCPF", dest.CNPJCPF);
  e.Texto("xNome", dest.xNome);
  e.Texto("indIEDest", indIEDestToStr(dest.indIEDest));
  e.Texto("IE", dest.IE);
  e.Texto("ISUF", dest.ISUF);
  e.Texto("IM", dest.IM);
  e.Texto("Email", dest.Email);
  GerarEndereco(e, dest.EnderDest);
}

// Serves both Retirada and Entrega, which differ only in the section name. A place without CNPJCPF
// is skipped, whatever address it holds.
void GerarLocal(EscritaIni& e, std::string nome, const TRetirada& local) {
  if (local.CNPJCPF.empty()) return;
  e.Secao(std::move(nome));
  e.Texto("CNPJCPF", local.CNPJCPF);
  e.Texto("xLgr", local.xLgr);
  e.Texto("nro", local.nro);
  e.Texto("xCpl", local.xCpl);
  e.Texto("xBairro", local.xBairro);
  e.Inteiro("cMun", local.cMun);
  e.Texto("xMun", local.xMun);
  e.Texto("UF", local.UF);
}

}  // namespace

// Each helper opens its own sections, so none depends on the section the previous one left
// current. List entries are counted from 0 in memory and from 1 in the section names: NFref[0] is
// written with number 1.
void GerarCabecalho(EscritaIni& e, const TNFe& nfe) {
  GerarIdentificacao(e, nfe);
  for (std::size_t i = 0; i < nfe.Ide.NFref.size(); ++i) GerarReferencia(e, nfe.Ide.NFref[i], static_cast<int>(i) + 1);
  GerarEmitente(e, nfe.Emit);
  GerarAvulsa(e, nfe.Avulsa);
  GerarDestinatario(e, nfe.Dest);
  GerarLocal(e, "Retirada", nfe.Retirada);
  GerarLocal(e, "Entrega", nfe.Entrega);
  for (std::size_t i = 0; i < nfe.autXML.size(); ++i) {
    e.Secao(Numerada("autXML", static_cast<int>(i) + 1));
    e.Texto("CNPJCPF", nfe.autXML[i].CNPJCPF);
  }
}

}  // namespace ini

// Refuses a note whose access key does not validate before anything is built, so the caller gets
// either the whole text or an exception.
std::string GerarNFeIni(const TNFe& nfe) {
  if (!ValidarChaveAcesso(nfe.infNFe.ID)) throw EKVTNFeException("NFe Inconsistente para gerar INI. Chave Inválida.");
  // Has to be declared before the writer and outlive it, because EscritaIni keeps a reference to
  // it and not a copy.
  TIniMemoria memoria;
  ini::EscritaIni e(memoria);
  ini::GerarCabecalho(e, nfe);
  for (std::size_t i = 0; i < nfe.Det.size(); ++i) {
    // The number is the item's place in Det, not its nItem: an item at index 0 with nItem 7 still
    // gets sections numbered 1. Product and tax sections share this number, which is what ties
    // them together in the text.
    const int n = static_cast<int>(i) + 1;
    ini::GerarItem(e, nfe.Det[i], n);
    ini::GerarImpostos(e, nfe.Det[i], n);
  }
  ini::GerarRodape(e, nfe);
  return memoria.Texto();
}

}  // namespace kvt::nfe
