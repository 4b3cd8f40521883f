/*
 * Builds the full text of an e-mail and supplies the Base64 and address-splitting helpers.
 * MontarMensagemMime reads the attached files first, writes the headers, then adds either the body
 * alone or a multipart/mixed holding the body, the files and the attachments from memory. Bodies
 * and attachments travel in Base64, so their content cannot imitate a boundary line. The lists
 * `destinos` and `copias` go into the headers as given, so they must come from SepararEnderecos,
 * which refuses line breaks inside an address.
 */
#include "core/mail/mensagem_mime.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

constexpr const char* kQuebra = "\r\n";
// A Base64 line of MIME carries 57 bytes (76 characters).
constexpr std::size_t kBytesPorLinha = 57;
// Bytes of text in one encoded word, so that the word stays within 75 characters.
constexpr std::size_t kBytesPorPalavra = 45;

bool SoAscii(std::string_view texto) {
  for (const char c : texto) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A header value never starts another header.
std::string SemQuebras(std::string_view valor) {
  std::string limpo;
  for (const char c : valor) {
    if (c != '\r' && c != '\n') limpo += c;
  }
  return limpo;
}

// RFC 2047 words, split only between whole characters.
std::string PalavrasCodificadas(std::string_view texto) {
  std::string out;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = inicio;
    while (fim < texto.size()) {
      const std::size_t passo = LerCaractereUTF8(texto, fim).bytes;
      // 45 bytes give 60 Base64 characters, and the 12 of "=?UTF-8?B?" and "?=" make 72. With 44
      // bytes taken, a 2-byte character would reach 46, so it starts the next word whole.
      if (fim + passo - inicio > kBytesPorPalavra) break;
      fim += passo;
    }
    // The line break and blank fold the header. Readers drop white space between adjacent encoded
    // words, so the text joins again without a gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(texto.substr(inicio, fim - inicio)) + "?=";
    inicio = fim;
  }
  return out;
}

std::string ValorCabecalho(std::string_view valor) {
  const std::string limpo = SemQuebras(valor);
  return SoAscii(limpo) ? limpo : PalavrasCodificadas(limpo);
}

// A display name beside an address: quoted when plain, encoded otherwise.
std::string Endereco(std::string_view nome, std::string_view endereco) {
  const std::string limpo = SemQuebras(nome);
  if (TrimView(limpo).empty()) return "<" + std::string(endereco) + ">";
  if (!SoAscii(limpo)) return PalavrasCodificadas(limpo) + " <" + std::string(endereco) + ">";
  std::string citado = "\"";
  for (const char c : limpo) {
    // Inside a quoted string these two need a backslash before them: A"B is written "A\"B".
    if (c == '"' || c == '\\') citado += '\\';
    citado += c;
  }
  return citado + "\" <" + std::string(endereco) + ">";
}

std::string ListaEnderecos(const std::vector<std::string>& enderecos) {
  std::string out;
  for (const std::string& e : enderecos) out += (out.empty() ? "" : ", ") + e;
  return out;
}

std::string Base64EmLinhas(std::string_view dados) {
  std::string out;
  // 100 bytes give lines of 57 and 43 bytes, which are 76 and 60 characters. As 57 is a multiple
  // of 3, padding can appear only on the last line; empty data gives no line.
  for (std::size_t i = 0; i < dados.size(); i += kBytesPorLinha) {
    out += Base64(dados.substr(i, kBytesPorLinha));
    out += kQuebra;
  }
  return out;
}

std::string DataRFC5322(std::time_t agora) {
  std::tm utc{};
  // UTC matches the fixed "+0000" below, and gmtime_r fills a local buffer, so threads do not
  // share one.
  gmtime_r(&agora, &utc);
  // RFC 5322 wants English names, which must not follow the process's locale.
  static const char* const kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char texto[64];
  std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDias[utc.tm_wday], utc.tm_mday,
                kMeses[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return texto;
}

std::string Aleatorio() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // 16 bytes become 32 hexadecimal digits, plus one place for the closing zero.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

std::string Dominio(std::string_view endereco) {
  const std::size_t arroba = endereco.rfind('@');
  return arroba == std::string_view::npos ? std::string("kvt") : std::string(endereco.substr(arroba + 1));
}

// The tag must stand bare: "<html>" matches, while "<html lang=...>" alone leaves the body as
// plain text.
bool CorpoHtml(std::string_view corpo) { return UpperAscii(corpo).find("<HTML>") != std::string::npos; }

std::string Parte(std::string_view tipo, std::string_view conteudo) {
  // The second of the two breaks in a row is the empty line that ends the part's headers.
  // Base64EmLinhas closes its last line, so a boundary can follow at once.
  return "Content-Type: " + std::string(tipo) + kQuebra + "Content-Transfer-Encoding: base64" + kQuebra + kQuebra +
         Base64EmLinhas(conteudo);
}

std::string ParteCorpo(const MensagemEmail& m, const std::string& fronteira) {
  const std::string tipo = CorpoHtml(m.corpo) ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8";
  if (m.textoAlternativo.empty()) return Parte(tipo, m.corpo);
  const std::string alt = fronteira + "-alt";
  // The plain version comes first because readers prefer the last alternative they can show.
  return "Content-Type: multipart/alternative; boundary=\"" + alt + "\"" + kQuebra + kQuebra + "--" + alt + kQuebra +
         Parte("text/plain; charset=UTF-8", m.textoAlternativo) + "--" + alt + kQuebra + Parte(tipo, m.corpo) +
         "--" + alt + "--" + kQuebra;
}

std::string ParteAnexo(std::string_view nome, std::string_view tipo, std::string_view conteudo) {
  std::string nomeSeguro = SemQuebras(nome);
  // The name stands between quotes in both headers, where a quote would end it early: a"b.pdf
  // becomes a_b.pdf.
  for (char& c : nomeSeguro) {
    if (c == '"' || c == '\\') c = '_';
  }
  const std::string nomeCabecalho = SoAscii(nomeSeguro) ? nomeSeguro : PalavrasCodificadas(nomeSeguro);
  return "Content-Type: " + SemQuebras(tipo) + "; name=\"" + nomeCabecalho + "\"" + kQuebra +
         "Content-Disposition: attachment; filename=\"" + nomeCabecalho + "\"" + kQuebra +
         "Content-Transfer-Encoding: base64" + kQuebra + kQuebra + Base64EmLinhas(conteudo);
}

std::string LerArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw FalhaEmail(kFalhaAnexo, "Não foi possível ler o arquivo anexo " + caminho + ".");
  std::ostringstream conteudo;
  // An empty file sets the fail bit of `conteudo`, not of `in`, so it becomes an empty attachment
  // and not an error.
  conteudo << in.rdbuf();
  if (in.bad()) throw FalhaEmail(kFalhaAnexo, "Não foi possível ler o arquivo anexo " + caminho + ".");
  return conteudo.str();
}

std::string NomeDoArquivo(const std::string& caminho) {
  // Both separators count, so "C:\docs\nota.xml" and "/docs/nota.xml" give "nota.xml".
  const std::size_t barra = caminho.find_last_of("/\\");
  return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

}  // namespace

std::string Base64(std::string_view dados) {
  std::string out(sodium_base64_encoded_len(dados.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The length libsodium gives includes the closing zero: 3 bytes reserve 5 places for 4
  // characters, and this drops the extra one.
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::vector<std::string> SepararEnderecos(std::string_view lista) {
  std::vector<std::string> enderecos;
  std::size_t inicio = 0;
  while (inicio <= lista.size()) {
    std::size_t fim = lista.find_first_of(",;", inicio);
    if (fim == std::string_view::npos) fim = lista.size();
    const std::string_view item = TrimView(lista.substr(inicio, fim - inicio));
    inicio = fim + 1;
    if (item.empty()) continue;
    const std::size_t arroba = item.find('@');
    // Needs text on both sides of the "@", so "@x.com" and "ana@" fail. The refused characters
    // include those that could close the "<...>" put around an address or start a new header line.
    const bool valido = arroba != std::string_view::npos && arroba > 0 && arroba + 1 < item.size() &&
                        item.find_first_of(" \t\r\n<>\"()[]\\:") == std::string_view::npos;
    if (!valido) {
      // One bad address refuses the whole list, so nothing goes to just some of the recipients.
      throw FalhaEmail(kFalhaEnvio, "Endereço de e-mail inválido: \"" + std::string(item) + "\".");
    }
    enderecos.emplace_back(item);
  }
  return enderecos;
}

std::string MontarMensagemMime(const MensagemEmail& m, const std::vector<std::string>& destinos,
                               const std::vector<std::string>& copias, std::time_t agora) {
  std::vector<std::string> arquivos;
  for (const std::string& caminho : m.arquivos) arquivos.push_back(LerArquivo(caminho));
  const std::string origem(TrimView(m.emailOrigem));
  std::string texto = "Date: " + DataRFC5322(agora) + kQuebra;
  texto += "From: " + Endereco(m.nomeOrigem, origem) + kQuebra;
  texto += "Reply-To: <" + SemQuebras(m.responderPara.empty() ? origem : m.responderPara) + ">" + kQuebra;
  texto += "To: " + ListaEnderecos(destinos) + kQuebra;
  if (!copias.empty()) texto += "Cc: " + ListaEnderecos(copias) + kQuebra;
  texto += "Subject: " + ValorCabecalho(m.assunto) + kQuebra;
  texto += "Message-ID: <" + Aleatorio() + "@" + SemQuebras(Dominio(origem)) + ">" + kQuebra;
  texto += std::string("MIME-Version: 1.0") + kQuebra;
  // The standard Base64 alphabet has no "_", so this text cannot occur in encoded content.
  const std::string fronteira = "=_kvt_" + Aleatorio();
  // The header block is still open here: the Content-Type that ParteCorpo writes first becomes the
  // message's own.
  if (arquivos.empty() && m.anexos.empty()) return texto + ParteCorpo(m, fronteira);
  texto += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"" + kQuebra + kQuebra;
  texto += "--" + fronteira + kQuebra + ParteCorpo(m, fronteira);
  // `arquivos` was filled in the order of m.arquivos, so one index pairs each content with its
  // name.
  for (std::size_t i = 0; i < arquivos.size(); ++i) {
    texto += "--" + fronteira + kQuebra + ParteAnexo(NomeDoArquivo(m.arquivos[i]), "application/octet-stream",
                                                     arquivos[i]);
  }
  for (const AnexoMemoria& a : m.anexos) texto += "--" + fronteira + kQuebra + ParteAnexo(a.nome, a.tipo, a.conteudo);
  // The trailing "--" marks the end of the last part.
  return texto + "--" + fronteira + "--" + kQuebra;
}

}  // namespace kvt::core
