#include "core/backup/backup.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>

#include "core/db/connection_config.h"
#include "core/files/arquivos_privados.h"
#include "core/files/gravacao_arquivo.h"
#include "core/log/server_log.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensao = ".fbk";

bool EmServidor(const std::string& bancoDados) {
  db::ConnectionConfig config;
  config.database = bancoDados;
  return config.IsServerDatabase();
}

// The path part of the database setting, with Windows separators made "/".
fs::path CaminhoArquivoBanco(const std::string& bancoDados) {
  std::string caminho = bancoDados;
  std::replace(caminho.begin(), caminho.end(), '\\', '/');
  if (EmServidor(caminho)) caminho.erase(0, caminho.find(':') + 1);
  return fs::path(caminho);
}

// The number with zeros on the left up to `largura` digits.
std::string Digitos(int numero, std::size_t largura) {
  std::string texto = std::to_string(numero);
  if (texto.size() < largura) texto.insert(0, largura - texto.size(), '0');
  return texto;
}

void LogarFalha(const std::string& motivo) {
  AddLog("Ocorreu um erro ao gerar o backup do sistema.");
  if (!motivo.empty()) AddLog("%s", motivo);
}

}  // namespace

fs::path PastaBackup(const std::string& bancoDados) { return CaminhoArquivoBanco(bancoDados).parent_path() / "bkp"; }

std::string NomeArquivoBackup(DateTime momento, bool automatico) {
  const DateParts d = momento.Date();
  std::string nome = Digitos(d.year, 4) + Digitos(d.month, 2) + Digitos(d.day, 2);
  if (!automatico) {
    const TimeParts t = momento.Time();
    nome += Digitos(t.hour, 2) + Digitos(t.minute, 2) + Digitos(t.second, 2);
  }
  return nome + kExtensao;
}

namespace {

// A database on a Firebird server is backed up by that server, into the
// folder beside the database on its own machine: nothing of it can be seen
// or renamed from here, so the file is written straight under its name (one
// automatic backup a day per database is the timed job's lease; a manual one
// carries its second in the name) and the service's own error tells when the
// folder is missing there.
bool RealizarBackupNoServidor(const ConexaoServico& conexao, const fs::path& arquivo) {
  AddLog("Backup do banco de dados iniciado.");
  AddLog("O arquivo de backup %s é gravado pelo servidor de banco de dados, na máquina dele.", arquivo.string());
  try {
    ExecutarServicoBackup(conexao, arquivo.string());
  } catch (const std::exception& e) {
    LogarFalha(e.what());
    return false;
  }
  AddLog("Backup do banco de dados foi realizado com sucesso!");
  return true;
}

// The finished backup under its name, never over another backup: two
// manual backups of one second (another server's, or one queued behind
// this one) each keep a file of their own, the later named with "-2",
// "-3"... after the second. An automatic backup of a day another process
// already wrote is not published: the path answered is then empty.
fs::path Publicar(GravacaoArquivo& gravacao, const fs::path& arquivo, bool automatico) {
  constexpr int kNomesPorSegundo = 1000;
  if (gravacao.PublicarSeNovo(arquivo)) return arquivo;
  for (int n = 2; !automatico && n <= kNomesPorSegundo; ++n) {
    fs::path outro = arquivo;
    outro.replace_filename(arquivo.stem().string() + "-" + std::to_string(n) + kExtensao);
    if (gravacao.PublicarSeNovo(outro)) return outro;
  }
  if (automatico) return {};
  throw ErroGravacaoArquivo(Format("Não há nome livre para o backup ao lado de %s.", arquivo.string()));
}

// A backup holds every row of the database: it is as private as the
// database file itself (its group's access, nobody else's). The folder is
// private before the engine writes into it, and the engine writes into a
// file this process created new (GravacaoArquivo), so the file is never
// readable by others while it grows and no planted link leads it elsewhere.
bool RealizarBackupLocal(const ConexaoServico& conexao, const fs::path& arquivo, bool automatico) {
  std::error_code ec;
  if (automatico && fs::exists(arquivo, ec)) return false;
  const fs::path pasta = arquivo.parent_path();
  const fs::perms grupo = AcessoGrupoDe(CaminhoArquivoBanco(conexao.bancoDados));
  try {
    CriarPastaPrivada(pasta, grupo);
  } catch (const ErroGravacaoArquivo& e) {
    LogarFalha(Format("A pasta de backup não serve: %s", e.what()));
    return false;
  }

  AddLog("Backup do banco de dados iniciado.");
  fs::path gravado;
  try {
    // Of this run alone: another server on the same database may back it up
    // into the same folder at the same moment.
    GravacaoArquivo gravacao(arquivo, grupo);
    ExecutarServicoBackup(conexao, gravacao.Temporario().string());
    if (gravacao.Tamanho() == 0) {
      LogarFalha("O serviço de backup terminou sem gerar o arquivo.");
      return false;
    }
    gravado = Publicar(gravacao, arquivo, automatico);
  } catch (const std::exception& e) {
    LogarFalha(e.what());
    return false;
  }
  if (gravado.empty()) {
    LogarFalha(Format("O backup automático de hoje já foi gravado por outro processo em %s.", arquivo.string()));
    return false;
  }
  if (gravado != arquivo) AddLog("O backup foi gravado em %s.", gravado.string());
  AddLog("Backup do banco de dados foi realizado com sucesso!");
  return true;
}

}  // namespace

bool RealizarBackup(const ConexaoServico& conexao, bool automatico, DateTime agora) {
  // The console and the timed job may ask at the same moment: one backup at
  // a time in this process (and a name of its own for each, see Publicar).
  static std::mutex emAndamento;
  const std::lock_guard<std::mutex> vez(emAndamento);
  const fs::path arquivo = PastaBackup(conexao.bancoDados) / NomeArquivoBackup(agora, automatico);
  if (EmServidor(conexao.bancoDados)) return RealizarBackupNoServidor(conexao, arquivo);
  return RealizarBackupLocal(conexao, arquivo, automatico);
}

}  // namespace kvt::core
