#pragma once
// A local SMTP server for tests that send e-mail: Debian's aiosmtpd on a
// free port of 127.0.0.1, plain, with STARTTLS or with TLS from the first
// byte (the test certificate), accepting AUTH for one user, and writing
// each accepted message to a folder the test reads. Recipients at
// "recusado.test" are refused. It stops with the object.
//
//   ServidorSmtpLocal smtp;
//   ... send to 127.0.0.1:smtp.Porta() ...
//   EXPECT_EQ(smtp.Recebidas().at(0).para, std::vector<std::string>{"ana@kvt.test"});

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvt::teste {

struct CertificadoTeste;

class ServidorSmtpLocal {
 public:
  enum class Modo { Simples, STARTTLS, TLS };
  static constexpr const char* kUsuario = "remetente@kvt.test";
  static constexpr const char* kSenha = "senha do smtp";

  struct Mensagem {
    std::string de;
    std::vector<std::string> para;
    std::string login;  // empty when the client did not log in
    bool tls = false;
    std::string texto;  // the message as received
  };

  // `tls` (kept by the caller) is needed for the TLS modes.
  explicit ServidorSmtpLocal(Modo modo = Modo::Simples, const CertificadoTeste* tls = nullptr);
  ~ServidorSmtpLocal();
  ServidorSmtpLocal(const ServidorSmtpLocal&) = delete;
  ServidorSmtpLocal& operator=(const ServidorSmtpLocal&) = delete;

  std::uint16_t Porta() const { return porta_; }
  // The messages accepted so far, in order.
  std::vector<Mensagem> Recebidas() const;

 private:
  std::filesystem::path pasta_;
  std::uint16_t porta_ = 0;
  pid_t processo_ = -1;
};

// The body of a Base64 MIME part of a message (the first one whose
// headers hold `tipo`), decoded; empty when there is none.
std::string ParteDecodificada(const std::string& mensagem, const std::string& tipo);

}  // namespace kvt::teste
