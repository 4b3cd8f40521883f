#pragma once
// REST paths: "/kvt/rest/<Class>/<Method>/<arg>/<arg>...". The raw path is
// split at "/" first and each piece is percent-decoded afterwards, so an
// argument may carry an encoded "/" (dates travel as "01%2F02%2F2024").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::server::http {

struct CaminhoRest {
  std::string classe;
  std::string metodo;
  std::vector<std::string> argumentos;  // decoded
};

// The path of a request target (the query left out).
std::string_view CaminhoDoAlvo(std::string_view alvo);

// True for paths under "/kvt/", the only ones the dispatcher serves (any
// other gets 404 before the caller logs in).
bool NoContextoKvt(std::string_view caminho);

// "%41" -> "A"; a "%" not followed by two hex digits gives nothing.
std::optional<std::string> DecodificarPercentual(std::string_view texto);

enum class ErroCaminho { ForaDoRest, SemMetodo, CodificacaoInvalida };

struct CaminhoSeparado {
  std::optional<CaminhoRest> caminho;
  ErroCaminho erro = ErroCaminho::ForaDoRest;  // when there is no caminho
};

// The class, the method and the arguments of a path under "/kvt/rest/".
// A trailing "/" adds no argument (a missing argument reads as empty anyway).
CaminhoSeparado SepararCaminhoRest(std::string_view caminho);

// The path as the request trace shows it: arguments holding JSON (the
// parameters of a query, which may carry personal data) are replaced by a
// placeholder, and an argument longer than kTamanhoMaximoArgumentoLog
// bytes (as sent) by its length.
std::string CaminhoParaLog(std::string_view caminho);

inline constexpr std::string_view kParametrosOmitidos = "(parâmetros omitidos)";
inline constexpr std::size_t kTamanhoMaximoArgumentoLog = 200;

}  // namespace kvt::server::http
