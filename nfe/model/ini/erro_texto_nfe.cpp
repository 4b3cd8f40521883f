/*
 * Composes the error's message from whichever parts of the location are known, and keeps each part
 * for the caller to read separately.
 */
#include "nfe/model/ini/erro_texto_nfe.h"

#include <utility>

namespace kvt::nfe {
namespace {

// "Linha 12, seção [Produto001], chave "qCom", valor "1.234,5": número inválido"
std::string Mensagem(int linha, const std::string& secao, const std::string& chave, const std::string& valor,
                     const std::string& motivo) {
  std::string texto;
  // The comma goes only between parts, so a missing line or section leaves no stray separator.
  auto parte = [&texto](const std::string& p) { texto += (texto.empty() ? "" : ", ") + p; };
  if (linha > 0) parte("Linha " + std::to_string(linha));
  if (!secao.empty()) parte("seção [" + secao + "]");
  if (!chave.empty()) parte("chave \"" + chave + "\"");
  if (!valor.empty()) parte("valor \"" + valor + "\"");
  return texto.empty() ? motivo : texto + ": " + motivo;
}

}  // namespace

// The base class is initialized first, so the message is built from the strings before they are
// moved into the members.
ErroTextoNFe::ErroTextoNFe(int linha, std::string secao, std::string chave, std::string valor, std::string motivo)
    : std::runtime_error(Mensagem(linha, secao, chave, valor, motivo)),
      linha_(linha),
      secao_(std::move(secao)),
      chave_(std::move(chave)),
      valor_(std::move(valor)),
      motivo_(std::move(motivo)) {}

}  // namespace kvt::nfe
