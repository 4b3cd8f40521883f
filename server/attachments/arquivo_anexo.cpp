#include "server/attachments/arquivo_anexo.h"

#include <fstream>
#include <system_error>

#include "core/errors/excecoes_web_service.h"
#include "server/attachments/texto_base64.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server {
namespace {

constexpr const char kFalhaGravacao[] = "Não foi possível gravar o arquivo do anexo no servidor.";
constexpr const char kFalhaLeitura[] = "Não foi possível ler o arquivo do anexo no servidor.";

void RemoverSeExistir(const std::filesystem::path& arquivo) {
  std::error_code erro;
  std::filesystem::remove(arquivo, erro);
}

}  // namespace

std::filesystem::path PastaAnexos() { return INIWS()->PastaAnexos; }

void CriarPastaAnexos(const std::filesystem::path& pasta) {
  std::error_code erro;
  if (!pasta.empty()) std::filesystem::create_directories(pasta, erro);
  if (pasta.empty() || erro || !std::filesystem::is_directory(pasta, erro)) {
    throw core::TExcecoesWebService(kFalhaPastaAnexos);
  }
}

std::filesystem::path CaminhoAnexo(const std::filesystem::path& pasta, int chave) {
  return pasta / (std::to_string(chave) + ".att");
}

std::optional<std::string> LerArquivoAnexo(const std::filesystem::path& pasta, int chave) {
  const std::filesystem::path caminho = CaminhoAnexo(pasta, chave);
  std::error_code erro;
  if (!std::filesystem::is_regular_file(caminho, erro)) return std::nullopt;
  std::ifstream arquivo(caminho, std::ios::binary | std::ios::ate);
  std::string conteudo(arquivo ? static_cast<std::size_t>(arquivo.tellg()) : 0, '\0');
  arquivo.seekg(0);
  arquivo.read(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  if (!arquivo) throw core::TExcecoesWebService(kFalhaLeitura);
  return LinhasComCRLF(conteudo);
}

GravacaoAnexo::GravacaoAnexo(const std::filesystem::path& pasta, int chave, std::string_view base64)
    : temporario_(pasta / (std::to_string(chave) + ".att.tmp")), destino_(CaminhoAnexo(pasta, chave)) {
  const std::string linhas = LinhasComCRLF(base64);
  std::ofstream arquivo(temporario_, std::ios::binary | std::ios::trunc);
  arquivo.write(linhas.data(), static_cast<std::streamsize>(linhas.size()));
  arquivo.close();
  if (!arquivo) {
    RemoverSeExistir(temporario_);
    throw core::TExcecoesWebService(kFalhaGravacao);
  }
}

GravacaoAnexo::~GravacaoAnexo() {
  if (mantido_) return;
  RemoverSeExistir(publicado_ ? destino_ : temporario_);
}

void GravacaoAnexo::Publicar() {
  std::error_code erro;
  std::filesystem::rename(temporario_, destino_, erro);
  if (erro) throw core::TExcecoesWebService(kFalhaGravacao);
  publicado_ = true;
}

}  // namespace kvt::server
