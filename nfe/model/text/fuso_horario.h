#pragma once
// The UTC offset written after every NF-e date-time, and the setting that
// chooses how it is found. The setting is a value: each writer or request
// receives its own copy, so documents written at the same time on other
// threads never see a half-changed setting.

#include <string>
#include <string_view>

#include "core/context/fuso_horario_negocio.h"
#include "core/types/date_time.h"

namespace kvt::nfe {

enum TTimeZoneModoDeteccao {
  tzSistema,  // the offset of the configured time zone at the document's date
  tzEstado,   // the offset of the document's state at that date
  tzManual,   // the offset written in the setting
};

class TTimeZoneConf {
 public:
  static constexpr std::string_view kZonaPadrao = "America/Sao_Paulo";

  TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
  // "-03:00" in mode tzManual; empty in the other modes.
  const std::string& TimeZoneStr() const { return timeZoneStr_; }
  // The tz database zone of tzSistema, and of the offset that fills an
  // empty manual setting.
  const std::string& Zona() const { return zona_; }

  // Leaving tzManual empties the text; entering it with an empty text
  // fills it with the zone's offset now.
  void SetModoDeteccao(TTimeZoneModoDeteccao valor);

  // Outside tzManual the text stays empty, whatever the value. In tzManual
  // a blank value takes the zone's offset now; any other value must be a
  // sign, two hour digits from -11 to +14, ":" and two minute digits from
  // 00 to 59, else std::invalid_argument with the setting's own message
  // and the setting unchanged.
  void SetTimeZoneStr(std::string_view valor);

  // Throws std::invalid_argument for a zone the tz database does not know.
  void SetZona(std::string_view zona);

  bool operator==(const TTimeZoneConf&) const = default;

 private:
  TTimeZoneModoDeteccao modo_ = tzSistema;
  std::string timeZoneStr_;
  // The server's business zone: the times the NF-e writes come from its
  // clock, so the offset they carry must be that zone's.
  std::string zona_ = core::FusoHorarioNegocio();
};

// The offset, as "-03:00", of a zone of the tz database at a local
// date-time of that zone. A local time the clocks skipped takes the offset
// in force after the change; one they passed twice takes the earlier
// (daylight) offset. Throws std::invalid_argument for an unknown zone.
std::string FusoHorarioDoSistema(std::string_view zona, core::DateTime dataHora);
// The same at the present instant.
std::string FusoHorarioDoSistema(std::string_view zona);

// The offset of an NF-e date-time by the setting's mode: the zone's
// offset at that date-time (tzSistema), the setting's text (tzManual), or
// the state's offset (tzEstado): AC -05:00; AM, RR, RO, MT, MS -04:00; the
// other states -03:00; one hour ahead (-03:00 becomes -02:00) during
// daylight-saving time where and when it applied (EmHorarioDeVerao). An
// empty abbreviation, "90" and "91" count as DF.
std::string ObterFusoHorarioUF(const TTimeZoneConf& conf, std::string_view uf,
                               core::DateTime dataHora);

}  // namespace kvt::nfe
