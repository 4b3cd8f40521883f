#pragma once
// Reads typed values out of a text whose records are lines with fields at
// fixed columns and widths (the time clocks' files). Each read remembers
// where it read, so that a bad value is reported by line and column.
// Columns and widths count characters of the UTF-8 text, not bytes.
//
// Dates and times are read with explicit formats ("ddMMyyyy", "HHmm"),
// never the process locale: they start from the server's regional format
// (section "REGIONAL"). A format without separators gets them inserted, in
// the format and in the value, before the value is converted.

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/date_time.h"
#include "core/types/regional.h"

namespace kvt::people {

// A field that does not hold the value its reader asks for.
class ErroConversao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TImportacaoTXT {
 public:
  // Loads the file; raises "O arquivo '<name>' não encontrado" when it does not exist.
  explicit TImportacaoTXT(const std::filesystem::path& arquivo,
                          const core::RegionalFormat& regional = core::Regional());
  // The lines of `texto` (split at LF, a CR before it dropped), as read from
  // a file named `nomeArquivo`.
  TImportacaoTXT(std::string texto, std::string nomeArquivo, const core::RegionalFormat& regional = core::Regional());

  TImportacaoTXT(const TImportacaoTXT&) = delete;
  TImportacaoTXT& operator=(const TImportacaoTXT&) = delete;

  // The lines, 0-based; views into the reader's own copy of the text.
  const std::vector<std::string_view>& Arquivo() const { return linhas_; }
  const std::string& NomeArquivo() const { return nomeArquivo_; }

  const std::string& FormatoData() const { return formatoData_; }
  void SetFormatoData(std::string v) { formatoData_ = std::move(v); }
  const std::string& FormatoHora() const { return formatoHora_; }
  void SetFormatoHora(std::string v) { formatoHora_ = std::move(v); }
  // '\0' (or a blank) leaves the regional format's own separator in force.
  char SeparadorData() const { return separadorData_; }
  void SetSeparadorData(char v) { separadorData_ = v; }
  char SeparadorHora() const { return separadorHora_; }
  void SetSeparadorHora(char v) { separadorHora_ = v; }
  char SeparadorDecimal() const { return separadorDecimal_; }
  void SetSeparadorDecimal(char v) { separadorDecimal_ = v; }
  // Kept for callers; the conversions do not use it.
  int CasasDecimais() const { return casasDecimais_; }
  void SetCasasDecimais(int v) { casasDecimais_ = v; }

  // Line (0-based) and start column (1-based) of the last field read.
  int UltimaLinha() const { return ultimaLinha_; }
  int UltimaColuna() const { return ultimaColuna_; }

  // At most `tamanho` characters of line `linha` from column `coluna` on
  // (fewer at the end of the line, none past it), not trimmed. A line
  // outside the text raises std::out_of_range.
  std::string rStr(int linha, int coluna, int tamanho);
  // The field as a decimal integer (digits only); ErroConversao otherwise.
  std::int64_t rInt(int linha, int coluna, int tamanho);
  // The field as a number with SeparadorDecimal and no thousands separator.
  double rExt(int linha, int coluna, int tamanho);
  // The field as a date, a time, a date and time in FormatoData and
  // FormatoHora; a value that is not a real day or time is an ErroConversao.
  core::DateTime rDat(int linha, int coluna, int tamanho);
  core::DateTime rHor(int linha, int coluna, int tamanho);
  core::DateTime rDtH(int linha, int coluna, int tamanho);

  // Separator insertion: a format without the date (time) separator gets it
  // after its last day, month and year letters (hour, minute, second,
  // millisecond), and the value at the same distances from its end.
  void TratarFormatoData(std::string& formato, std::string& data) const;
  void TratarFormatoHora(std::string& formato, std::string& hora) const;
  // The date part is the value's first characters (as many as the date
  // format has), the time part its last; they are joined by one blank.
  void TratarFormatoDataHora(std::string& formatoData, std::string& formatoHora, std::string& dataHora) const;

  // Raises the positioned error of the last field read, with `detalhe` (the
  // cause) on the next line.
  [[noreturn]] void MensagemErroImportacao(std::string_view detalhe) const;

 private:
  // A format with its separators inserted, and where they go in a value:
  // at these distances, in characters, from its end (nearest the end first).
  // Kept per reader, so that a file's thousands of fields treat their
  // format once.
  struct FormatoTratado {
    std::string original;
    char separador = '\0';
    std::string formato;
    std::array<std::size_t, 4> distancias{};
    std::size_t quantidade = 0;
  };
  enum class Letras { Data, Hora };
  static void Preparar(FormatoTratado& tratado, const std::string& formato, char separador, Letras letras);
  static void InserirSeparadores(const FormatoTratado& tratado, std::string& valor);

  // The formats are the clocks' digits-only ones, which values can be read
  // in straight from their digits.
  bool DataEmDigitos() const;
  bool HoraEmDigitos() const;
  char SeparadorDataEfetivo() const;
  char SeparadorHoraEfetivo() const;
  // The field as a view into the line, remembered as the last one read.
  std::string_view Campo(int linha, int coluna, int tamanho);
  // The date (time) part of `valor` in `destino` with its separators.
  void TratarData(std::string_view valor, std::string& destino);
  void TratarHora(std::string_view valor, std::string& destino);
  const core::RegionalFormat& ConversaoData();

  std::string texto_;
  std::vector<std::string_view> linhas_;
  std::string nomeArquivo_;
  core::RegionalFormat regional_;
  std::string formatoData_;
  std::string formatoHora_;
  char separadorData_;
  char separadorHora_;
  char separadorDecimal_;
  int casasDecimais_ = 2;
  int ultimaLinha_ = 0;
  int ultimaColuna_ = 0;
  core::RegionalFormat conversao_;  // the regional format with the treated date format
  FormatoTratado data_;
  FormatoTratado hora_;
  int linhaExaminada_ = -1;
  bool linhaASCII_ = false;
  std::string valor_;  // the value being converted, its room kept from field to field
  std::string valorHora_;
};

}  // namespace kvt::people
