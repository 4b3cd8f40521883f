#pragma once
// Files the server writes that hold business data or secrets (backups,
// attachments) are for the server's own user: files 0600 in folders 0700,
// as the secrets key file. A database file that its group may read (a
// Firebird server's group, an operator's backup job) lends that group the
// same access to its backups.

#include <filesystem>
#include <system_error>

namespace kvt::core {

// The group's read and write permission of `referencia` (none when it
// cannot be read): what the files written from it give the group.
std::filesystem::perms AcessoGrupoDe(const std::filesystem::path& referencia);

// Creates the folder (and its parents, as usual) and leaves it to the owner
// alone, and to the group as far as `grupo` allows (reading it means
// entering it); a folder already there is narrowed the same way.
std::error_code CriarPastaPrivada(const std::filesystem::path& pasta,
                                  std::filesystem::perms grupo = std::filesystem::perms::none);

// Leaves the file to the owner alone (0600), and to the group as far as
// `grupo` allows.
std::error_code TornarArquivoPrivado(const std::filesystem::path& arquivo,
                                     std::filesystem::perms grupo = std::filesystem::perms::none);

}  // namespace kvt::core
