#pragma once
// Finding the XSD file of a schema in the schema folder, which also settles
// the version of a message: the file of the wanted version when the folder
// has it, else the highest version below it. The folder's file names are
// read once and read again only when the folder changes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::nfe {

class TArquivosSchema {
 public:
  // `pasta` is the schema folder. An empty schema name does nothing. The
  // file found comes back with the folder in front and `versao` becomes its
  // version; with none, `arquivo` is empty and `versao` 0 (a wanted version
  // of 0 asks for the file without version, and keeps 0). A folder without
  // XSD files raises EKVTDFeException.
  void LocalizarArquivoSchema(const std::filesystem::path& pasta, std::string_view nomeSchema, double& versao,
                              std::string& arquivo);

 private:
  void LerPasta(const std::filesystem::path& pasta);

  std::filesystem::path pasta_;
  std::vector<std::string> nomes_;
};

// The text between a schema's name and its version in XSD file names.
inline constexpr std::string_view kSeparadorVersaoSchema = "_v";

// "consStatServ_v4.00.xsd" -> 4.00; 0 when the name carries no version.
double ExtrairVersaoDoNomeSchema(std::string_view nomeArquivo);

}  // namespace kvt::nfe
