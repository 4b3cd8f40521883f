#include "nfe/model/reader/nfe_r.h"

#include <charconv>

#include "nfe/model/reader/leitura.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/numero_decimal.h"
#include "nfe/model/xml/trecho_xml.h"

namespace kvt::nfe {
namespace {

bool TemDigito(std::string_view texto) { return texto.find_first_of("0123456789") != std::string_view::npos; }

// The layout version: a positive number, "." or "," before the decimals.
double Versao(std::string_view texto) {
  const std::optional<NumeroDecimal> numero = NumeroDecimal::DeTexto(texto);
  double versao = 0;
  if (numero) {
    const std::string simples = numero->TextoSimples();
    std::from_chars(simples.data(), simples.data() + simples.size(), versao);
  }
  if (!(versao > 0)) throw ErroLeituraNFe("Não encontrei o atributo: versao");
  return versao;
}

void LerIdentificacao(leitura::Leitura& l, TInfNFe& infNFe) {
  infNFe.ID = l.Atributo("Id");
  if (!TemDigito(infNFe.ID)) throw ErroLeituraNFe("Não encontrei o atributo: Id");
  infNFe.SetVersao(Versao(l.Atributo("versao")));
}

void LerSuplemento(leitura::Leitura& l, TinfNFeSupl& suplemento) {
  if (!l.Grupo(2, "infNFeSupl")) return;
  suplemento.qrCode = l.Texto("qrCode");
  suplemento.urlChave = l.Texto("urlChave");
}

// A signed note alone may lean on the namespace its wrapper declared; kept
// apart from the wrapper it declares it itself (what is signed, the
// canonical infNFe, carries the namespace in scope either way).
std::string NotaComNamespace(std::string nota) {
  const std::size_t fimTag = nota.find('>');
  if (fimTag != std::string::npos && nota.substr(0, fimTag).find("xmlns") == std::string::npos) {
    const std::size_t fimNome = nota.find_first_of(" \t\r\n/>");
    nota.insert(fimNome, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
  }
  return nota;
}

// The authority's protocol of an authorised note (nfeProc), kept both as
// its values and as the element itself, which is what an authorised
// document is rebuilt from.
void LerProtocolo(leitura::Leitura& l, TProcNFe& protocolo) {
  if (l.Grupo(1, "nfeProc")) protocolo.Versao = l.Atributo("versao");
  if (!l.Grupo(1, "protNFe")) return;
  protocolo.XML_prot = TextoOriginal(l.Leitor().Arquivo(), "protNFe").value_or(std::string());
  leitura::LerCamposProtocolo(l, protocolo);
}

}  // namespace

bool TNFeR::LerXml() {
  TNFe& nfe = *nfe_;
  nfe = TNFe();
  leitura::Leitura l(Leitor, nfe);
  Leitor.SelecionarDocumento();
  if (!l.Grupo(1, "NFe") || !l.Grupo(2, "infNFe")) {
    throw ErroLeituraNFe("O XML não é de uma NF-e: grupos <NFe> e <infNFe> não encontrados");
  }
  LerIdentificacao(l, nfe.infNFe);
  leitura::LerCabecalho(l, nfe);
  leitura::LerItens(l, nfe);
  leitura::LerRodape(l, nfe);
  if (l.Grupo(2, "Signature")) {
    nfe.signature.LerXML(Leitor);
    nfe.procNFe.XML_NFe = NotaComNamespace(TextoOriginal(Leitor.Arquivo(), "NFe").value_or(std::string()));
  }
  LerSuplemento(l, nfe.infNFeSupl);
  LerProtocolo(l, nfe.procNFe);
  return true;
}

}  // namespace kvt::nfe
