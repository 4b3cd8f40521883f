#pragma once
// The Base64 text of an attachment as clients send it and as it is kept:
// lines of the standard alphabet, the file ending each line with CR LF.
// Attachments are megabytes of text: each routine here makes one pass over
// it, sixteen bytes at a time where it can.

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt::server {

// What one look at a text finds: whether it is Base64 of the standard
// alphabet ("+", "/" and "=" padding), in one line or split by line breaks
// anywhere (an empty text is an empty file), and, when it is, whether it is
// already in lines each ended by CR LF (an empty text is), so that it is
// kept as it came.
struct ExameBase64 {
  bool base64 = false;
  bool emLinhasCRLF = false;
};
ExameBase64 ExaminarBase64(std::string_view texto);

// The text's lines, each followed by CR LF, the last one too. A line ends at
// CR LF, LF or CR; a text that already ends with a break adds no empty line.
std::string LinhasComCRLF(std::string_view texto);

// Appends the JSON string contents (escaped, without quotes) of
// LinhasComCRLF(texto).
void AcrescentarLinhasJson(std::string& destino, std::string_view texto);
// The same for a text read piece by piece (a file): appends what can be told
// of `pedaco` without what follows it and returns how many of its bytes that
// took (all but a few at its end); the rest starts the next piece, and the
// last piece goes to AcrescentarLinhasJson.
std::size_t AcrescentarPedacoLinhasJson(std::string& destino, std::string_view pedaco);

}  // namespace kvt::server
