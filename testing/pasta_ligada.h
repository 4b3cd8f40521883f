#pragma once
// The folders an operator may put a link to in place of one of the server's
// folders (backups, attachments): one of the server's own account closed to
// others, a disk kept elsewhere, which takes the files and keeps its mode;
// and one anybody may write in, which takes nothing. Tests of every such
// folder iterate over this register.

#include <filesystem>

namespace kvt::teste {

struct DestinoLigado {
  const char* nome;
  std::filesystem::perms modo;
  bool aceito;  // whether the server writes its private files there
};

inline const DestinoLigado kDestinosLigados[] = {
    {"disco-do-operador", std::filesystem::perms(0750), true},
    {"pasta-aberta", std::filesystem::perms(0777), false},
};

// Makes `raiz / destino.nome` with the destination's mode and puts at `link`
// (whatever was there removed) a link to it; the destination's path.
inline std::filesystem::path LigarPasta(const std::filesystem::path& link, const std::filesystem::path& raiz,
                                        const DestinoLigado& destino) {
  const std::filesystem::path pasta = raiz / destino.nome;
  std::filesystem::create_directories(pasta);
  std::filesystem::permissions(pasta, destino.modo);
  std::filesystem::remove_all(link);
  std::filesystem::create_symlink(pasta, link);
  return pasta;
}

}  // namespace kvt::teste
