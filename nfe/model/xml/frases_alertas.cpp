#include "nfe/model/xml/frases_alertas.h"

#include <array>
#include <utility>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/regional.h"

namespace kvt::nfe {
namespace {

// The fields a user fills in, by element name, in the words the screens
// use, each with its article so that a sentence can start with it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kCamposEmPalavras{{
    {"xCorrecao", "a correção"},
    {"xJust", "a justificativa"},
    {"xCondUso", "a condição de uso"},
    {"descEvento", "a descrição do evento"},
    {"nProt", "o número do protocolo"},
    {"chNFe", "a chave de acesso"},
    {"nSeqEvento", "a sequência do evento"},
    {"idLote", "o número do lote"},
    {"CNPJ", "o CNPJ"},
    {"CPF", "o CPF"},
    {"IE", "a inscrição estadual"},
    {"UF", "a UF"},
    {"mod", "o modelo"},
    {"serie", "a série"},
    {"ano", "o ano"},
    {"nNFIni", "o número inicial"},
    {"nNFFin", "o número final"},
    {"xNome", "o nome"},
    {"xFant", "o nome fantasia"},
    {"xLgr", "o logradouro"},
    {"nro", "o número do endereço"},
    {"xCpl", "o complemento do endereço"},
    {"xBairro", "o bairro"},
    {"xMun", "o município"},
    {"CEP", "o CEP"},
    {"fone", "o telefone"},
    {"email", "o e-mail"},
    {"xProd", "a descrição do produto"},
    {"infCpl", "as informações complementares"},
    {"infAdFisco", "as informações de interesse do fisco"},
}};

// The field in words: the screens' name where known, else the layout's
// description, else the element's name.
std::string CampoEmPalavras(const DetalheAlerta& d) {
  for (const auto& [tag, palavras] : kCamposEmPalavras) {
    if (tag == d.tag) return std::string(palavras);
  }
  const std::string_view descricao = core::TrimView(d.descricao);
  const bool temLetras =
      descricao.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
  return "o campo " + std::string(temLetras ? descricao : core::TrimView(d.tag));
}

std::string Maiuscula(std::string texto) {
  if (!texto.empty()) texto[0] = core::UpperAscii(texto.substr(0, 1))[0];
  return texto;
}

std::string Numero(int n) { return core::Regional().FormatFixed(n, 0, true); }

bool Numerico(TnfeTipoCampo tipo) {
  switch (tipo) {
    case tcInt:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe10:
    case tcNumStr: return true;
    default: return false;
  }
}

// "de 15 a 1.000 caracteres", "no máximo 60 dígitos", "exatamente 44 dígitos".
std::string Limites(int minimo, int maximo, TnfeTipoCampo tipo) {
  const char* unidade = Numerico(tipo) ? "dígitos" : "caracteres";
  if (minimo == maximo) return core::Format("exatamente %s %s", Numero(maximo), unidade);
  if (minimo <= 1) return core::Format("no máximo %s %s", Numero(maximo), unidade);
  return core::Format("de %s a %s %s", Numero(minimo), Numero(maximo), unidade);
}

// The value an alert carries in brackets after its rule, as a message
// repeats a value; empty without one.
std::string ValorDoAlerta(std::string_view alerta, std::string_view regra) {
  std::string_view resto = core::TrimView(alerta.substr(regra.size()));
  if (!resto.starts_with('[') || !resto.ends_with(']')) return {};
  return core::TextoParaMensagem(resto.substr(1, resto.size() - 2));
}

// A rule's text as a sentence of its own: ends with a full stop.
std::string ComoFrase(std::string_view texto) {
  std::string frase = Maiuscula(std::string(core::TrimView(texto)));
  if (!frase.empty() && frase.back() != '.') frase += '.';
  return frase;
}

}  // namespace

std::string FraseDoAlerta(const DetalheAlerta& d) {
  const std::string campo = CampoEmPalavras(d);
  const std::string_view alerta = d.alerta;
  const bool tamanho = alerta.starts_with(kMenorQueMinimo) || alerta.starts_with(kMaiorQueMaximo);
  if (tamanho && d.minimo && d.maximo) {
    return Maiuscula(campo) + " deve ter " + Limites(*d.minimo, *d.maximo, d.tipo) + ".";
  }
  if (tamanho) {
    const bool curto = alerta.starts_with(kMenorQueMinimo);
    return core::Format("O tamanho d%s está %s permitido.", campo, curto ? "abaixo do mínimo" : "acima do máximo");
  }
  if (alerta.starts_with(kNenhumValor)) return "Informe " + campo + ".";
  for (const std::string_view regra : {kConteudoInvalido, kRecusadoPeloEsquema}) {
    if (!alerta.starts_with(regra)) continue;
    const std::string valor = ValorDoAlerta(alerta, regra);
    const std::string frase = core::Format("O valor d%s %s", campo,
                                           regra == kConteudoInvalido ? "não é válido" : "não está no formato aceito");
    return valor.empty() ? frase + "." : frase + ": " + valor + ".";
  }
  // A rule of its own ("Chave de NFe inválida") is already a sentence.
  return ComoFrase(core::TextoParaMensagem(alerta, 200));
}

std::string FraseDaLinha(std::string_view linha) {
  // The default format: "TAG:<grupos> ID:<id>/<tag>(<descrição>) - <regra>."
  DetalheAlerta d;
  const std::size_t id = linha.find(" ID:");
  const std::size_t barra = linha.find('/', id == std::string_view::npos ? 0 : id);
  const std::size_t parentese = linha.find('(', barra == std::string_view::npos ? 0 : barra);
  const std::size_t regra = linha.find(") - ", parentese == std::string_view::npos ? 0 : parentese);
  if (id == std::string_view::npos || barra == std::string_view::npos || parentese == std::string_view::npos ||
      regra == std::string_view::npos) {
    return ComoFrase(core::TextoParaMensagem(linha, 200));
  }
  d.id = linha.substr(id + 4, barra - id - 4);
  d.tag = linha.substr(barra + 1, parentese - barra - 1);
  d.descricao = linha.substr(parentese + 1, regra - parentese - 1);
  d.alerta = linha.substr(regra + 4);
  if (d.alerta.ends_with('.')) d.alerta.pop_back();
  return FraseDoAlerta(d);
}

}  // namespace kvt::nfe
