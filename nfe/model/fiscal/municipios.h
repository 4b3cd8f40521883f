#pragma once
// Municipality lookups in the IBGE files, one per state, named
// "MunIBGE-UF" + the state's IBGE code + ".txt": one municipality per line,
// its 7-digit code in columns 1 to 7, one blank, its name from column 9.
// The files are UTF-8. A missing file, an unknown state or a missing line
// gives the empty result.

#include <filesystem>
#include <string>
#include <string_view>

namespace kvt::nfe {

// The folder of the files when the caller names none: "MunIBGE" beside
// the running program.
std::filesystem::path PastaMunicipiosPadrao();

// The name of the municipality whose line starts with `codigo`, trimmed;
// empty for a code of 0 or less.
std::string ObterNomeMunicipio(std::string_view uf, int codigo, const std::filesystem::path& pasta = {});

// The code of the first line whose name, from column 9 to the end of the
// line, equals `nome`; both are compared without accents, in capitals, with
// any other character outside printable ASCII as a blank. 0 for an empty
// name. A matching line whose first 7 characters are not a number throws
// core::ConversionError.
int ObterCodigoMunicipio(std::string_view nome, std::string_view uf, const std::filesystem::path& pasta = {});

}  // namespace kvt::nfe
