// The place search and custom-route methods of the fleet module.

#include <exception>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/text/ascii.h"
#include "fleet/routes/destinos_valor_fixo.h"
#include "fleet/routes/provedor_rotas.h"
#include "fleet/server/server_frota.h"

namespace kvt::fleet {
namespace {

// Suggestions offered for a typed place.
constexpr int kLimiteSugestoes = 5;

// Using end() for a non-object lets one test cover a wrong type, a missing field and a non-text
// value. The text is returned unparsed, and an empty one is accepted.
std::string XmlDoArgumento(const nlohmann::json& argumento) {
  const auto it = argumento.is_object() ? argumento.find("XML") : argumento.end();
  if (it == argumento.end() || !it->is_string()) {
    throw core::TExcecoesWebService("AXMLRotaModificada deve ser um objeto com o texto \"XML\".");
  }
  return it->get<std::string>();
}

}  // namespace

rest::ResultadoRest TdmServerFrota::AutoCompletarPesquisaLugar(const std::string& ATexto) {
  nlohmann::json nomes = nlohmann::json::array();
  const std::string texto = core::Trim(ATexto);
  // One copy serves both the test and the call, so a change of settings meanwhile cannot swap the
  // URL between them.
  const ConfiguracaoMapa configuracao = ConfiguracaoMapaAtual();
  // Answers "[]" before the external effect is marked, since the geocoder is not asked; a missing
  // URL is thus no error here, though the provider would raise.
  if (texto.empty() || configuracao.urlGeocodificador.empty()) return rest::ResultadoRest::Json(nomes.dump());
  std::vector<std::string> sugestoes;
  Contexto().MarcarEfeitoExterno();  // the geocoder is asked once, never again by a rerun
  try {
    sugestoes = ProvedorRotasHttp(configuracao).Sugestoes(texto, kLimiteSugestoes);
  } catch (const std::exception& e) {
    // The provider's own text (libcurl's, an HTTP status) stays in the log.
    core::AddLog("Pesquisa de lugar recusada pelo geocodificador: %s", e.what());
    throw core::TExcecoesWebService("Ocorreu um erro ao pesquisar o lugar.");
  }
  for (std::string& nome : sugestoes) nomes.push_back(std::move(nome));
  return rest::ResultadoRest::Json(nomes.dump());
}

int TdmServerFrota::UpdateInserirRotaModificada(const std::string& ADescricao, const std::string& AEnderecoMapa,
                                                const nlohmann::json& AXMLRotaModificada) {
  // Read before the transaction opens, so a malformed argument fails without touching the
  // database.
  const std::string xml = XmlDoArgumento(AXMLRotaModificada);
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto destino = core::AbrirTabela<TBD_DestinosValorFixo>(ctx, 0);
  destino->SetDescricao(core::Trim(ADescricao));
  destino->SetEnderecoMapa(core::Trim(AEnderecoMapa));
  // The destination is of the calculated type, so its fixed amounts and distance start at 0 and
  // the custom route is what it holds.
  destino->SetTipoValor(TBD_DestinosValorFixo::tvdCalculado);
  destino->SetValorBandeiraI(0);
  destino->SetValorBandeiraII(0);
  destino->SetValorFixo(0);
  destino->SetDistancia(0);
  destino->SetConsiderarValorTabelado(false);
  destino->SetXMLRotaPersonalizada(xml);
  // Returns without committing; 0 tells the caller that no row was made.
  if (!destino->Gravar()) return 0;
  transacao.Commit();
  return destino->UltimaChaveInserida();
}

bool TdmServerFrota::UpdateAlterarRotaModificada(int AChaveDestinoFixo, const nlohmann::json& AXMLRotaModificada) {
  const std::string xml = XmlDoArgumento(AXMLRotaModificada);
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto destino = core::AbrirTabela<TBD_DestinosValorFixo>(ctx, AChaveDestinoFixo);
  // A key without a row opens in insert state; saving it would add a new destination instead of
  // changing one.
  if (destino->Inserindo()) throw core::TExcecoesWebService("Destino fixo Nº%d não localizado.", AChaveDestinoFixo);
  // Only the route is replaced; description, map address and values stay as stored.
  destino->SetXMLRotaPersonalizada(xml);
  const bool ok = destino->Gravar();
  // The result of the save decides how the transaction ends, and the caller gets that same result.
  transacao.Finish(ok);
  return ok;
}

}  // namespace kvt::fleet
