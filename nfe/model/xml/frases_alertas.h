#pragma once
// A validation alert of the XML writer as the sentence a user reads: the
// field in words, the rule it broke and its bounds ("A correção deve ter de
// 15 a 1.000 caracteres."), without the XML path, the layout's ids or the
// element's name. The writer's raw alert line stays for the log, where it
// tells a developer which element it was.

#include <optional>
#include <string>
#include <string_view>

#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

// The rules the writer checks on every field; an alert's text starts with
// one of them, followed by the value in brackets where there was one.
inline constexpr std::string_view kNenhumValor = "Nenhum valor informado";
inline constexpr std::string_view kMenorQueMinimo = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view kMaiorQueMaximo = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";
// The alert of a value the schema refuses, followed by the value in brackets.
inline constexpr std::string_view kRecusadoPeloEsquema = "Conteúdo recusado pelo esquema";

// What the writer knew when it raised one alert.
struct DetalheAlerta {
  std::string linha;  // the raw line, as TGerador::ListaDeAlertas holds it
  std::string id;
  std::string tag;
  std::string descricao;
  std::string alerta;  // the rule's text, the value in brackets after it
  TnfeTipoCampo tipo = tcStr;
  // The bounds of the length the field was checked against, when a length
  // rule raised the alert.
  std::optional<int> minimo;
  std::optional<int> maximo;
};

std::string FraseDoAlerta(const DetalheAlerta& detalhe);

// The sentence of a raw line whose details are not known any more (a line
// a caller rewrote): its rule, under the writer's default alert format.
std::string FraseDaLinha(std::string_view linha);

}  // namespace kvt::nfe
