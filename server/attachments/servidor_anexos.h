#pragma once
// The server module of the attachments: a client attaches a file to a
// record, fetches it back and deletes its row.

#include <string>
#include <string_view>

#include "rest/corpo_json.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::server {

class TdmServerAnexos : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerAnexos";
  using rest::TServerMethods::TServerMethods;

  // POST "AnexarArquivoBase64": the file's Base64 text is the first pair of
  // AArquivoBase64, the icon's that of AIconeArquivoBase64 (empty: no
  // icon). The row and the file "<key>.att" are kept together or not at
  // all; the text, the place (1 to 6) and the record it belongs to are
  // checked before anything is written. False when the row is not saved.
  // The file's text (megabytes) is taken where it lies in the request body.
  // The name as it came (not even UTF-8, perhaps): it is stored cleaned.
  bool UpdateAnexarArquivoBase64(std::string_view ANomeArquivo, int ALocalArquivo, int AChaveRegistro,
                                 const rest::TextoDoObjeto& AArquivoBase64,
                                 const rest::TextoDoObjeto& AIconeArquivoBase64);
  // The Base64 lines of the attachment, each followed by CR LF; an empty
  // text when no row has the key.
  // The file's text as a one-element array, as a string result is sent.
  rest::ResultadoRest GetAnexoBase64(int AChaveAnexo);
  // Deletes the row (its file stays); false when no row has the key.
  bool ExcluirAnexo(int AChaveAnexo);

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::server
