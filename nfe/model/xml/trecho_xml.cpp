/*
 * Finds one element in a document by scanning its text for tags, without building a tree, so the
 * result is an offset and a length into the original characters. LocalizarElemento walks from "<"
 * to "<", skipping markup that is no element and counting the depth of same-named elements.
 * TextoOriginal cuts out that stretch and converts it to UTF-8.
 */
#include "nfe/model/xml/trecho_xml.h"

#include <algorithm>

#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

// Whether the character ends a tag's name.
bool FimDeNome(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// Returns the text's size when no delimiter follows, so the name's length can be computed without
// a special case.
std::size_t FimDoNome(std::string_view texto, std::size_t inicio) {
  std::size_t fim = inicio;
  while (fim < texto.size() && !FimDeNome(texto[fim])) ++fim;
  return fim;
}

// Where the markup that starts at `pos` ("<!--", "<![CDATA[", "<?",
// "<!") ends, just after its closing text.
std::size_t FimDeMarcacao(std::string_view texto, std::size_t pos) {
  // Unclosed markup yields the text's size, from which the caller's next search finds nothing and
  // its loop ends.
  const auto depois = [&](std::string_view fim) {
    const std::size_t achado = texto.find(fim, pos);
    return achado == std::string_view::npos ? texto.size() : achado + fim.size();
  };
  if (texto.substr(pos, 4) == "<!--") return depois("-->");
  if (texto.substr(pos, 9) == "<![CDATA[") return depois("]]>");
  if (texto.substr(pos, 2) == "<?") return depois("?>");
  return depois(">");
}

// "NFe" and "nfe:NFe" both have the local name "NFe".
bool NomeLocalIgual(std::string_view qualificado, std::string_view nome) {
  // The suffix test alone would accept "procNFe" for "NFe"; its remainder "proc" has no closing
  // colon, so it is refused.
  if (!qualificado.ends_with(nome)) return false;
  const std::string_view prefixo = qualificado.substr(0, qualificado.size() - nome.size());
  return prefixo.empty() || (prefixo.back() == ':' && prefixo.find(':') == prefixo.size() - 1);
}

}  // namespace

// The quote that opened a value is remembered, so in a="x'>y" neither the apostrophe nor the ">"
// inside ends anything.
std::size_t FimDaTag(std::string_view texto, std::size_t pos) {
  char aspas = 0;
  for (std::size_t i = pos; i < texto.size(); ++i) {
    const char c = texto[i];
    if (aspas != 0) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::optional<TrechoXml> LocalizarElemento(std::string_view texto, std::string_view nome) {
  std::optional<std::size_t> inicio;
  int profundidade = 0;
  for (std::size_t pos = texto.find('<'); pos != std::string_view::npos; pos = texto.find('<', pos)) {
    const char seguinte = pos + 1 < texto.size() ? texto[pos + 1] : '\0';
    if (seguinte == '!' || seguinte == '?') {
      pos = FimDeMarcacao(texto, pos);
      continue;
    }
    const bool fecha = seguinte == '/';
    const std::size_t inicioNome = pos + (fecha ? 2 : 1);
    const std::size_t fimNome = FimDoNome(texto, inicioNome);
    // Another element's tag is left at its name: its attributes cannot
    // hold a "<", so the search for the next tag skips them.
    if (!NomeLocalIgual(texto.substr(inicioNome, fimNome - inicioNome), nome)) {
      pos = fimNome;
      continue;
    }
    // An unfinished tag gives npos, which min turns into the text's size so that the offsets below
    // stay within the text.
    const std::size_t fimTag = std::min(FimDaTag(texto, pos), texto.size());
    const bool vazio = !fecha && fimTag >= 2 && texto[fimTag - 2] == '/';
    if (!inicio && !fecha) inicio = pos;
    if (inicio) {
      // Nested elements of the same name are balanced: in "<a><a/></a>" the depth goes 1, 1, 0 and
      // the outer element is returned whole. A lone "<a/>" leaves it at 0 and is returned at once.
      profundidade += fecha ? -1 : (vazio ? 0 : 1);
      if (profundidade == 0) return TrechoXml{*inicio, fimTag - *inicio};
    }
    pos = fimTag;
  }
  return std::nullopt;
}

std::optional<std::string> TextoOriginal(std::string_view documento, std::string_view nome) {
  const std::optional<TrechoXml> trecho = LocalizarElemento(documento, nome);
  if (!trecho) return std::nullopt;
  // The encoding is read from the whole document, because the extracted element does not carry the
  // XML declaration.
  return TrechoEmUtf8(documento.substr(trecho->inicio, trecho->tamanho), CodificacaoDeLeitura(documento));
}

}  // namespace kvt::nfe
