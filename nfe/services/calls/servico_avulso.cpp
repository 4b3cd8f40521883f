/*
 * Prepares the exchanges of services that make one request, and tells which texts of an answer may
 * become file names. LerURLDoEstado has LerURL choose the endpoint from the component's settings,
 * then lets the schema folder override the version. PedidoEmbrulhado validates a request without
 * its wrapper but returns it wrapped.
 */
#include "nfe/services/calls/servico_avulso.h"

#include <algorithm>

#include "core/text/format.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"

namespace kvt::nfe {
namespace {

// An empty text passes, as all_of finds nothing to reject, so both callers below check the length
// themselves.
bool SoDigitos(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ChaveComoNomeDeArquivo(std::string_view chave) { return chave.size() == 44 && SoDigitos(chave); }

bool DigitosComoNomeDeArquivo(std::string_view texto) {
  return !texto.empty() && texto.size() <= 60 && SoDigitos(texto);
}

void TNFeServicoAvulso::LerURLDoEstado(const std::string& estado) {
  const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
  LerURL(geral.ModeloDF(), estado, FPConfiguracoesNFe.WebServices().Ambiente(), VersaoDFToDbl(geral.VersaoDF()));
  // The table keys some services by the layout's version while their
  // messages keep their own; the schema folder tells the message's.
  const std::string esquema = NomeServicoParaSchemaNFe(LayOutToServico(FPLayout));
  if (esquema.empty() || FPConfiguracoesNFe.Arquivos().PathSchemas().empty()) return;
  double versao = 0;
  try {
    versao = std::stod(FPVersaoServico);
  } catch (const std::exception&) {
    return;
  }
  std::string arquivo;
  // versao is read again after the call, so the new text comes from what the lookup left in it;
  // when no file is found, FPVersaoServico stays as it was.
  FPDFeOwner.LocalizarArquivoSchema(esquema, versao, arquivo);
  if (arquivo.empty() || versao <= 0) return;
  FPVersaoServico = core::Format("%.2f", versao);
  std::replace(FPVersaoServico.begin(), FPVersaoServico.end(), ',', '.');
}

std::string TNFeServicoAvulso::PedidoEmbrulhado(const TGerador& gerador, bool semAlertas, const std::string& raiz,
                                                const std::string& embrulho) {
  if (!semAlertas) PedidoAprovado(gerador, semAlertas, raiz);
  const std::string& texto = gerador.ArquivoFormatoXML;
  const std::string abre = "<" + embrulho + ">";
  const std::string fecha = "</" + embrulho + ">";
  // With a 3-letter embrulho the tags take 5 and 6 characters, so a 100-character text is
  // validated as the 89 between them.
  if (texto.starts_with(abre) && texto.ends_with(fecha)) {
    ValidarPedido(texto.substr(abre.size(), texto.size() - abre.size() - fecha.size()), raiz);
  } else {
    ValidarPedido(texto, raiz);
  }
  return texto;
}

void TNFeServicoAvulso::RegistrarIgnorado(const std::string& descricao, const std::string& motivo) {
  RegistrarLog(descricao + " ignorado: " + motivo);
}

}  // namespace kvt::nfe
