#pragma once
// Files the server writes that hold business data or secrets (backups,
// attachments, the secrets key) are for the server's own user: files 0600
// in folders 0700. A database file that its group may read (a Firebird
// server's group, an operator's backup job) lends that group the same
// access to its backups.
//
// Such files go only into a folder the server's own account owns and
// others cannot write, links resolved: a folder of someone else's (or a
// link to one) could hand the file to its owner, or let anyone swap it. The
// server sets the mode only of a folder it made; one that was there (an
// operator's disk, reached through a link or not) keeps the mode its owner
// gave it.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kvt::core {

// The group's read and write permission of `referencia` (none when it
// cannot be read): what the files written from it give the group.
std::filesystem::perms AcessoGrupoDe(const std::filesystem::path& referencia);

// Makes the folder (and its parents, as usual) when missing and leaves it to
// the owner alone, and to the group as far as `grupo` allows (reading it
// means entering it). A folder already there keeps its mode, but must be fit
// for private files (PastaImpropria). Raises ErroGravacaoArquivo with a
// sentence naming the folder when it cannot be made or is not fit.
void CriarPastaPrivada(const std::filesystem::path& pasta, std::filesystem::perms grupo = std::filesystem::perms::none);

// Why `pasta`, links resolved, may not take private files (it is not a
// folder, belongs to another account, or others may write in it): the
// sentence naming it, or nothing when it is fit.
std::optional<std::string> PastaImpropria(const std::filesystem::path& pasta);

// Leaves the file to the owner alone (0600), and to the group as far as
// `grupo` allows.
std::error_code TornarArquivoPrivado(const std::filesystem::path& arquivo,
                                     std::filesystem::perms grupo = std::filesystem::perms::none);

}  // namespace kvt::core
