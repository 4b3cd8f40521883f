/*
 * Seals one line of text with the settings' key file, or replaces that key by way of the
 * configured database. Both operations return an exit code; sealing works with the key file alone,
 * while the replacement is refused when a running server holds the database.
 */
#include "app/segredos_linha_comando.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/banco_linha_comando.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/security/segredos_selados.h"
#include "core/security/selagem_banco.h"
#include "core/text/ascii.h"
#include "server/console/operacoes_manutencao.h"
#include "server/service/conexao_avulsa.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
int SelarTexto(const server::TINIWS& ini, std::istream& entrada, std::ostream& saida) {
  const std::string arquivo = ini.ArquivoChaveSegredos.string();
  std::optional<core::ChaveSegredos> chave = core::LerArquivoChaveSegredos(arquivo);
  // The key is settled before any input is read, so a new key file stays behind even when no line
  // follows. Notices go to the error stream, leaving only the sealed text in saida.
  if (!chave) {
    chave = core::CriarArquivoChaveSegredos(arquivo);
    std::cerr << "Arquivo de chave de segredos criado: " << arquivo << std::endl;
  }
  std::string linha;
  if (!std::getline(entrada, linha)) {
    std::cerr << "Nenhum texto foi lido da entrada padrão." << std::endl;
    return kCodigoFalha;
  }
  // getline removes the newline but not a carriage return before it: "abc" with a Windows line end
  // would otherwise be sealed as four characters.
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  saida << core::SelarSegredo(linha, *chave) << std::endl;
  return 0;
}

int NovaChaveSegredos(const server::TINIWS& ini) {
  // Stays a failure until the exchange has returned and been logged, so an exception at any
  // earlier step leaves a nonzero code.
  int codigo = kCodigoFalha;
  const std::vector<std::string> linhas = server::LinhasDoLogDurante([&] {
    try {
      const auto avulsa = AbrirSemServidor("trocar a chave de segredos",
                                           [&] { return std::make_unique<server::ConexaoAvulsa>(ini); });
      server::ConexaoAvulsa& conexao = *avulsa;
      const auto catalogo = core::db::Catalogue::Read(*conexao);
      core::TrocarChaveSegredos(*conexao, *catalogo, ini.ArquivoChaveSegredos.string());
      core::AddLog("Nova chave de segredos gravada em %s.", ini.ArquivoChaveSegredos.string());
      codigo = 0;
    } catch (const BancoEmUsoPorServidor& e) {
      // Nothing changed: the running server's key stays in force.
      core::AddLog("%s", e.what());
      codigo = kCodigoServidorEmExecucao;
    } catch (const std::exception& e) {
      core::AddLog("%s", e.what());
    }
  });
  for (const std::string& linha : linhas) (codigo == 0 ? std::cout : std::cerr) << linha << '\n';
  return codigo;
}

}  // namespace kvt::app
