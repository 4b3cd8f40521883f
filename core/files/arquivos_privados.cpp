#include "core/files/arquivos_privados.h"

namespace kvt::core {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kGrupoLeituraEscrita = fs::perms::group_read | fs::perms::group_write;

}  // namespace

fs::perms AcessoGrupoDe(const fs::path& referencia) {
  std::error_code erro;
  const fs::file_status estado = fs::status(referencia, erro);
  if (erro || !fs::exists(estado)) return fs::perms::none;
  return estado.permissions() & kGrupoLeituraEscrita;
}

std::error_code CriarPastaPrivada(const fs::path& pasta, fs::perms grupo) {
  std::error_code erro;
  fs::create_directories(pasta, erro);
  if (erro) return erro;
  fs::perms modo = fs::perms::owner_all;
  if ((grupo & fs::perms::group_read) != fs::perms::none) modo |= fs::perms::group_read | fs::perms::group_exec;
  if ((grupo & fs::perms::group_write) != fs::perms::none) modo |= fs::perms::group_write | fs::perms::group_exec;
  fs::permissions(pasta, modo, fs::perm_options::replace, erro);
  return erro;
}

std::error_code TornarArquivoPrivado(const fs::path& arquivo, fs::perms grupo) {
  std::error_code erro;
  fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write | (grupo & kGrupoLeituraEscrita),
                  fs::perm_options::replace, erro);
  return erro;
}

}  // namespace kvt::core
