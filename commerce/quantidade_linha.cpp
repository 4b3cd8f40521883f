/*
 * Guards a line's quantity by finding the column in the delta, converting it to a number and
 * passing it to the shared range checks, which differ only in whether zero is accepted.
 */
#include "commerce/quantidade_linha.h"

#include <nlohmann/json.hpp>

#include "core/errors/excecoes_web_service.h"
#include "core/json/campo_delta.h"
#include "core/money/validacao_valores.h"

namespace kvt::commerce {

void ExigirQuantidadeDoDelta(const nlohmann::ordered_json& delta, std::string_view coluna, std::string_view campo,
                             bool aceitaZero) {
  const core::Parametros campos = core::ParametrosDoDelta(delta);
  const core::Parametro* quantidade = campos.FindParam(std::string(coluna));
  // An absent or null quantity passes, so a caller that requires one must check that itself.
  if (!quantidade || quantidade->IsNull()) return;
  double valor = 0;
  try {
    valor = quantidade->value.AsReal();
  } catch (const core::ConversionError&) {
    throw core::TExcecoesWebService("%s não é um número válido.", campo);
  }
  if (aceitaZero) {
    core::ExigirFaixa(valor, 0, core::kQuantidadeMaxima, campo);
  } else {
    core::ExigirQuantidadePositiva(valor, campo);
  }
}

}  // namespace kvt::commerce
