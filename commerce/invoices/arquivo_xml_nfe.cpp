/*
 * Names, writes and reads the XML files of the archive folder. The checks on keys and protocols
 * sit in the naming functions, while writing and reading take a name as it comes, so names should
 * be built here first. Writing finds the folder anew at each call; reading goes through a
 * descriptor of the folder, opened for one file by LerArquivoXML or kept by a PastaArquivoXML for
 * many. Failures to write or to read through surface as REST errors, but a missing file is just
 * empty text.
 */
#include "commerce/invoices/arquivo_xml_nfe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "core/errors/excecoes_web_service.h"
#include "core/files/arquivo_comum.h"
#include "core/files/gravacao_arquivo.h"
#include "core/log/server_log.h"
#include "core/text/utf8.h"
#include "nfe/model/codes/chave_acesso.h"

namespace kvt::commerce {
namespace {

namespace fs = std::filesystem;

bool SoDigitos(std::string_view texto) {
  // Without this, an empty text would pass, since the loop would find nothing to refuse.
  if (texto.empty()) return false;
  for (char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The names that contain a key are all built through here, so none can be made from a key that
// fails the check.
std::string Chave(std::string_view chave) {
  ExigirChaveAcesso(chave);
  return std::string(chave);
}

}  // namespace

fs::path PastaXMLs() {
  const fs::path pasta = ConfiguracaoEmissaoNFeAtual().pastaXMLs;
  std::error_code erro;
  // The error-code form keeps filesystem exceptions from escaping. Its return value is no test,
  // being false for a folder that already exists, so the code and is_directory decide.
  fs::create_directories(pasta, erro);
  if (erro || !fs::is_directory(pasta, erro)) {
    throw core::TExcecoesWebService("Não foi possível criar a pasta de XMLs no servidor.");
  }
  return pasta;
}

void ExigirChaveAcesso(std::string_view chave) {
  if (!nfe::ValidarChaveAcesso(chave)) {
    throw core::TExcecoesWebService("Chave de acesso inválida: %s", core::TextoParaMensagem(chave));
  }
}

std::string NomeArquivoNFe(std::string_view chave) { return Chave(chave) + "-nfe.xml"; }
std::string NomeArquivoCancelamento(std::string_view chave) { return "CANCELAMENTO_" + Chave(chave) + ".xml"; }
std::string NomeArquivoRetornoCancelamento(std::string_view chave) {
  return "CANCELAMENTO_RET_" + Chave(chave) + ".xml";
}
// The sequence keeps several corrections of one key apart: the second one is "CCE_2_" plus the
// key.
std::string NomeArquivoCCe(int sequencia, std::string_view chave) {
  return "CCE_" + std::to_string(sequencia) + "_" + Chave(chave) + ".xml";
}
std::string NomeArquivoRetornoCCe(int sequencia, std::string_view chave) {
  return "CCE_" + std::to_string(sequencia) + "_RET_" + Chave(chave) + ".xml";
}
std::string NomeArquivoInutilizacao(std::string_view protocolo) {
  if (!SoDigitos(protocolo)) {
    throw core::TExcecoesWebService("Protocolo inválido: %s", core::TextoParaMensagem(protocolo));
  }
  return "INUTILIZACAO_" + std::string(protocolo) + ".xml";
}
std::string NomeArquivoConsulta(std::string_view chave) { return "CONSULTA_" + Chave(chave) + ".xml"; }

void GravarArquivoXML(const std::string& nome, std::string_view texto) {
  try {
    core::GravarArquivo(PastaXMLs() / nome, texto);
  } catch (const core::ErroGravacaoArquivo& e) {
    // Passed as an argument, not as the format, so a percent sign in a file name is printed as it
    // is.
    throw core::TExcecoesWebService("%s", e.what());
  }
}

namespace {

// The file `nome` (of the folder `pasta`, an open descriptor) into `texto`;
// a link there is not followed, nor a FIFO waited on: anything but a plain
// file reads as missing, and is named in the log.
bool LerArquivo(int pasta, const std::string& nome, std::string& texto) {
  // Cleared first, so that a false return never leaves the text of the file read before.
  texto.clear();
  int arquivo = -1;
  try {
    arquivo = core::AbrirArquivoComumEm(pasta, nome, core::ModoAbertura::Leitura);
  } catch (const core::ErroArquivoNaoComum& e) {
    core::AddLog("%s", e.what());
    return false;
  } catch (const std::system_error&) {
    return false;
  }
  if (arquivo < 0) return false;
  struct stat estado {};
  // One read of the file's whole size; then on to the end, for a file that
  // grew meanwhile or whose size the system does not give.
  std::size_t lido = 0;
  // The size is only a first guess; the loop below decides where the file ends.
  texto.resize(fstat(arquivo, &estado) == 0 && estado.st_size > 0 ? static_cast<std::size_t>(estado.st_size) : 4096);
  bool falhou = false;
  for (;;) {
    // A read into no room returns 0, which would look like the end of the file. A file of 10000
    // bytes fills the buffer at once, the buffer grows to 20000, and the next read returns the
    // real 0.
    if (lido == texto.size()) texto.resize(texto.size() * 2);
    const ssize_t n = ::read(arquivo, texto.data() + lido, texto.size() - lido);
    // Interrupted by a signal before reading anything: not a failure, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      falhou = n < 0;
      break;
    }
    lido += static_cast<std::size_t>(n);
  }
  ::close(arquivo);
  // Cuts off the room that was not filled. A read error is thrown only now, after the descriptor
  // is closed.
  texto.resize(lido);
  if (falhou) throw core::TExcecoesWebService("Não foi possível ler o arquivo %s no servidor.", nome);
  return !texto.empty();
}

}  // namespace

std::string LerArquivoXML(const std::string& nome) {
  std::string texto;
  // The result can be ignored: when Ler returns false, the text is empty.
  PastaArquivoXML().Ler(nome, texto);
  return texto;
}

// O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor out
// of programs the server starts.
PastaArquivoXML::PastaArquivoXML() : pasta_(::open(PastaXMLs().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (pasta_ < 0) throw core::TExcecoesWebService("Não foi possível criar a pasta de XMLs no servidor.");
}

// Runs only for a constructed object, and the constructor throws on a failed open, so the
// descriptor here is a valid one.
PastaArquivoXML::~PastaArquivoXML() { ::close(pasta_); }

bool PastaArquivoXML::Ler(const std::string& nome, std::string& texto) const { return LerArquivo(pasta_, nome, texto); }

std::uintmax_t PastaArquivoXML::Tamanho(const std::string& nome) const {
  struct stat info {};
  // Looks at the entry itself, without following a link: a link or a folder counts 0, as a missing
  // file does.
  if (::fstatat(pasta_, nome.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uintmax_t>(info.st_size);
}

}  // namespace kvt::commerce
