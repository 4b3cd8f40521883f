#pragma once
// The archive of the issued documents: one folder ("PastaXMLs") holding
// each document the issuing module sends or receives, named after its
// access key, beside the copies the database keeps of the main ones. Texts
// go to disk as the bytes they are (UTF-8, never converted), each written
// through core::GravacaoArquivo (a temporary file of the folder, renamed),
// so that a reader never sees half a document and no planted link is
// followed. Names are built only from checked keys, digits and
// sequences: nothing a caller sends becomes a path.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvt::commerce {

// The archive folder, made with its parents when missing; one that cannot
// be made: "Não foi possível criar a pasta de XMLs no servidor.".
std::filesystem::path PastaXMLs();

// A valid access key (44 digits with its check digit), else the REST error
// "Chave de acesso inválida: " + the key.
void ExigirChaveAcesso(std::string_view chave);

// File names; the key must be valid, the protocol digits only.
std::string NomeArquivoNFe(std::string_view chave);                        // key + "-nfe.xml"
std::string NomeArquivoCancelamento(std::string_view chave);               // "CANCELAMENTO_" + key + ".xml"
std::string NomeArquivoRetornoCancelamento(std::string_view chave);        // "CANCELAMENTO_RET_" + key + ".xml"
std::string NomeArquivoCCe(int sequencia, std::string_view chave);         // "CCE_" + seq + "_" + key + ".xml"
std::string NomeArquivoRetornoCCe(int sequencia, std::string_view chave);  // "CCE_" + seq + "_RET_" + key + ".xml"
std::string NomeArquivoInutilizacao(std::string_view protocolo);           // "INUTILIZACAO_" + protocol + ".xml"
std::string NomeArquivoConsulta(std::string_view chave);                   // "CONSULTA_" + key + ".xml"

// Writes `texto` as the archive file `nome` (replacing a file of that name;
// a link there is refused). A failure is the REST error naming the file.
void GravarArquivoXML(const std::string& nome, std::string_view texto);
// The text of the archive file `nome`; empty when it does not exist.
std::string LerArquivoXML(const std::string& nome);

// The archive folder held open, for a caller that reads many of its files:
// each name is looked up in the folder alone.
class PastaArquivoXML {
 public:
  PastaArquivoXML();  // PastaXMLs(), with its error
  ~PastaArquivoXML();
  PastaArquivoXML(const PastaArquivoXML&) = delete;
  PastaArquivoXML& operator=(const PastaArquivoXML&) = delete;

  // The file `nome` into `texto` (its room reused); false when the file is
  // missing or empty.
  bool Ler(const std::string& nome, std::string& texto) const;
  // The bytes of the file `nome`; 0 when it is missing.
  std::uintmax_t Tamanho(const std::string& nome) const;

 private:
  int pasta_;
};

}  // namespace kvt::commerce
