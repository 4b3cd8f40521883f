// Notes loaded from XML and INI texts, files and streams.

#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/component/gravacao_documento.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/writer/ini/nfe_ini.h"

namespace kvt::nfe {
namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Just after the end of `fim` searched from `pos`; npos when absent.
std::size_t Depois(std::string_view texto, std::size_t pos, std::string_view fim) {
  const std::size_t achado = texto.find(fim, pos);
  return achado == std::string_view::npos ? achado : achado + fim.size();
}

[[noreturn]] void XmlInvalido(std::string_view motivo, std::size_t pos) {
  throw EKVTNFeException("XML inválido: " + std::string(motivo) + " (posição " + std::to_string(pos + 1) + ")");
}

// Where the element that starts at `inicio` ends (just after its end tag);
// npos when the text ends first.
std::size_t FimDoElemento(std::string_view texto, std::size_t inicio) {
  // Depth rises at a start tag and falls at an end tag: in "<a><b/></a>" it goes to 1, stays 1 at
  // the self-closing b, and returns to 0 at "</a>", where the element ends. Tag names are not
  // compared.
  int profundidade = 0;
  for (std::size_t pos = inicio; pos != std::string_view::npos && pos < texto.size();) {
    pos = texto.find('<', pos);
    if (pos == std::string_view::npos) return pos;
    const std::string_view resto = texto.substr(pos);
    // Comments, CDATA and processing instructions are jumped whole, because a '<' inside them
    // would otherwise be counted as a tag. One left unclosed gives npos, which ends the loop.
    if (resto.starts_with("<!--")) {
      pos = Depois(texto, pos, "-->");
    } else if (resto.starts_with("<![CDATA[")) {
      pos = Depois(texto, pos, "]]>");
    } else if (resto.starts_with("<?")) {
      pos = Depois(texto, pos, "?>");
    } else if (resto.starts_with("<!")) {
      XmlInvalido("declaração não aceita dentro do documento", pos);
    } else {
      const std::size_t fim = FimDaTag(texto, pos);
      if (fim == std::string_view::npos) return fim;
      // `fim` lies just after the '>', so `fim - 2` is the character before it, where a
      // self-closing tag has its slash.
      if (resto.starts_with("</")) {
        --profundidade;
      } else if (texto[fim - 2] != '/') {
        ++profundidade;
      }
      pos = fim;
      if (profundidade == 0) return pos;
    }
  }
  return std::string_view::npos;
}

// The top-level elements of a text that may hold several documents one
// after the other (each with or without its declaration), as their bytes.
// Blanks, comments and declarations between them are skipped; anything
// else outside an element is refused. An element the text leaves open is
// refused when it holds an NFe end tag, and ignored otherwise: there is no
// note in it.
std::vector<std::string_view> Documentos(std::string_view texto) {
  std::vector<std::string_view> documentos;
  std::size_t pos = 0;
  while (true) {
    while (pos < texto.size() && Branco(texto[pos])) ++pos;
    if (pos >= texto.size()) break;
    const std::string_view resto = texto.substr(pos);
    if (resto.front() != '<') XmlInvalido("texto fora de um documento", pos);
    if (resto.starts_with("<?") || resto.starts_with("<!--")) {
      pos = Depois(texto, pos, resto.starts_with("<?") ? "?>" : "-->");
      // `pos` is already npos here, so the start is recovered from the lengths: 100 bytes of text
      // with 40 left in `resto` gives 60.
      if (pos == std::string_view::npos) XmlInvalido("marcação sem fim", texto.size() - resto.size());
      continue;
    }
    if (resto.starts_with("<!")) XmlInvalido("DTD não aceita", pos);
    const std::size_t fim = FimDoElemento(texto, pos);
    if (fim == std::string_view::npos) {
      if (resto.find("</NFe>") != std::string_view::npos) XmlInvalido("documento sem fim", pos);
      break;
    }
    documentos.push_back(texto.substr(pos, fim - pos));
    pos = fim;
  }
  return documentos;
}

void LimiteTamanho(std::size_t tamanho) {
  if (tamanho > kTamanhoMaximoXml) {
    throw EKVTNFeException("XML acima do tamanho máximo aceito (" + std::to_string(kTamanhoMaximoXml) + " bytes)");
  }
}

std::string LerTudo(std::istream& entrada) {
  std::string texto;
  char bloco[65536];
  // The last read usually falls short and fails the stream, yet gcount still holds its bytes:
  // 70000 bytes arrive as 65536, then 4464, then 0, which stops the loop. Checking the size at
  // each block refuses an oversized input without reading it to its end.
  while (entrada.read(bloco, sizeof bloco) || entrada.gcount() > 0) {
    texto.append(bloco, static_cast<std::size_t>(entrada.gcount()));
    LimiteTamanho(texto.size());
  }
  return texto;
}

}  // namespace

bool NotaFiscal::LerXML(std::string_view AXML) {
  SetXMLOriginal(AXML);
  // The reader gets the converted text, not `AXML`, so SetXMLOriginal has to run first.
  leitor_.Leitor.SetArquivo(xmlOriginal_);
  leitor_.LerXml();
  // Empty for an unsigned note. Assinar compares this copy with the rewritten text to put the
  // loaded one back when nothing changed.
  xmlLido_ = xmlAssinado_;
  return true;
}

bool NotaFiscal::LerArqIni(std::string_view AIniString) {
  const TConfiguracoesNFe& c = Configuracoes();
  PadroesNFeIni padroes;
  padroes.versao = VersaoDFToDbl(c.Geral().VersaoDF());
  padroes.tpEmis = c.Geral().FormaEmissao();
  padroes.tpAmb = c.WebServices().Ambiente();
  padroes.modelo = c.Geral().ModeloDFCodigo();
  NFe = LerIni(AIniString, padroes);
  return true;
}

std::string NotaFiscal::GerarNFeIni() {
  if (NumID().size() != 44) GerarXML();
  return nfe::GerarNFeIni(NFe);
}

bool TNotasFiscais::LoadFromString(std::string_view AXMLString, bool AGerarNFe) {
  LimiteTamanho(AXMLString.size());
  const std::string texto = ConteudoDocumentoUTF8(AXMLString);
  // Documentos walks the whole text before the first Add, so a structural error it finds leaves
  // the list unchanged.
  for (const std::string_view documento : Documentos(texto)) {
    if (!LocalizarElemento(documento, "NFe")) continue;
    NotaFiscal& nota = Add();
    try {
      nota.LerXML(documento);
      if (AGerarNFe) nota.GerarXML();
    } catch (...) {
      // Only the note being loaded is dropped; those added from earlier documents of the same text
      // stay.
      notas_.pop_back();
      throw;
    }
  }
  // Notes already in the list count too: with two loaded before, a text holding no NFe still
  // returns true.
  return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
  std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
  if (!arquivo) throw EKVTNFeException("Arquivo não encontrado: " + CaminhoArquivo);
  const int antes = Count();
  const bool carregou = LoadFromString(LerTudo(arquivo), AGerarNFe);
  if (carregou) {
    // Only the notes this file added: with 2 before and 3 loaded, indexes 2 to 4 take the name.
    for (int i = antes; i < Count(); ++i) (*this)[i].NomeArq = CaminhoArquivo;
  }
  return carregou;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
  // seekg does nothing on a stream in a failed state, as one read to its end may be, so the flags
  // are cleared first.
  AStream.clear();
  AStream.seekg(0);
  return LoadFromString(LerTudo(AStream), AGerarNFe);
}

bool TNotasFiscais::LoadFromIni(std::string_view AIniString) {
  NotaFiscal& nota = Add();
  try {
    nota.LerArqIni(AIniString);
  } catch (...) {
    notas_.pop_back();
    throw;
  }
  return Count() > 0;
}

// Only the first note is written, however many the list holds.
std::string TNotasFiscais::GerarIni() { return notas_.empty() ? std::string() : notas_.front()->GerarNFeIni(); }

}  // namespace kvt::nfe
