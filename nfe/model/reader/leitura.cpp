/*
 * Turns the text of a note's tags into typed values for the group readers. A search through Grupo
 * or Item goes to Extrair, which records the path of the level and makes it the current one; the
 * value methods then read from that group, so the search has to come first. The converters start
 * from Texto or Atributo, give a neutral value or a missing-tag error for an empty text, and
 * refuse text that is not wholly of the expected kind. A refusal ends in ErroLeituraNFe with the
 * recorded path.
 */
#include "nfe/model/reader/leitura.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <regex>

#include "core/text/format.h"
#include "nfe/model/reader/nfe_r.h"
#include "nfe/model/xml/numero_decimal.h"

namespace kvt::nfe::leitura {
namespace {

// Compares with the ASCII digits directly: the locale plays no part, and a byte of a UTF-8
// sequence is simply not a digit.
bool Digito(char c) { return c >= '0' && c <= '9'; }

// The number written at [inicio, inicio + tamanho) of `texto`; -1 when a
// character there is not a digit.
int Digitos(std::string_view texto, std::size_t inicio, std::size_t tamanho) {
  // Callers check the length of the text first, since substr shortens a range that runs past the
  // end. They ask for four digits at most, so the sum cannot overflow.
  int valor = 0;
  for (const char c : texto.substr(inicio, tamanho)) {
    if (!Digito(c)) return -1;
    valor = valor * 10 + (c - '0');
  }
  return valor;
}

// "YYYY-MM-DD" at the start of `texto`.
bool LerData(std::string_view texto, core::DateTime& data) {
  if (texto.size() < 10 || texto[4] != '-' || texto[7] != '-') return false;
  const int ano = Digitos(texto, 0, 4), mes = Digitos(texto, 5, 2), dia = Digitos(texto, 8, 2);
  // The test on the year turns away both the -1 of a non-digit and the year 0000; month and day
  // are left to IsValidDate.
  if (ano < 1 || !core::DateTime::IsValidDate(ano, mes, dia)) return false;
  data = core::DateTime::FromDate(ano, mes, dia);
  return true;
}

// "hh:mm:ss" at the start of `texto`.
bool LerHora(std::string_view texto, core::DateTime& hora) {
  if (texto.size() < 8 || texto[2] != ':' || texto[5] != ':') return false;
  const int h = Digitos(texto, 0, 2), m = Digitos(texto, 3, 2), s = Digitos(texto, 6, 2);
  if (h < 0 || m < 0 || s < 0 || !core::DateTime::IsValidTime(h, m, s, 0)) return false;
  hora = core::DateTime::FromTime(h, m, s);
  return true;
}

// A UTC offset "+hh:mm" or "-hh:mm" (up to 14 hours), or "Z" for UTC.
bool LerFuso(std::string_view texto, std::string& fuso) {
  if (texto == "Z") {
    // "Z" is stored in the same form as a written offset, so callers meet one notation only.
    fuso = "+00:00";
    return true;
  }
  // The exact length refuses anything after the minutes. "-03:00" passes with 3 hours and 0
  // minutes, and keeps its sign because the text itself is stored.
  if (texto.size() != 6 || (texto[0] != '+' && texto[0] != '-') || texto[3] != ':') return false;
  const int horas = Digitos(texto, 1, 2), minutos = Digitos(texto, 4, 2);
  if (horas < 0 || horas > 14 || minutos < 0 || minutos > 59) return false;
  fuso = std::string(texto);
  return true;
}

}  // namespace

bool Leitura::Extrair(int nivel, std::string_view tag, int item, bool comIndice, bool procurar) {
  Nivel& n = niveis_[static_cast<std::size_t>(nivel)];
  // The path grows from the one recorded for the level above, so levels must be opened from the
  // top down. With "NFe/infNFe" at level 2, item 2 of det at level 3 gives "NFe/infNFe/det[2]".
  n.caminho = nivel > 1 ? niveis_[static_cast<std::size_t>(nivel - 1)].caminho + "/" : std::string();
  n.caminho += tag;
  if (comIndice) n.caminho += "[" + std::to_string(item) + "]";
  // Set before the outcome is known: after a failed search the current path is that of the group
  // looked for.
  atual_ = nivel;
  // A search for no name finds nothing without looking.
  return leitor_.rExtrai(nivel, procurar ? tag : std::string_view(), {}, item);
}

bool Leitura::Grupo(int nivel, std::string_view tag) {
  // The groups of the top levels are searched over the whole note, items
  // included. A name the text never mentions cannot be there, and one look
  // at the text costs far less than a walk over every item; the reader is
  // then left as a search that found nothing leaves it.
  const bool procurar = nivel > 3 || leitor_.Arquivo().find(tag) != std::string::npos;
  // A mention inside a longer name or a value only lets the search go ahead; the reader still
  // decides whether the group exists.
  return Extrair(nivel, tag, 1, false, procurar);
}

void Leitura::GrupoObrigatorio(int nivel, std::string_view tag) {
  if (!Grupo(nivel, tag)) FaltaGrupo(nivel, tag);
}

// The index goes into the path, so an error in a collection tells which element it came from.
bool Leitura::Item(int nivel, std::string_view tag, int item) { return Extrair(nivel, tag, item, true, true); }

std::string Leitura::Texto(std::string_view tag) { return leitor_.rCampo(tcStr, tag).AsText(); }

int Leitura::NumeroInteiro(std::string_view tag, std::string_view texto) const {
  std::string_view digitos = texto;
  // from_chars takes a minus sign but no plus, so the plus is dropped here. Leading zeros are
  // fine: "007" gives 7.
  if (digitos.starts_with('+')) digitos.remove_prefix(1);
  int valor = 0;
  const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
  // The whole text must be consumed: "12a" and "1.0" are refused, as is a number too large for
  // int. The message shows the text as written.
  if (digitos.empty() || erro != std::errc() || fim != digitos.data() + digitos.size()) Invalido(tag, texto);
  return valor;
}

int Leitura::Inteiro(std::string_view tag) {
  const std::string texto = Texto(tag);
  // An absent tag and a written 0 look the same to the caller; where that matters,
  // InteiroObrigatorio tells them apart.
  return texto.empty() ? 0 : NumeroInteiro(tag, texto);
}

int Leitura::InteiroObrigatorio(std::string_view tag) {
  const std::string texto = Texto(tag);
  if (texto.empty()) FaltaTag(tag);
  return NumeroInteiro(tag, texto);
}

core::Currency Leitura::Moeda(std::string_view tag) {
  const std::string texto = Texto(tag);
  if (texto.empty()) return {};
  const std::optional<NumeroDecimal> numero = NumeroDecimal::DeTexto(texto);
  if (!numero) Invalido(tag, texto);
  // Four decimals written out are the value in ten-thousandths once the
  // separator is taken away.
  std::string unidades = numero->Formatar(core::Currency::kDecimals, '.');
  // "12.34567" is formatted as "12.3457" and becomes "123457", with no double in between to lose
  // digits. The point has to be there, as erase throws on a position of npos.
  unidades.erase(unidades.find('.'), 1);
  std::int64_t valor = 0;
  const auto [fim, erro] = std::from_chars(unidades.data(), unidades.data() + unidades.size(), valor);
  // An amount whose ten-thousandths do not fit in 64 bits is refused here instead of wrapping
  // round.
  if (erro != std::errc() || fim != unidades.data() + unidades.size()) Invalido(tag, texto);
  return core::Currency::FromUnits(valor);
}

double Leitura::Real(std::string_view tag) {
  const std::string texto = Texto(tag);
  if (texto.empty()) return 0;
  const std::optional<NumeroDecimal> numero = NumeroDecimal::DeTexto(texto);
  if (!numero) Invalido(tag, texto);
  const std::string simples = numero->TextoSimples();
  double valor = 0;
  const auto [fim, erro] = std::from_chars(simples.data(), simples.data() + simples.size(), valor);
  // from_chars reports a value out of range through the error code; isfinite also shuts out the
  // infinities and NaN, which it can parse.
  if (erro != std::errc() || fim != simples.data() + simples.size() || !std::isfinite(valor)) {
    Invalido(tag, texto);
  }
  return valor;
}

core::DateTime Leitura::Data(std::string_view tag) {
  const std::string texto = Texto(tag);
  core::DateTime data;
  // LerData looks only at the start of the text, so the length of exactly 10 is what refuses a
  // date followed by a time.
  if (!texto.empty() && (texto.size() != 10 || !LerData(texto, data))) Invalido(tag, texto);
  return data;
}

core::DateTime Leitura::Hora(std::string_view tag) {
  const std::string texto = Texto(tag);
  core::DateTime hora;
  if (!texto.empty() && (texto.size() != 8 || !LerHora(texto, hora))) Invalido(tag, texto);
  return hora;
}

core::DateTime Leitura::DataHora(std::string_view tag, std::string& fuso) {
  // Cleared first, so an absent tag or a time without offset does not keep the offset of an
  // earlier reading.
  fuso.clear();
  const std::string texto = Texto(tag);
  if (texto.empty()) return {};
  core::DateTime data, hora;
  // The length test must stay first: it covers the index 10 and the substr at 11. The 19
  // characters are 10 of date, the T and 8 of time.
  if (texto.size() < 19 || texto[10] != 'T' || !LerData(texto, data) ||
      !LerHora(std::string_view(texto).substr(11), hora)) {
    Invalido(tag, texto);
  }
  std::string_view resto = std::string_view(texto).substr(19);
  if (resto.starts_with('.')) {
    std::size_t fimFracao = 1;
    while (fimFracao < resto.size() && Digito(resto[fimFracao])) ++fimFracao;
    // The fraction is checked and then dropped. In ".123-03:00" the count stops at 4 and leaves
    // "-03:00"; a point with no digit after it is refused.
    if (fimFracao == 1) Invalido(tag, texto);
    resto.remove_prefix(fimFracao);
  }
  if (!resto.empty() && !LerFuso(resto, fuso)) Invalido(tag, texto);
  // The offset is not applied: the result is the local time as written, and the offset travels
  // apart in `fuso`.
  return data + hora.Serial();
}

std::string Leitura::CNPJCPF() { return leitor_.rCampoCNPJCPF(); }

std::string Leitura::Atributo(std::string_view nome) { return leitor_.rAtributo(nome); }

int Leitura::AtributoInteiro(std::string_view nome) {
  const std::string texto = Atributo(nome);
  if (texto.empty()) FaltaTag(nome);
  return NumeroInteiro(nome, texto);
}

bool Leitura::AceitoPeloEsquema(const std::string& texto, std::string_view esquema) {
  // Only codes no table names come here, rarely: the facet is compiled when
  // one does.
  return std::regex_match(texto, std::regex(esquema.begin(), esquema.end()));
}

std::string Leitura::TextoCodificado(std::string_view tag, std::string_view esquema) {
  std::string texto = Texto(tag);
  if (!texto.empty() && !AceitoPeloEsquema(texto, esquema)) CodigoInvalido(tag, texto);
  return texto;
}

void Leitura::Invalido(std::string_view tag, std::string_view conteudo) const {
  throw ErroLeituraNFe(core::Format("Conteúdo inválido em %s do grupo <%s>: %s", tag,
                                    niveis_[static_cast<std::size_t>(atual_)].caminho, conteudo));
}

void Leitura::CodigoInvalido(std::string_view tag, std::string_view texto) const {
  throw ErroLeituraNFe(core::Format("Código desconhecido em %s do grupo <%s>: %s", tag,
                                    niveis_[static_cast<std::size_t>(atual_)].caminho, texto));
}

void Leitura::FaltaGrupo(int nivel, std::string_view tag) const {
  // Takes the level above, not the current one, because the failed search has already made the
  // missing group current.
  const std::string& acima = niveis_[static_cast<std::size_t>(nivel - 1)].caminho;
  throw ErroLeituraNFe(core::Format("Grupo obrigatório <%s> não encontrado em <%s>", tag, acima));
}

void Leitura::FaltaTag(std::string_view tag) const {
  throw ErroLeituraNFe(core::Format("Falta %s no grupo <%s>", tag, niveis_[static_cast<std::size_t>(atual_)].caminho));
}

}  // namespace kvt::nfe::leitura
