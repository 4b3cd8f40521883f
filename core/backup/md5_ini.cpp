#include "core/backup/md5_ini.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <stdexcept>

#include "core/text/format.h"
#include "core/files/arquivos.h"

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
  std::ofstream saida(ini, std::ios::binary | std::ios::trunc);
  if (!saida) throw std::runtime_error(Format("Não foi possível gravar o arquivo %s.", ini.string()));
  pt::write_ini(saida, arvore);
  if (!saida) throw std::runtime_error(Format("Não foi possível gravar o arquivo %s.", ini.string()));
}

}  // namespace kvt::core
