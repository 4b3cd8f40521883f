#include "nfe/services/messages/inutilizacao.h"

#include "core/text/textos.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/validators/validators.h"

namespace kvt::nfe {
namespace {

// A number in exactly `largura` digits: zeros in front, or its leftmost
// digits when it has more.
std::string NumeroNaLargura(long long valor, std::size_t largura) {
  std::string texto = std::to_string(valor < 0 ? -valor : valor);
  if (texto.size() >= largura) return texto.substr(0, largura);
  return std::string(largura - texto.size(), '0') + texto;
}

}  // namespace

void TinutNFe::GerarID() {
  ID = "ID" + NumeroNaLargura(cUF, 2) + NumeroNaLargura(ano % 100, 2) + core::SomenteNumeros(CNPJ, false) +
       NumeroNaLargura(modelo, 2) + NumeroNaLargura(serie, 3) + NumeroNaLargura(nNFIni, 9) + NumeroNaLargura(nNFFin, 9);
}

bool TinutNFe::GerarXML() {
  GerarID();
  AbrirRaiz("inutNFe", Versao);
  Gerador.wGrupo("infInut", {}, true, {{"Id", ID}});
  if (ID.size() < 43) Gerador.wAlerta("DP04", "ID", {}, "ID de inutilização inválido");

  Gerador.wCampo(tcStr, "DP05", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  Gerador.wCampo(tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!ValidarCodigoUF(cUF)) Gerador.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  if (ano > 2000) ano -= 2000;
  Gerador.wCampo(tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
  const std::string cnpj = core::SomenteNumeros(CNPJ, false);
  Gerador.wCampo(tcStr, "DP09", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
  if (!ValidarCNPJ(cnpj)) Gerador.wAlerta("DP09", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  Gerador.wCampo(tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  // Only NF-e and NFC-e numbers are voided here.
  if (modelo != 55 && modelo != 65) Gerador.wAlerta("DP10", "mod", "Modelo", kConteudoInvalido);
  Gerador.wCampo(tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  Gerador.wCampo(tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  if (nNFFin < nNFIni) {
    Gerador.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  }
  // The field's own text filter treats the justification once (accents,
  // blanks, line breaks to ";", escapes); treated twice, an "&" would go
  // out as "&amp;amp;".
  Gerador.wCampo(tcStr, "CP14", "xJust", 15, 255, 1, xJust, "Justificativa");
  Gerador.wGrupo("/infInut");

  if (!signature.URI().empty()) {
    signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    signature.GerarXML();
    Gerador.wTexto(signature.Gerador.ArquivoFormatoXML);
  }
  return FecharRaiz("inutNFe");
}

std::string TinutNFe::ObterNomeArquivo() const { return core::SomenteNumeros(ID, false) + "-ped-inu.xml"; }

bool TinutNFe::LerXML(const std::filesystem::path& caminhoArquivo) {
  Leitor.CarregarArquivo(caminhoArquivo);
  return LerXMLFromString(Leitor.Arquivo());
}

namespace {

// The answer's fields, from the parse the caller made.
bool LerRespostaInutilizacao(leitura::Leitura& l, TRetInutNFe& r) {
  // A processed-voiding file names the request it answers.
  if (resposta::Raiz(l, "inutNFe")) r.Id = l.Leitor().rAtributo("Id");
  if (!resposta::Raiz(l, "retInutNFe") && !resposta::Raiz(l, "infInut")) return false;
  resposta::LerCabecalho(l, r);
  r.cUF = l.Inteiro("cUF");
  r.ano = l.Inteiro("ano");
  r.CNPJ = l.Texto("CNPJ");
  r.Modelo = l.Inteiro("mod");
  r.Serie = l.Inteiro("serie");
  r.nNFIni = l.Inteiro("nNFIni");
  r.nNFFin = l.Inteiro("nNFFin");
  r.dhRecbto = l.DataHora("dhRecbto", r.dhRecbtoFuso);
  r.nProt = l.Texto("nProt");
  // In a processed-voiding file the first infInut is the request's.
  if (resposta::Raiz(l, "infInut")) r.xJust = l.Texto("xJust");
  return true;
}

}  // namespace

bool TinutNFe::LerXMLFromString(const std::string& xml) {
  Leitor.SetArquivo(xml);
  // Request and answer from one parse of the text, the answer's reader's.
  struct LeituraCompleta : TRetInutNFe {
    TinutNFe* inut;
    bool Ler() {
      return LerProtegido([this](leitura::Leitura& l) {
        // The request's part: its fields hold nothing whose reading can
        // fail but a number or a code, which the answer's reading reports
        // as well.
        if (resposta::Raiz(l, "infInut")) {
          inut->ID = l.Leitor().AtributoGrupo("Id");
          inut->Versao = resposta::Versao(l);
          inut->tpAmb = resposta::TpAmb(l);
          inut->cUF = l.Inteiro("cUF");
          inut->ano = l.Inteiro("ano");
          inut->CNPJ = l.Texto("CNPJ");
          inut->modelo = l.Inteiro("mod");
          inut->serie = l.Inteiro("serie");
          inut->nNFIni = l.Inteiro("nNFIni");
          inut->nNFFin = l.Inteiro("nNFFin");
          inut->xJust = l.Texto("xJust");
        }
        if (l.Grupo(1, "Signature")) inut->signature.LerXML(l.Leitor());
        return LerRespostaInutilizacao(l, *this);
      });
    }
  } completa;
  completa.Leitor.SetArquivo(xml);
  completa.inut = this;
  const bool lida = completa.Ler();
  if (ID.empty()) {
    ID = completa.Id;
    tpAmb = completa.tpAmb;
  }
  RetInutNFe.AssignCampos(completa);
  RetInutNFe.MsgErro = completa.MsgErro;
  return lida;
}

bool TRetInutNFe::LerXml() {
  return LerProtegido([this](leitura::Leitura& l) { return LerRespostaInutilizacao(l, *this); });
}

void TRetInutNFe::AssignCampos(const TRetInutNFe& o) {
  Id = o.Id;
  tpAmb = o.tpAmb;
  verAplic = o.verAplic;
  cStat = o.cStat;
  xMotivo = o.xMotivo;
  xJust = o.xJust;
  cUF = o.cUF;
  ano = o.ano;
  CNPJ = o.CNPJ;
  Modelo = o.Modelo;
  Serie = o.Serie;
  nNFIni = o.nNFIni;
  nNFFin = o.nNFFin;
  dhRecbto = o.dhRecbto;
  dhRecbtoFuso = o.dhRecbtoFuso;
  nProt = o.nProt;
}

}  // namespace kvt::nfe
