/*
 * Imports a PKCS#12 certificate into the configured database and lists the ones stored there. Both
 * operations connect through AbrirBancoLinhaComando, so the schema is updated and the secrets key
 * prepared before a stored certificate is read or written. The import examines the file and its
 * validity first and opens the database for the work only after that. Apart from the refusal of an
 * expired certificate, failures travel as exceptions to the catch of each operation, where
 * RelatarFalha prints the message and picks the exit code.
 */
#include "app/certificados_linha_comando.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/banco_linha_comando.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/security/selagem_banco.h"
#include "core/text/ascii.h"
#include "core/types/regional.h"
#include "nfe/services/certificates/repositorio_certificados.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
std::unique_ptr<core::db::Connection> AbrirBancoLinhaComando(const server::TINIWS& ini, std::string_view acao) {
  auto conexao = ConectarLinhaComando(ini, acao);
  core::Progresso progresso;
  const core::ResultadoAtualizacao atualizacao = core::AtualizarBancoDados(*conexao, "kvtserver", progresso);
  if (!atualizacao.sucesso) throw std::runtime_error(atualizacao.erro);
  // Read after the update, so that the catalogue describes the schema the update left. A throw
  // from here on closes the connection through its unique_ptr.
  const auto catalogo = core::db::Catalogue::Read(*conexao);
  if (const auto erro = core::PrepararSegredosSelados(*conexao, *catalogo, ini.ArquivoChaveSegredos.string())) {
    throw std::runtime_error(*erro);
  }
  return conexao;
}

namespace {

// One line of standard input; the terminal, when there is one, shows none of it.
std::string LerSenha(std::istream& entrada) {
  // The prompt and the echo change apply only to std::cin on a terminal; a pipe, a redirected file
  // or another stream is just read.
  const bool terminal = &entrada == &std::cin && ::isatty(STDIN_FILENO);
  termios antes{};
  if (terminal) {
    std::cerr << "Senha do certificado: " << std::flush;
    ::tcgetattr(STDIN_FILENO, &antes);
    // Only ECHO is cleared, and in a copy: `antes` keeps the settings that are put back after the
    // read.
    termios semEco = antes;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &semEco);
  }
  std::string senha;
  std::getline(entrada, senha);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &antes);
    // With echo off the operator's Enter does not show, so the line is ended here.
    std::cerr << std::endl;
  }
  // A line piped from a CRLF file keeps its carriage return after getline: "abc\r" becomes "abc".
  // One is removed at most, and an input with no line gives an empty password.
  if (!senha.empty() && senha.back() == '\r') senha.pop_back();
  return senha;
}

std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw std::runtime_error("Arquivo do Certificado Digital não encontrado: " + arquivo.string());
  std::ostringstream dados;
  dados << in.rdbuf();
  return dados.str();
}

}  // namespace

int ImportarCertificado(const server::TINIWS& ini, const std::filesystem::path& arquivo, std::istream& entrada,
                        std::ostream& saida, bool aceitarVencido) {
  constexpr std::string_view kAcao = "importar um certificado";
  try {
    // Before the password is asked for: beside a running server it would be
    // typed for nothing.
    ExigirBancoLivre(ini, kAcao);
    const std::string pkcs12 = LerArquivo(arquivo);
    nfe::TSenhaProtegida senha(LerSenha(entrada));
    // Looked at before anything is stored: an expired certificate signs
    // nothing the authority accepts.
    const nfe::TDadosCertificado lido = nfe::TCertificadoOpenSSL::DoPKCS12(pkcs12, senha).Dados();
    const core::DateTime agora = nfe::AgoraUtc();
    // Strict comparison: a certificate whose validity ends exactly at `agora` does not count as
    // expired.
    const bool vencido = lido.DataVenc < agora;
    if (vencido && !aceitarVencido) {
      std::cerr << "Certificado Digital vencido: validade de " << nfe::TextoValidade(lido)
                << ". Nada foi gravado; para gravá-lo assim mesmo, use --aceitar-vencido." << std::endl;
      return kCodigoFalha;
    }
    // Opened this late so that a refused certificate causes no schema update or key preparation. A
    // process that took the file since ExigirBancoLivre is met here, with the same refusal.
    const auto conexao = AbrirBancoLinhaComando(ini, kAcao);
    // Stores the bytes already examined in memory, without reading the file again, so a file
    // replaced meanwhile cannot bring in a certificate that skipped the expiry check.
    const nfe::TDadosCertificado dados = nfe::ImportarCertificado(*conexao, pkcs12, senha);
    saida << "Certificado importado.\n"
          << "Número de série: " << dados.NumeroSerie << "\n"
          << "Titular: " << dados.SubjectName() << "\n"
          << "CNPJ: " << dados.CNPJ() << "\n"
          << "Validade: " << nfe::TextoValidade(dados) << std::endl;
    // Both warnings leave the code at 0, since the certificate is stored. One that is not yet
    // valid needs no option, unlike an expired one.
    if (vencido) {
      saida << "ATENÇÃO: certificado vencido; nenhuma NF-e será assinada nem transmitida com ele." << std::endl;
    } else if (agora < dados.DataInicio) {
      saida << "ATENÇÃO: certificado ainda não é válido; nenhuma NF-e será assinada nem transmitida com ele antes "
               "do início da validade."
            << std::endl;
    }
    return 0;
  } catch (const std::exception& e) {
    return RelatarFalha(e);
  }
}

int ListarCertificados(const server::TINIWS& ini, std::ostream& saida) {
  try {
    const auto conexao = AbrirBancoLinhaComando(ini, "listar os certificados");
    const core::DateTime agora = core::AgoraLocal();
    const std::vector<nfe::CertificadoGuardado> certificados = nfe::ListarCertificados(*conexao);
    if (certificados.empty()) saida << "Nenhum certificado guardado no banco de dados." << std::endl;
    for (const nfe::CertificadoGuardado& c : certificados) {
      saida << c.NumeroSerie << " | " << c.Subject << " | CNPJ " << c.CNPJ << " | válido até "
            << ini.Regional.FormatDateTime(c.Validade) << (c.Validade < agora ? " | VENCIDO" : "") << std::endl;
    }
    return 0;
  } catch (const std::exception& e) {
    return RelatarFalha(e);
  }
}

}  // namespace kvt::app
