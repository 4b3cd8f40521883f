#include "server/console/operacoes_manutencao.h"

#include <stdexcept>

#include "core/backup/backup.h"
#include "core/backup/md5_ini.h"
#include "core/db/connection.h"
#include "core/fixed_tables/recarga.h"
#include "core/log/server_log.h"
#include "core/progress/progresso.h"
#include "core/text/ascii.h"
#include "server/service/conexao_avulsa.h"
#include "server/settings/configuracoes.h"

namespace kvt::server {
namespace {

// Opens the console's progress bar for the length of one operation; the
// operation's steps are unknown, so the bar runs endlessly.
class ProgressoDaOperacao {
 public:
  explicit ProgressoDaOperacao(const std::string& texto) { core::ProgressoServidor().IniciarProgresso(0, texto); }
  ~ProgressoDaOperacao() { core::ProgressoServidor().FinalizarProgresso(""); }
  ProgressoDaOperacao(const ProgressoDaOperacao&) = delete;
  ProgressoDaOperacao& operator=(const ProgressoDaOperacao&) = delete;
};

}  // namespace

bool RealizarBackupManual(const TINIWS& ini) {
  ProgressoDaOperacao progresso("Realizando backup do banco de dados...");
  core::ConexaoServico conexao;
  conexao.bancoDados = core::Trim(ini.CaminhoBancoDados);
  conexao.usuario = ini.UsuarioBanco;
  conexao.senha = ini.SenhaBanco;
  return core::RealizarBackup(conexao, false, core::ServerLog::SystemClock());
}

void RecarregarTabelasFixasDoBanco(const TINIWS& ini) {
  const std::string banco = core::Trim(ini.CaminhoBancoDados);
  if (banco.empty()) throw std::runtime_error("Favor informar o caminho do banco de dados.");
  ProgressoDaOperacao progresso("Recarregando tabelas fixas...");
  ConexaoAvulsa conexao(ini);
  core::RecarregarTabelasFixas(*conexao);
}

void GerarIniMD5(const std::filesystem::path& executavel) { core::GravarIniMD5(executavel); }

std::vector<std::string> LinhasDoLogDurante(const std::function<void()>& operacao) {
  // Only this thread's lines: beside a running server the log also takes
  // every request it serves meanwhile, other users' names and paths included.
  core::CapturaLog captura;
  operacao();
  core::Log().Flush();  // what the answer says is in the log's file by then
  return captura.Linhas();
}

}  // namespace kvt::server
