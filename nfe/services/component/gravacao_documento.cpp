/*
 * Turns a document's text into UTF-8 and puts it on disk under a checked name. The name is checked
 * before the folder is made, so a bad name leaves nothing behind. The content is written in full
 * before it is published, either over the existing file or under the first free numbered name.
 * Conversion is a separate step: the writer stores the bytes it is given.
 */
#include "nfe/services/component/gravacao_documento.h"

#include "core/files/gravacao_arquivo.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The number goes before the last dot: "a.b.xml" with 2 gives "a.b-2.xml". A name without a dot
// gets it at the end.
std::string NomeNumerado(std::string_view nome, int numero) {
  const std::size_t ponto = nome.rfind('.');
  const std::string_view base = ponto == std::string_view::npos ? nome : nome.substr(0, ponto);
  const std::string_view extensao = ponto == std::string_view::npos ? std::string_view() : nome.substr(ponto);
  return std::string(base) + "-" + std::to_string(numero) + std::string(extensao);
}

}  // namespace

void ValidarNomeArquivoDocumento(std::string_view nome) {
  if (nome.empty()) throw EKVTDFeException("Nome de arquivo não informado");
  // Two dots in a row are refused anywhere, so "a..b.xml" is invalid too.
  bool valido = nome != "." && nome.find("..") == std::string_view::npos;
  for (const char c : nome) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) valido = false;
  }
  if (!valido) throw EKVTDFeException("Nome de arquivo inválido: " + std::string(nome));
}

std::string ConteudoDocumentoUTF8(std::string_view conteudo) {
  std::string texto(SemMarcaDeOrdem(conteudo));
  for (std::size_t pos; (pos = texto.find("<-><->")) != std::string::npos;) texto.erase(pos, 6);
  const std::string codificacao = CodificacaoDeclarada(texto);
  if (core::EqualsIgnoreAsciiCase(codificacao, "UTF-8")) return texto;
  std::string_view corpo(texto);
  // The old declaration must go, as XML allows only one and it would name the wrong encoding.
  if (corpo.starts_with("<?xml")) {
    const std::size_t fim = corpo.find("?>");
    if (fim != std::string_view::npos) corpo = core::TrimView(corpo.substr(fim + 2));
  }
  std::string saida(kDeclaracaoUTF8);
  // Bytes that are valid UTF-8 are kept even under another declared encoding, since converting
  // them again would garble the accents.
  if (core::UTF8Valido(corpo)) {
    saida.append(corpo);
  } else {
    saida.append(TrechoEmUtf8(corpo, codificacao.empty() ? "WINDOWS-1252" : codificacao));
  }
  return saida;
}

fs::path GravarDocumento(const fs::path& pasta, std::string_view nome, std::string_view conteudo, bool sobrescrever) {
  ValidarNomeArquivoDocumento(nome);
  fs::create_directories(pasta);
  fs::path destino = pasta / std::string(nome);
  core::GravacaoArquivo gravacao(destino);
  gravacao.Escrever(conteudo);
  if (sobrescrever) {
    gravacao.Publicar();
    return destino;
  }
  // A name already taken is never replaced, so two writers of the same
  // name cannot overwrite each other either.
  for (int numero = 2; !gravacao.PublicarSeNovo(destino); ++numero) destino = pasta / NomeNumerado(nome, numero);
  // Numbers are added to the original name, never to a numbered one: with "nota.xml" and
  // "nota-2.xml" taken, this is "nota-3.xml".
  return destino;
}

}  // namespace kvt::nfe
