#pragma once
// Importing, listing and opening the certificates kept in the database.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/services/ssl/certificado_openssl.h"

namespace kvt::core::db {
class Connection;
}

namespace kvt::nfe {

struct CertificadoGuardado {
  std::string NumeroSerie;
  std::string Subject;
  std::string CNPJ;
  core::DateTime Validade;
};

// Opens the PKCS#12 with its password first, so that a wrong password or
// broken bytes store nothing; then keeps it sealed under its serial number
// (replacing one of the same serial). The secrets key must be set.
TDadosCertificado ImportarCertificado(core::db::Connection& conexao, std::string_view pkcs12,
                                      const TSenhaProtegida& senha);

// By serial number.
std::vector<CertificadoGuardado> ListarCertificados(core::db::Connection& conexao);

// The certificate of that serial (blanks and case ignored) opened with the
// password; none when the database keeps no certificate of that serial.
std::optional<TCertificadoOpenSSL> ProcurarCertificadoPorSerie(core::db::Connection& conexao,
                                                               std::string_view numeroSerie,
                                                               const TSenhaProtegida& senha);

// The certificate of that serial (blanks and case ignored) opened with the
// password. Unknown serial: "Certificado Digital não encontrado!"; a stored
// PKCS#12 whose certificate has another serial is refused.
TCertificadoOpenSSL CarregarCertificadoPorSerie(core::db::Connection& conexao, std::string_view numeroSerie,
                                                const TSenhaProtegida& senha);

}  // namespace kvt::nfe
