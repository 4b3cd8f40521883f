/*
 * Takes the target of an HTTP request apart: the path is cut from its query, tested against the
 * server's prefixes and split at its slashes into a class, a method and their arguments, each
 * percent-decoded on its own. A second walk over the same path builds the text for the log, hiding
 * or shortening arguments. The functions share no state, and a path that cannot be read is
 * reported through the returned value.
 */
#include "server/http/caminho_rest.h"

#include "core/text/ascii.h"

namespace kvt::server::http {
namespace {

constexpr std::string_view kContexto = "/kvt/";
constexpr std::string_view kPrefixoRest = "/kvt/rest/";

bool ComecaCom(std::string_view texto, std::string_view prefixo) {
  return texto.size() >= prefixo.size() && core::EqualsIgnoreAsciiCase(texto.substr(0, prefixo.size()), prefixo);
}

int ValorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result is never empty: an empty text gives one empty piece. Only one trailing slash is
// forgiven, so "A/B/" gives A and B, while "A/B//" keeps an empty third piece, an empty argument.
std::vector<std::string_view> Pedacos(std::string_view texto) {
  std::vector<std::string_view> pedacos;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t barra = texto.find('/', inicio);
    if (barra == std::string_view::npos) {
      pedacos.push_back(texto.substr(inicio));
      break;
    }
    pedacos.push_back(texto.substr(inicio, barra - inicio));
    inicio = barra + 1;
  }
  if (pedacos.size() > 1 && pedacos.back().empty()) pedacos.pop_back();
  return pedacos;
}

bool PareceJson(const std::string& texto) {
  const std::string_view t = core::TrimView(texto);
  return !t.empty() && (t.front() == '[' || t.front() == '{');
}

}  // namespace

// Without a '?' the find gives npos and the whole target is kept. The result is a view into
// `alvo`, which must outlive it.
std::string_view CaminhoDoAlvo(std::string_view alvo) { return alvo.substr(0, alvo.find('?')); }

bool NoContextoKvt(std::string_view caminho) { return ComecaCom(caminho, kContexto); }

// "%4A" gives 4 * 16 + 10 = 74, 'J'. A '%' without two hex digits after it fails the whole text;
// '+' stays as it is, and the decoded bytes may be any, zero included.
std::optional<std::string> DecodificarPercentual(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '%') {
      saida += texto[i];
      continue;
    }
    if (i + 2 >= texto.size()) return std::nullopt;
    const int alto = ValorHex(texto[i + 1]);
    const int baixo = ValorHex(texto[i + 2]);
    if (alto < 0 || baixo < 0) return std::nullopt;
    saida += static_cast<char>(alto * 16 + baixo);
    i += 2;
  }
  return saida;
}

CaminhoSeparado SepararCaminhoRest(std::string_view caminho) {
  if (!ComecaCom(caminho, kPrefixoRest)) return {std::nullopt, ErroCaminho::ForaDoRest};
  const std::vector<std::string_view> pedacos = Pedacos(caminho.substr(kPrefixoRest.size()));
  if (pedacos.size() < 2 || pedacos[0].empty() || pedacos[1].empty()) return {std::nullopt, ErroCaminho::SemMetodo};
  std::vector<std::string> decodificados;
  decodificados.reserve(pedacos.size());
  // Decoded only after the split, so that "a%2Fb" stays one argument, "a/b".
  for (const std::string_view p : pedacos) {
    std::optional<std::string> d = DecodificarPercentual(p);
    if (!d) return {std::nullopt, ErroCaminho::CodificacaoInvalida};
    decodificados.push_back(std::move(*d));
  }
  CaminhoRest r;
  r.classe = std::move(decodificados[0]);
  r.metodo = std::move(decodificados[1]);
  r.argumentos.assign(std::make_move_iterator(decodificados.begin() + 2), std::make_move_iterator(decodificados.end()));
  // The error here only fills its place: success is told by the path being present.
  return {std::move(r), ErroCaminho::ForaDoRest};
}

std::string CaminhoParaLog(std::string_view caminho) {
  if (!ComecaCom(caminho, kPrefixoRest)) return std::string(caminho);
  std::string saida(caminho.substr(0, kPrefixoRest.size()));
  std::size_t inicio = kPrefixoRest.size();
  std::size_t indice = 0;
  // With `<=`, a path ending in a slash gets one last, empty piece, which adds nothing.
  while (inicio <= caminho.size()) {
    std::size_t barra = caminho.find('/', inicio);
    if (barra == std::string_view::npos) barra = caminho.size();
    const std::string_view pedaco = caminho.substr(inicio, barra - inicio);
    // Class and method names are never hidden.
    const std::optional<std::string> decodificado = DecodificarPercentual(pedaco);
    // An argument that cannot be decoded is hidden too, as it cannot be tested for JSON.
    if (indice >= 2 && (!decodificado || PareceJson(*decodificado))) {
      saida += kParametrosOmitidos;
    } else if (indice >= 2 && pedaco.size() > kTamanhoMaximoArgumentoLog) {
      // A whole document sent as an argument (an XML): its size tells
      // enough, its content does not belong in the log.
      saida += "(" + std::to_string(pedaco.size()) + " bytes)";
    } else {
      // Written still encoded, so an encoded line break cannot split the log line.
      saida += pedaco;
    }
    if (barra < caminho.size()) saida += '/';
    inicio = barra + 1;
    ++indice;
  }
  return saida;
}

}  // namespace kvt::server::http
