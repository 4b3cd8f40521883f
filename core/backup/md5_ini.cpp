#include "core/backup/md5_ini.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>

#include "core/files/arquivos.h"
#include "core/files/gravacao_arquivo.h"
#include "core/text/format.h"

namespace kvt::core {

void GravarIniMD5(const std::filesystem::path& executavel) {
  namespace pt = boost::property_tree;
  const std::string md5 = MD5Arquivo(executavel.string());
  if (md5.empty()) throw std::runtime_error(Format("Arquivo não encontrado: %s", executavel.string()));

  const std::filesystem::path ini = executavel.parent_path() / "MD5.ini";
  pt::ptree arvore;
  if (std::filesystem::exists(ini)) {
    try {
      pt::read_ini(ini.string(), arvore);
    } catch (const pt::ini_parser_error&) {
      arvore.clear();  // a damaged file is replaced by a good one
    }
  }
  pt::ptree& secao = arvore.get_child_optional("MD5") ? arvore.get_child("MD5") : arvore.put_child("MD5", {});
  secao.put("WS", md5);
  std::ostringstream texto;
  pt::write_ini(texto, arvore);
  // The digest is public: whoever installs or checks the program reads it.
  GravarArquivo(ini, texto.view(), std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

}  // namespace kvt::core
