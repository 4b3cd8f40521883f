/*
 * Refuses, by throwing, a discount outside the range its kind allows; a plain return means that it
 * fits or that the kind is neither 0 nor 1.
 */
#include "commerce/desconto_valido.h"

#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/types/regional.h"

namespace kvt::commerce {

void ExigirDescontoValido(int tipo, double desconto, double valorDescontavel) {
  if (tipo == 0) {
    core::ExigirFaixa(desconto, 0, 100, "O percentual de desconto");
    return;
  }
  if (tipo != 1) return;
  core::ExigirValorNaoNegativo(desconto, "O valor do desconto");
  // Stored values are kept to 4 decimals: a discount equal to the value
  // there still fits.
  if (desconto > valorDescontavel + 0.00005) {
    // For a base of 10, a discount of 10.00004 is within half a unit of the fourth decimal and
    // passes, while 10.0001 ends here.
    const core::RegionalFormat& regional = core::Regional();
    throw core::TExcecoesWebService("O valor do desconto (%s) não pode ser maior que o valor a que se aplica (%s).",
                                    regional.FormatFixed(desconto, 2, true),
                                    regional.FormatFixed(valorDescontavel, 2, true));
  }
}

}  // namespace kvt::commerce
