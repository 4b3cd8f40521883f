#include "core/types/dica_valor.h"

#include <algorithm>

#include "core/text/format.h"

namespace kvt::core {
namespace {

// The format's tokens as a Brazilian reader writes them: "aaaa" for the
// year, "mm" for the minutes ("nn" in the format).
std::string FormaParaLeitor(std::string forma, char de, char para) {
  std::replace(forma.begin(), forma.end(), de, para);
  return forma;
}

std::string BarrasCodificadas(std::string_view texto) {
  std::string saida;
  for (const char c : texto) saida += c == '/' ? std::string("%2F") : std::string(1, c);
  return saida;
}

}  // namespace

std::string DicaNumero(std::string_view texto, const RegionalFormat& regional) {
  const char decimal = regional.decimalSeparator;
  const char milhar = regional.thousandSeparator;
  const std::size_t posMilhar = texto.rfind(milhar);
  if (posMilhar == std::string_view::npos) return {};
  // A separator of thousands after the decimal one is the other form
  // (1,500.50): the decimal separator is what it got wrong.
  if (texto.find(decimal) == std::string_view::npos || posMilhar > texto.find(decimal)) {
    return Format("o separador decimal é '%s'", std::string(1, decimal));
  }
  std::string semMilhares(texto);
  std::erase(semMilhares, milhar);
  if (regional.ParseFloat(semMilhares)) return Format("os milhares são escritos sem separador (%s)", semMilhares);
  return "os milhares são escritos sem separador";
}

std::string DicaData(const RegionalFormat& regional, LugarData lugar) {
  const std::string data = FormaParaLeitor(regional.dateFormat, 'y', 'a');
  std::string dica = Format("escreva uma data existente no formato %s", data);
  if (lugar == LugarData::TextoComHora) {
    dica += Format(" ou %s %s", data, FormaParaLeitor(regional.timeFormat, 'n', 'm'));
  }
  const std::string exemplo = regional.FormatDate(DateTime::FromDate(2025, 3, 10));
  if (lugar == LugarData::Caminho && exemplo.find('/') != std::string::npos) {
    dica += Format(", com as barras como %%2F no caminho (%s)", BarrasCodificadas(exemplo));
  }
  return dica;
}

std::string Clausula(const std::string& dica) { return dica.empty() ? dica : ": " + dica; }

}  // namespace kvt::core
