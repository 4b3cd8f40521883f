#pragma once
// The largest answer the server sends, counted as the bytes that go to the
// client (a text's escapes included). Every answer that may grow with what
// is stored (a read's rows, a file, a list of files) is held to it before
// it is built or while it is, and one past it is refused with a sentence
// that names the bound and says how to ask for less.

#include <cstddef>
#include <string_view>

namespace kvt::core {

// 64 MB unless the server's settings say otherwise; set once at start.
inline constexpr std::size_t kTamanhoMaximoRespostaPadrao = std::size_t{64} << 20;
void DefinirTamanhoMaximoResposta(std::size_t bytes);
std::size_t TamanhoMaximoResposta();

// How to ask a read for less.
inline constexpr char kPecaMenosRegistros[] =
    "Peça menos de cada vez: menos registros (um filtro, uma chave ou uma quantidade de registros) ou menos campos.";

// "A resposta de <resposta> passaria do tamanho máximo de N MB que o servidor
// responde (TamanhoMaximoRespostaMB). <comoPedirMenos>"
[[noreturn]] void RecusarRespostaGrande(std::string_view resposta, std::string_view comoPedirMenos);
// The same when `bytes` pass the bound.
void ConferirTamanhoResposta(std::size_t bytes, std::string_view resposta, std::string_view comoPedirMenos);

}  // namespace kvt::core
