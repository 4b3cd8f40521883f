#pragma once
// How the fiscal component writes a document file: one plain file name
// (no folder, no "..", no control characters) under a folder the settings
// chose, the text as UTF-8 with its declaration, written to a temporary
// file of the same folder and renamed (core::GravacaoArquivo: no planted
// link is followed), so that a reader never sees half a document. Request and answer files are never overwritten: a
// second one of the same name gets "-2" (then "-3" ...) before its extension.

#include <filesystem>
#include <string>
#include <string_view>

namespace kvt::nfe {

// EKVTDFeException "Nome de arquivo não informado" for an empty name, and
// "Nome de arquivo inválido: " + the name for one that is not a plain name.
void ValidarNomeArquivoDocumento(std::string_view nome);

// The text as it goes to disk: a leading byte-order mark and "<-><->"
// removed; a text declaring UTF-8 as it is; any other gets the UTF-8
// declaration in place of its own, its characters converted once (from the
// encoding it declares, else Windows-1252) when they are not UTF-8 already
// (the rule of CodificacaoDeLeitura).
std::string ConteudoDocumentoUTF8(std::string_view conteudo);

// Writes `conteudo` as `pasta`/`nome` (the folder made when missing) and
// returns the file written. With `sobrescrever` off an existing file stays
// and the name gets a number. Failures raise std::filesystem::filesystem_error
// (the folder) or core::ErroGravacaoArquivo (the file).
std::filesystem::path GravarDocumento(const std::filesystem::path& pasta, std::string_view nome,
                                      std::string_view conteudo, bool sobrescrever);

}  // namespace kvt::nfe
