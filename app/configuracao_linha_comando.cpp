#include "app/configuracao_linha_comando.h"

#include <iostream>

#include "app/banco_linha_comando.h"
#include "core/text/ascii.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {

int MostrarConfiguracao(const server::TINIWS& ini, std::ostream& saida) {
  saida << "CaminhoBancoDados=" << core::Trim(ini.CaminhoBancoDados) << '\n'
        << "PortaHTTP=" << ini.PortaHTTP << '\n'
        << "UsuarioMestre=" << ini.UsuarioMestre << '\n'
        << "SenhaInicialMestre=" << ini.SenhaInicialMestre << std::endl;
  return 0;
}

int GravarCaminhoBanco(const server::TINIWS& ini, const std::string& caminho, std::ostream& saida) {
  const std::string atual = core::Trim(ini.CaminhoBancoDados);
  if (!atual.empty()) {
    saida << "O arquivo de configuração já informa o banco de dados: " << atual << std::endl;
    return 0;
  }
  if (core::Trim(caminho).empty()) {
    std::cerr << "Favor informar o caminho do banco de dados." << std::endl;
    return kCodigoFalha;
  }
  server::GravarCaminhoBancoDados(ini.ArquivoConfiguracao, caminho);
  saida << "Banco de dados gravado no arquivo de configuração: " << caminho << std::endl;
  return 0;
}

}  // namespace kvt::app
