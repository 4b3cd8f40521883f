#pragma once
// Support of the message tests: answers in the tax authorities' layouts
// and the compressed forms their documents travel in.

#include <string>
#include <string_view>

#include "nfe/services/messages/inutilizacao.h"

namespace kvt::nfe::teste_mensagens {

inline constexpr std::string_view kNs = "http://www.portalfiscal.inf.br/nfe";

// The element `nome` cut out of a text (from its first start tag to its
// first end tag).
std::string Elemento(const std::string& texto, std::string_view nome);

// An answer inside the SOAP 1.2 envelope a service returns it in.
std::string NoEnvelope(std::string_view resposta);

// Whether the writer raised an alert with that field id whose line holds
// `mensagem`.
bool TemAlerta(const TGerador& g, std::string_view id, std::string_view mensagem);

// The bytes compressed as gzip, as a zlib stream, or as the only entry of
// a zip archive.
std::string Gzip(std::string_view dados);
std::string Zlib(std::string_view dados);
std::string Zip(std::string_view dados);

// A voiding request of numbers 10 to 12 of series 1, model 55, state 35,
// 2024, in homologation, with the signature values the schema wants (the
// signing layer's, not a real signature).
void PreencherInutilizacao(TinutNFe& inut);

}  // namespace kvt::nfe::teste_mensagens
