#pragma once
// The text of an e-mail as it goes over SMTP: headers in UTF-8 (RFC 2047
// encoded words where they are not plain ASCII, CR/LF taken out of every
// value), the body and the attachments in Base64.

#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/mail/email.h"

namespace kvt::core {

// A step of a send that failed: its kind names the step in the report line
// ("<kind>: <message>").
class FalhaEmail : public std::runtime_error {
 public:
  FalhaEmail(std::string tipo, const std::string& mensagem) : std::runtime_error(mensagem), tipo_(std::move(tipo)) {}
  const std::string& Tipo() const { return tipo_; }

 private:
  std::string tipo_;
};

inline constexpr const char* kFalhaConexao = "ErroConexao";
inline constexpr const char* kFalhaTLS = "ErroTLS";
inline constexpr const char* kFalhaLogin = "ErroLogin";
inline constexpr const char* kFalhaEnvio = "ErroEnvio";
inline constexpr const char* kFalhaAnexo = "ErroAnexo";

// The addresses of a list separated by "," or ";" (blanks around each
// dropped, empty items skipped). Anything that is not one plain address
// (CR/LF, blanks or angle brackets inside, no "@") raises FalhaEmail.
std::vector<std::string> SepararEnderecos(std::string_view lista);

std::string Base64(std::string_view dados);

// The message's whole text, CR LF line ends; a file attachment that cannot
// be read raises FalhaEmail of kind kFalhaAnexo.
std::string MontarMensagemMime(const MensagemEmail& mensagem, const std::vector<std::string>& destinos,
                               const std::vector<std::string>& copias, std::time_t agora);

}  // namespace kvt::core
