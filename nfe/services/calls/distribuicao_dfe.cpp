/*
 * Asks the national service for fiscal documents and files each one it returns. DefinirDadosMsg
 * turns the public query fields into the wrapped request; TratarResposta parses the whole reply
 * and then hands its documents one by one to GuardarDocumento, which derives a file name from the
 * key or event id, lists it and writes the file if the settings allow. The names gather in
 * FListaArqs until Clear, while FNomeArq follows the latest document handled.
 */
#include "nfe/services/calls/distribuicao_dfe.h"

#include <cstdio>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "nfe/services/component/kvt_dfe.h"

namespace kvt::nfe {
namespace {

using nfeRetDistDFeInt::TdocZipCollectionItem;

// Pads to at least two digits: 3 gives "03", 12 gives "12" and 123 stays "123". A negative number
// keeps its sign, which is one reason the caller checks the text before using it in a file name.
std::string DoisDigitos(int n) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%.2d", n);
  return texto;
}

}  // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TKVTDFe& AOwner) : TNFeServicoAvulso(AOwner) { TDistribuicaoDFe::Clear(); }

// The query fields (cUFAutor, CNPJCPF, the NSUs and chNFe) are not reset here; the profile, the
// file names and the reply are.
void TDistribuicaoDFe::Clear() {
  Perfil(stDistDFeInt, LayDistDFeInt, "con-dist-dfe", "dist-dfe");
  // The request travels in its own message element inside this one, and
  // the service takes no SOAP header.
  FPBodyElement = "nfeDistDFeInteresse";
  FPHeaderElement.clear();
  FNomeArq.clear();
  FListaArqs.clear();
  FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
}

void TDistribuicaoDFe::DefinirURL() { LerURLDoEstado("AN"); }

void TDistribuicaoDFe::DefinirServicoEAction() { DefinirServico("NFeDistribuicaoDFe", "/nfeDistDFeInteresse"); }

void TDistribuicaoDFe::DefinirDadosMsg() {
  TDistDFeInt pedido;
  pedido.Versao = FPVersaoServico;
  CopiarOpcoesGerador(pedido.Gerador.Opcoes);
  pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
  pedido.cUFAutor = cUFAutor;
  pedido.CNPJCPF = CNPJCPF;
  pedido.ultNSU = core::Trim(ultNSU);
  pedido.NSU = core::Trim(NSU);
  pedido.chNFe = core::Trim(chNFe);
  const bool semAlertas = pedido.GerarXML();
  FPDadosMsg = PedidoEmbrulhado(pedido.Gerador, semAlertas, "distDFeInt", "nfeDadosMsg");
}

bool TDistribuicaoDFe::TratarResposta() {
  FPRetWS = PrimeiraResposta({"nfeDistDFeInteresseResult", "nfeResultMsg"});
  ExigirResposta();
  TRetDistDFeInt& r = *FretDistDFeInt;
  r.Leitor.SetArquivo(FPRetWS);
  // Every document is decompressed and read before any is written.
  LerResposta(r, r.LerXml());
  // Runs whatever the status of the reply, so the return value below says nothing about how many
  // documents were listed or written.
  for (const TdocZipCollectionItem& item : r.docZip) GuardarDocumento(item);
  FPMsg = r.xMotivo;
  return r.cStat == 137 || r.cStat == 138;
}

void TDistribuicaoDFe::GuardarDocumento(const TdocZipCollectionItem& item) {
  // Emptied first, so a document that is skipped leaves no stale name: if the last one is refused,
  // NomeArq() is empty although ListaArqs() still holds the earlier names.
  FNomeArq.clear();
  if (item.XML.empty()) return;
  const std::string descricao = "Documento NSU " + item.NSU;
  std::string nome;
  std::string pasta;
  TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
  const bool salvar = arquivos.Salvar();
  const core::DateTime agora = FPDFeOwner.Agora();
  const auto dataDaNota = [&]() { return arquivos.EmissaoPathNFe() ? item.resNFe.dhEmi : agora; };
  const auto dataDoEvento = [&]() { return arquivos.EmissaoPathNFe() ? core::DateTime() : agora; };
  bool evento = false;

  switch (item.schema) {
    case schresNFe:
    case schprocNFe: {
      // Both the summary and the full note take their key from resNFe; only the file suffix tells
      // them apart.
      const std::string& chave = item.resNFe.chNFe;
      if (!ChaveComoNomeDeArquivo(chave)) {
        RegistrarIgnorado(descricao, "chave de acesso inválida");
        return;
      }
      nome = chave + (item.schema == schresNFe ? "-resNFe.xml" : "-nfe.xml");
      if (salvar) pasta = arquivos.GetPathDownload(item.resNFe.xNome, CNPJCPF, dataDaNota());
      break;
    }
    case schresEvento: {
      const std::string tipo = TextoDoCodigo(item.resEvento.tpEvento, &TpEventoToStr);
      const std::string sequencia = DoisDigitos(item.resEvento.nSeqEvento);
      // All three parts go into the file name, so each is checked. Type 110111, a 44-digit key and
      // sequence 1 give 110111, the key, 01 and the suffix.
      if (!ChaveComoNomeDeArquivo(item.resEvento.chNFe) || !DigitosComoNomeDeArquivo(tipo) ||
          !DigitosComoNomeDeArquivo(sequencia)) {
        RegistrarIgnorado(descricao, "chave de acesso ou evento inválido");
        return;
      }
      nome = tipo + item.resEvento.chNFe + sequencia + "-resEventoNFe.xml";
      evento = true;
      if (salvar && arquivos.SalvarEvento()) {
        pasta = arquivos.GetPathEvento(item.resEvento.tpEvento, CNPJCPF, dataDoEvento());
      }
      break;
    }
    case schprocEventoNFe: {
      const std::string& id = item.procEvento.Id;
      // Drops the two letters "ID", in either case, to leave the digits. An Id without that prefix
      // becomes an empty text for the check below to judge.
      const std::string digitos = core::UpperAscii(id.substr(0, 2)) == "ID" ? id.substr(2) : std::string();
      if (!DigitosComoNomeDeArquivo(digitos)) {
        RegistrarIgnorado(descricao, "identificador do evento inválido");
        return;
      }
      nome = digitos + "-procEventoNFe.xml";
      evento = true;
      if (salvar && arquivos.SalvarEvento()) {
        pasta = arquivos.GetPathEvento(item.procEvento.tpEvento, item.procEvento.CNPJ, dataDoEvento());
      }
      break;
    }
    // Another schema is neither listed, written nor logged.
    default: return;
  }

  FNomeArq = nome;
  // Listed before the settings are consulted, so ListaArqs() also names documents that were not
  // written to disk.
  FListaArqs.push_back(nome);
  // An event needs both settings. These are the same conditions under which pasta was filled
  // above; keep them in step, or a file would be written with an empty folder.
  if (!salvar || (evento && !arquivos.SalvarEvento())) return;
  FPDFeOwner.GravarArquivo(nome, item.XML, pasta);
}

std::string TDistribuicaoDFe::MontarMsgLog() {
  const TRetDistDFeInt& r = *FretDistDFeInt;
  return core::Format(
      "Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\nStatus Descrição: %s "
      "\r\nResposta: %s \r\nÚltimo NSU: %s \r\nMáximo NSU: %s \r\n",
      r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, std::to_string(r.cStat), r.xMotivo, DataHora(r.dhResp),
      r.ultNSU, r.maxNSU);
}

std::string TDistribuicaoDFe::MontarMsgErro(const std::exception& /*E*/) {
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace kvt::nfe
