#include "commerce/invoices/arquivo_xml_nfe.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "core/errors/excecoes_web_service.h"
#include "nfe/model/codes/chave_acesso.h"

namespace kvt::commerce {
namespace {

namespace fs = std::filesystem;

bool SoDigitos(std::string_view texto) {
  if (texto.empty()) return false;
  for (char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string Chave(std::string_view chave) {
  ExigirChaveAcesso(chave);
  return std::string(chave);
}

}  // namespace

fs::path PastaXMLs() {
  const fs::path pasta = ConfiguracaoEmissaoNFeAtual().pastaXMLs;
  std::error_code erro;
  fs::create_directories(pasta, erro);
  if (erro || !fs::is_directory(pasta, erro)) {
    throw core::TExcecoesWebService("Não foi possível criar a pasta de XMLs no servidor.");
  }
  return pasta;
}

void ExigirChaveAcesso(std::string_view chave) {
  if (!nfe::ValidarChaveAcesso(chave)) {
    throw core::TExcecoesWebService("Chave de acesso inválida: %s", std::string(chave.substr(0, 60)));
  }
}

std::string NomeArquivoNFe(std::string_view chave) { return Chave(chave) + "-nfe.xml"; }
std::string NomeArquivoCancelamento(std::string_view chave) { return "CANCELAMENTO_" + Chave(chave) + ".xml"; }
std::string NomeArquivoRetornoCancelamento(std::string_view chave) {
  return "CANCELAMENTO_RET_" + Chave(chave) + ".xml";
}
std::string NomeArquivoCCe(int sequencia, std::string_view chave) {
  return "CCE_" + std::to_string(sequencia) + "_" + Chave(chave) + ".xml";
}
std::string NomeArquivoRetornoCCe(int sequencia, std::string_view chave) {
  return "CCE_" + std::to_string(sequencia) + "_RET_" + Chave(chave) + ".xml";
}
std::string NomeArquivoInutilizacao(std::string_view protocolo) {
  if (!SoDigitos(protocolo)) {
    throw core::TExcecoesWebService("Protocolo inválido: %s", std::string(protocolo.substr(0, 60)));
  }
  return "INUTILIZACAO_" + std::string(protocolo) + ".xml";
}
std::string NomeArquivoConsulta(std::string_view chave) { return "CONSULTA_" + Chave(chave) + ".xml"; }

void GravarArquivoXML(const std::string& nome, std::string_view texto) {
  const fs::path final = PastaXMLs() / nome;
  fs::path temporario = final;
  temporario += ".tmp";
  {
    std::ofstream saida(temporario, std::ios::binary | std::ios::trunc);
    saida.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    saida.close();
    if (!saida) {
      std::error_code ignorado;
      fs::remove(temporario, ignorado);
      throw core::TExcecoesWebService("Não foi possível gravar o arquivo %s no servidor.", nome);
    }
  }
  std::error_code erro;
  fs::rename(temporario, final, erro);
  if (erro) {
    fs::remove(temporario, erro);
    throw core::TExcecoesWebService("Não foi possível gravar o arquivo %s no servidor.", nome);
  }
}

std::string LerArquivoXML(const std::string& nome) {
  // One read of the file's whole size: the period's listing reads
  // thousands of these.
  const std::string caminho = (PastaXMLs() / nome).string();
  std::FILE* arquivo = std::fopen(caminho.c_str(), "rb");
  if (!arquivo) return {};
  std::string texto;
  struct stat estado {};
  if (fstat(fileno(arquivo), &estado) == 0 && estado.st_size > 0) {
    texto.resize(static_cast<std::size_t>(estado.st_size));
    texto.resize(std::fread(texto.data(), 1, texto.size(), arquivo));
  }
  // A file still growing, or one whose size the system does not give.
  char resto[4096];
  for (std::size_t lido; (lido = std::fread(resto, 1, sizeof resto, arquivo)) > 0;) texto.append(resto, lido);
  const bool falhou = std::ferror(arquivo) != 0;
  std::fclose(arquivo);
  if (falhou) throw core::TExcecoesWebService("Não foi possível ler o arquivo %s no servidor.", nome);
  return texto;
}

}  // namespace kvt::commerce
