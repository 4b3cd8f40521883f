#include "server/attachments/arquivo_anexo.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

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

std::optional<std::string> RespostaArquivoAnexo(const std::filesystem::path& pasta, int chave) {
  const std::filesystem::path caminho = CaminhoAnexo(pasta, chave);
  std::error_code erro;
  if (!std::filesystem::is_regular_file(caminho, erro)) return std::nullopt;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> arquivo(std::fopen(caminho.c_str(), "rb"), &std::fclose);
  if (!arquivo) throw core::TExcecoesWebService(kFalhaLeitura);
  const std::uintmax_t medido = std::filesystem::file_size(caminho, erro);
  const std::size_t tamanho = erro ? 0 : static_cast<std::size_t>(medido);
  std::string resposta;
  // Each Base64 line of 76 characters gains its break as the four characters \r\n.
  resposta.reserve(tamanho + tamanho / 16 + 8);
  resposta += "[\"";
  // The file is read in pieces that stay in the cache while they are turned
  // into the reply, instead of being copied whole into memory first.
  std::vector<char> bloco(kBlocoLeituraAnexo);
  std::size_t guardados = 0;  // bytes of the last piece that start the next one
  for (;;) {
    const std::size_t lidos = std::fread(bloco.data() + guardados, 1, bloco.size() - guardados, arquivo.get());
    if (lidos == 0) break;
    const std::size_t cheio = guardados + lidos;
    const std::size_t tomados = AcrescentarPedacoLinhasJson(resposta, std::string_view(bloco.data(), cheio));
    guardados = cheio - tomados;
    std::memmove(bloco.data(), bloco.data() + tomados, guardados);
  }
  if (std::ferror(arquivo.get())) throw core::TExcecoesWebService(kFalhaLeitura);
  AcrescentarLinhasJson(resposta, std::string_view(bloco.data(), guardados));
  resposta += "\"]";
  return resposta;
}

GravacaoAnexo::GravacaoAnexo(const std::filesystem::path& pasta, int chave, std::string_view base64, bool emLinhasCRLF)
    : temporario_(pasta / (std::to_string(chave) + ".att.tmp")), destino_(CaminhoAnexo(pasta, chave)) {
  // Clients send the lines as they are kept: such a text is written as it came.
  std::string normalizadas;
  if (!emLinhasCRLF) normalizadas = LinhasComCRLF(base64);
  const std::string_view linhas = normalizadas.empty() ? base64 : std::string_view(normalizadas);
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
