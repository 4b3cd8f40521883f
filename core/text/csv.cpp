/*
 * Splits delimited text into records in a single pass with two states, inside and outside quotes.
 * Characters gather in campo, closed fields in atual and closed records in registros.
 */
#include "core/text/csv.h"

#include <stdexcept>

namespace kvt::core {

std::vector<RegistroCsv> LerCsv(std::string_view texto, char separador) {
  std::vector<RegistroCsv> registros;
  RegistroCsv atual;
  std::string campo;
  bool entreAspas = false;
  // Tells a begun record from a blank line: a line holding just "" leaves campo and atual empty,
  // yet must give a record with one empty field.
  bool registroAberto = false;
  const auto fecharCampo = [&] {
    atual.push_back(std::move(campo));
    // A moved-from string holds an unspecified value, so it is emptied before the next field
    // starts.
    campo.clear();
  };
  const auto fecharRegistro = [&] {
    fecharCampo();
    registros.push_back(std::move(atual));
    atual.clear();
    registroAberto = false;
  };
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (entreAspas) {
      if (c != '"') {
        campo += c;
      } else if (i + 1 < texto.size() && texto[i + 1] == '"') {
        campo += '"';
        ++i;
      } else {
        entreAspas = false;
      }
      continue;
    }
    if (c == '"') {
      entreAspas = true;
      registroAberto = true;
    } else if (c == separador) {
      fecharCampo();
      registroAberto = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      if (registroAberto || !campo.empty() || !atual.empty()) fecharRegistro();
    } else {
      campo += c;
      registroAberto = true;
    }
  }
  if (entreAspas) throw std::runtime_error("Texto delimitado com aspas sem fechamento.");
  // Closes a last record that has no line break after it.
  if (registroAberto || !campo.empty() || !atual.empty()) fecharRegistro();
  return registros;
}

}  // namespace kvt::core
