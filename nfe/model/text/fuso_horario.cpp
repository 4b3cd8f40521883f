/*
 * Finds the UTC offset to write after a date-time and checks the setting that selects the method.
 * ObterFusoHorarioUF dispatches on the mode: the manual text is returned as stored, the state's
 * offset comes from fixed lists plus the daylight-saving calendar, and the system mode asks the tz
 * database. The setters of TTimeZoneConf keep a text only in manual mode, and they validate a text
 * or zone before storing it.
 */
#include "nfe/model/text/fuso_horario.h"

#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "nfe/model/text/data_hora.h"
#include "nfe/model/text/texto_auxiliar.h"
#include "nfe/model/text/utf8.h"

// The zones come from the system's tz database (/usr/share/zoneinfo); the
// library must never try to fetch one over the network.
static_assert(USE_OS_TZDB && !HAS_REMOTE_API, "date/tz must read the system's tz database");

namespace kvt::nfe {
namespace {

constexpr std::string_view kEstadosUTCMenos4 = ".AM.RR.RO.MT.MS.";
constexpr std::string_view kEstadosUTCMenos3 =
    ".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.";

// Translates the library's error into std::invalid_argument, so callers meet one exception type
// for a bad zone and for a bad manual text.
const date::time_zone* LocalizarZona(std::string_view zona) {
  try {
    return date::locate_zone(zona);
  } catch (const std::runtime_error&) {
    throw std::invalid_argument(core::Format("Fuso horário desconhecido: %s", zona));
  }
}

std::string TextoDoDeslocamento(std::chrono::seconds deslocamento) {
  // Old zone data can carry seconds, which the text has no room for: -11188 s is -186.47 minutes,
  // rounded to -186 and written "-03:06". The sign is taken after rounding, so -20 s gives
  // "+00:00".
  const long long minutos = std::llround(static_cast<double>(deslocamento.count()) / 60.0);
  const std::string sinal = minutos < 0 ? "-" : "+";
  const long long absoluto = std::llabs(minutos);
  return sinal + InteiroParaTextoZeros(absoluto / 60, 2) + ":" + InteiroParaTextoZeros(absoluto % 60, 2);
}

// The result is typed as local time, which makes get_info resolve it by the zone's own clock
// instead of reading it as UTC.
date::local_seconds ParaHoraLocal(core::DateTime dataHora) {
  const core::DateParts d = dataHora.Date();
  const core::TimeParts t = dataHora.Time();
  const date::local_days dia{date::year{d.year} / d.month / d.day};
  return dia + std::chrono::hours{t.hour} + std::chrono::minutes{t.minute} + std::chrono::seconds{t.second};
}

std::string FusoHorarioPorEstado(std::string_view uf, core::DateTime dataHora) {
  // Must come before the daylight-saving check, which knows DF but not an empty text or these two
  // codes.
  if (uf.empty() || uf == "90" || uf == "91") uf = "DF";
  // AM, RR and RO share the -04:00 list with MT and MS but are not in the daylight-saving list, so
  // for them this stays false.
  const bool verao = EmHorarioDeVerao(uf, dataHora);
  if (SiglaNaLista(uf, kEstadosUTCMenos4)) return verao ? "-03:00" : "-04:00";
  if (SiglaNaLista(uf, kEstadosUTCMenos3)) return verao ? "-02:00" : "-03:00";
  if (uf == "AC") return "-05:00";
  // An abbreviation found in no list gets this offset too; no error is raised.
  return "-03:00";
}

// The value as characters, so that the positions of the checks are
// positions of characters even in a text that is not ASCII.
std::u32string Caracteres(std::string_view texto) {
  std::u32string saida;
  for (std::size_t pos = 0; pos < texto.size();) {
    const CaractereUTF8 c = LerCaractereUTF8(texto, pos);
    saida += c.valido ? c.codigo : U'\uFFFD';
    pos += c.bytes;
  }
  return saida;
}

bool Digito(char32_t c) { return c >= U'0' && c <= U'9'; }

// Does not check its arguments; callers test both with Digito first.
int DoisDigitos(char32_t dezena, char32_t unidade) {
  return static_cast<int>(dezena - U'0') * 10 + static_cast<int>(unidade - U'0');
}

void ValidarTimeZoneStr(std::string_view valor) {
  const std::u32string c = Caracteres(valor);
  if (c.size() != 6) throw std::invalid_argument("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (c[0] != U'+' && c[0] != U'-') {
    throw std::invalid_argument("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  }
  if (c[3] != U':') throw std::invalid_argument("Quarto caractere deve ser \":\". Ex: -03:00");
  // Anything but two digits becomes 99, which is out of range with either sign, so "-0x:00" is
  // refused with the same message as "-12:00".
  const int hora = (c[0] == U'-' ? -1 : 1) * (Digito(c[1]) && Digito(c[2]) ? DoisDigitos(c[1], c[2]) : 99);
  if (hora < -11 || hora > 14) throw std::invalid_argument("Hora deve estar entre -11 a +14. Ex: -03:00");
  const int minuto = Digito(c[4]) && Digito(c[5]) ? DoisDigitos(c[4], c[5]) : 99;
  if (minuto > 59) throw std::invalid_argument("Minuto deve estar entre 0 a 59. Ex: -03:00");
}

}  // namespace

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao valor) {
  if (valor == modo_) return;
  modo_ = valor;
  if (modo_ != tzManual) {
    timeZoneStr_.clear();
  } else if (timeZoneStr_.empty()) {
    timeZoneStr_ = FusoHorarioDoSistema(zona_);
  }
}

void TTimeZoneConf::SetTimeZoneStr(std::string_view valor) {
  if (valor == timeZoneStr_) return;
  if (modo_ != tzManual) {
    timeZoneStr_.clear();
  } else if (core::TrimView(valor).empty()) {
    timeZoneStr_ = FusoHorarioDoSistema(zona_);
  } else {
    ValidarTimeZoneStr(valor);
    timeZoneStr_ = std::string(valor);
  }
}

void TTimeZoneConf::SetZona(std::string_view zona) {
  // Called for its exception alone: an unknown zone leaves the previous one in place.
  LocalizarZona(zona);
  zona_ = std::string(zona);
}

std::string FusoHorarioDoSistema(std::string_view zona, core::DateTime dataHora) {
  const date::local_info info = LocalizarZona(zona)->get_info(ParaHoraLocal(dataHora));
  // For a skipped or repeated local time the library fills both first and second. In
  // America/Sao_Paulo 00:30 on 15 October 2017 was skipped and takes second, -02:00; 23:30 on 17
  // February 2018 occurred twice and takes first, also -02:00.
  const bool pulada = info.result == date::local_info::nonexistent;
  return TextoDoDeslocamento(pulada ? info.second.offset : info.first.offset);
}

std::string FusoHorarioDoSistema(std::string_view zona) {
  const auto agora = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return TextoDoDeslocamento(LocalizarZona(zona)->get_info(agora).offset);
}

std::string ObterFusoHorarioUF(const TTimeZoneConf& conf, std::string_view uf, core::DateTime dataHora) {
  switch (conf.ModoDeteccao()) {
    case tzManual: return conf.TimeZoneStr();
    case tzEstado: return FusoHorarioPorEstado(uf, dataHora);
    // Leaves the switch so that the system offset is also the final return of the function.
    case tzSistema: break;
  }
  return FusoHorarioDoSistema(conf.Zona(), dataHora);
}

}  // namespace kvt::nfe
