#include "people/timeclock/import/importacao_txt.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::people {
namespace {

// The separator a regional format writes between its fields ("dd/mm/yyyy"
// -> '/'), or `padrao` when it has none.
char SeparadorDoFormato(std::string_view formato, char padrao) {
  for (const char c : formato) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return c;
  }
  return padrao;
}

bool SeparadorInformado(char c) { return c != '\0' && c != ' '; }

std::vector<std::string_view> DividirLinhas(std::string_view texto) {
  std::vector<std::string_view> linhas;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    const std::size_t proximo = fim == std::string_view::npos ? texto.size() : fim + 1;
    if (fim == std::string_view::npos) fim = texto.size();
    if (fim > inicio && texto[fim - 1] == '\r' && fim < texto.size()) --fim;
    linhas.push_back(texto.substr(inicio, fim - inicio));
    inicio = proximo;
  }
  return linhas;
}

std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::error_code erro;
  if (!std::filesystem::is_regular_file(arquivo, erro)) {
    std::string nome = arquivo.string();
    // The name as a quoted literal: its own apostrophes doubled.
    for (std::size_t pos = nome.find('\''); pos != std::string::npos; pos = nome.find('\'', pos + 2)) {
      nome.insert(pos, 1, '\'');
    }
    throw std::runtime_error(core::Format("O arquivo %s não encontrado", "'" + nome + "'"));
  }
  std::ifstream entrada(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

// The last position in `formato` of a character `e` accepts.
template <typename Eh>
std::optional<std::size_t> Ultima(std::string_view formato, Eh e) {
  for (std::size_t i = formato.size(); i-- > 0;) {
    if (e(formato[i])) return i;
  }
  return std::nullopt;
}

// Where a date format's fields end: its last day, month ("m" is not a
// month) and year letters; a time format's: hour, minute, second,
// millisecond.
std::vector<std::size_t> FinsDosCampos(std::string_view formato, bool data) {
  std::vector<std::size_t> fins;
  const auto acrescentar = [&](std::optional<std::size_t> p) {
    if (p) fins.push_back(*p);
  };
  if (data) {
    acrescentar(Ultima(formato, [](char c) { return c == 'd' || c == 'D'; }));
    acrescentar(Ultima(formato, [](char c) { return c == 'M'; }));
    acrescentar(Ultima(formato, [](char c) { return c == 'y' || c == 'Y'; }));
  } else {
    acrescentar(Ultima(formato, [](char c) { return c == 'h' || c == 'H'; }));
    acrescentar(Ultima(formato, [](char c) { return c == 'm'; }));
    acrescentar(Ultima(formato, [](char c) { return c == 's' || c == 'S'; }));
    acrescentar(Ultima(formato, [](char c) { return c == 'z' || c == 'Z'; }));
  }
  return fins;
}

// The date part of a date-time value (its first characters, as many as the
// date format has) and its time part (its last, as many as the time format has).
std::pair<std::string_view, std::string_view> PartesDataHora(std::string_view valor, std::size_t caracteres,
                                                             std::size_t tamanhoData, std::size_t tamanhoHora) {
  const std::size_t inicioHora = caracteres > tamanhoHora ? caracteres - tamanhoHora : 0;
  if (caracteres == valor.size()) return {valor.substr(0, tamanhoData), valor.substr(inicioHora, tamanhoHora)};
  return {core::TrechoCaracteres(valor, 0, tamanhoData), core::TrechoCaracteres(valor, inicioHora, tamanhoHora)};
}

bool SemBrancosNasPontas(std::string_view valor) { return !valor.empty() && core::TrimView(valor) == valor; }

// A typed field must be whole: a line that ends inside it holds no value.
bool Completo(std::string_view valor, int tamanho) {
  return core::ContarCaracteres(valor) == static_cast<std::size_t>(tamanho);
}

bool SoDigitos(std::string_view valor) {
  return std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Numero(std::string_view digitos) {
  int n = 0;
  for (const char c : digitos) n = n * 10 + (c - '0');
  return n;
}

// The clocks write their dates and times as plain digits ("ddMMyyyy",
// "HHmm"), and converting them is most of a file's reading: such a value is
// read straight from its digits, to the same result as the regional reading.
// Its year has four digits and is never windowed: a year before 1900 or
// after 2199 (such as "0024") goes, like any value this reading does not
// take, the regional way, which decides and words its refusal.
std::optional<core::DateParts> DiaDosDigitos(std::string_view ddMMyyyy) {
  const int dia = Numero(ddMMyyyy.substr(0, 2)), mes = Numero(ddMMyyyy.substr(2, 2));
  const int ano = Numero(ddMMyyyy.substr(4, 4));
  if (ano < 1900 || ano > 2199 || !core::DateTime::IsValidDate(ano, mes, dia)) return std::nullopt;
  return core::DateParts{ano, mes, dia};
}

std::optional<core::TimeParts> HoraDosDigitos(std::string_view HHmm) {
  const int hora = Numero(HHmm.substr(0, 2)), minuto = Numero(HHmm.substr(2, 2));
  if (!core::DateTime::IsValidTime(hora, minuto, 0, 0)) return std::nullopt;
  return core::TimeParts{hora, minuto};
}

}  // namespace

TImportacaoTXT::TImportacaoTXT(const std::filesystem::path& arquivo, const core::RegionalFormat& regional)
    : TImportacaoTXT(LerArquivo(arquivo), arquivo.string(), regional) {}

TImportacaoTXT::TImportacaoTXT(std::string texto, std::string nomeArquivo, const core::RegionalFormat& regional)
    : texto_(std::move(texto)),
      linhas_(DividirLinhas(texto_)),
      nomeArquivo_(std::move(nomeArquivo)),
      regional_(regional),
      formatoData_(regional.dateFormat),
      formatoHora_(regional.timeFormat),
      separadorData_(SeparadorDoFormato(regional.dateFormat, '/')),
      separadorHora_(SeparadorDoFormato(regional.timeFormat, ':')),
      separadorDecimal_(regional.decimalSeparator),
      conversao_(regional) {}

char TImportacaoTXT::SeparadorDataEfetivo() const {
  return SeparadorInformado(separadorData_) ? separadorData_ : SeparadorDoFormato(regional_.dateFormat, '/');
}

char TImportacaoTXT::SeparadorHoraEfetivo() const {
  return SeparadorInformado(separadorHora_) ? separadorHora_ : SeparadorDoFormato(regional_.timeFormat, ':');
}

void TImportacaoTXT::Preparar(FormatoTratado& tratado, const std::string& formato, char separador, Letras letras) {
  if (tratado.original == formato && tratado.separador == separador && !tratado.formato.empty()) return;
  tratado.original = formato;
  tratado.separador = separador;
  tratado.formato = formato;
  tratado.quantidade = 0;
  // A format that already holds the separator is used as it is.
  if (formato.find(separador) != std::string::npos) return;
  std::vector<std::size_t> fins = FinsDosCampos(formato, letras == Letras::Data);
  // From the right, so that the positions still to come do not move.
  std::sort(fins.rbegin(), fins.rend());
  for (const std::size_t fim : fins) {
    if (fim + 1 >= formato.size()) continue;  // nothing follows the last field
    tratado.formato.insert(fim + 1, 1, separador);
    tratado.distancias[tratado.quantidade++] = formato.size() - (fim + 1);
  }
}

void TImportacaoTXT::InserirSeparadores(const FormatoTratado& tratado, std::string& valor) {
  // The distances were measured in the format before any insertion; the
  // value may be shorter or longer at its start.
  const std::size_t caracteres = core::ContarCaracteres(valor);
  const bool ascii = caracteres == valor.size();
  for (std::size_t i = 0; i < tratado.quantidade; ++i) {
    const std::size_t distancia = tratado.distancias[i];
    const std::size_t caractere = caracteres > distancia ? caracteres - distancia : 0;
    valor.insert(ascii ? caractere : core::TrechoCaracteres(valor, 0, caractere).size(), 1, tratado.separador);
  }
}

void TImportacaoTXT::TratarData(std::string_view valor, std::string& destino) {
  Preparar(data_, formatoData_, SeparadorDataEfetivo(), Letras::Data);
  destino.assign(valor);
  InserirSeparadores(data_, destino);
}

void TImportacaoTXT::TratarHora(std::string_view valor, std::string& destino) {
  Preparar(hora_, formatoHora_, SeparadorHoraEfetivo(), Letras::Hora);
  destino.assign(valor);
  InserirSeparadores(hora_, destino);
}

const core::RegionalFormat& TImportacaoTXT::ConversaoData() {
  if (conversao_.dateFormat != data_.formato) conversao_.dateFormat = data_.formato;
  return conversao_;
}

std::string_view TImportacaoTXT::Campo(int linha, int coluna, int tamanho) {
  ultimaLinha_ = linha;
  ultimaColuna_ = coluna;
  if (linha < 0 || static_cast<std::size_t>(linha) >= linhas_.size()) {
    throw std::out_of_range(core::Format("A linha %d não existe no arquivo (%d linhas).", linha, linhas_.size()));
  }
  if (coluna < 1 || tamanho <= 0) return {};
  const std::string_view texto = linhas_[static_cast<std::size_t>(linha)];
  // Fields of one line are read one after the other: whether it is plain
  // ASCII, where a column is a byte, is found out once per line.
  if (linha != linhaExaminada_) {
    linhaExaminada_ = linha;
    linhaASCII_ = std::all_of(texto.begin(), texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  const auto inicio = static_cast<std::size_t>(coluna - 1);
  if (linhaASCII_) return inicio < texto.size() ? texto.substr(inicio, static_cast<std::size_t>(tamanho)) : "";
  return core::TrechoCaracteres(texto, inicio, static_cast<std::size_t>(tamanho));
}

std::string TImportacaoTXT::rStr(int linha, int coluna, int tamanho) {
  return std::string(Campo(linha, coluna, tamanho));
}

std::int64_t TImportacaoTXT::rInt(int linha, int coluna, int tamanho) {
  const std::string_view valor = Campo(linha, coluna, tamanho);
  const bool digitos = !valor.empty() && valor.size() <= 18 && SoDigitos(valor);
  if (!digitos || !Completo(valor, tamanho)) {
    throw ErroConversao(core::Format("'%s' não é um número inteiro válido", valor));
  }
  std::int64_t numero = 0;
  for (const char c : valor) numero = numero * 10 + (c - '0');
  return numero;
}

double TImportacaoTXT::rExt(int linha, int coluna, int tamanho) {
  const std::string_view valor = Campo(linha, coluna, tamanho);
  conversao_.decimalSeparator = separadorDecimal_;
  const std::optional<double> numero =
      SemBrancosNasPontas(valor) && Completo(valor, tamanho) ? conversao_.ParseFloat(valor) : std::nullopt;
  if (!numero) throw ErroConversao(core::Format("'%s' não é um número válido", valor));
  return *numero;
}

bool TImportacaoTXT::DataEmDigitos() const {
  return formatoData_ == "ddMMyyyy" && !(SeparadorDataEfetivo() >= '0' && SeparadorDataEfetivo() <= '9');
}

bool TImportacaoTXT::HoraEmDigitos() const {
  return formatoHora_ == "HHmm" && !(SeparadorHoraEfetivo() >= '0' && SeparadorHoraEfetivo() <= '9');
}

core::DateTime TImportacaoTXT::rDat(int linha, int coluna, int tamanho) {
  const std::string_view lido = Campo(linha, coluna, tamanho);
  if (tamanho == 8 && lido.size() == 8 && SoDigitos(lido) && DataEmDigitos()) {
    if (const std::optional<core::DateParts> dia = DiaDosDigitos(lido)) {
      return core::DateTime::FromDate(dia->year, dia->month, dia->day);
    }
  }
  TratarData(lido, valor_);
  const std::optional<core::DateTime> data =
      SemBrancosNasPontas(valor_) && Completo(lido, tamanho) ? ConversaoData().ParseDate(valor_) : std::nullopt;
  if (!data) throw ErroConversao(core::Format("'%s' não é uma data válida", lido));
  return *data;
}

core::DateTime TImportacaoTXT::rHor(int linha, int coluna, int tamanho) {
  const std::string_view lido = Campo(linha, coluna, tamanho);
  TratarHora(lido, valor_);
  const std::optional<core::DateTime> hora =
      SemBrancosNasPontas(valor_) && Completo(lido, tamanho) ? conversao_.ParseTime(valor_) : std::nullopt;
  if (!hora) throw ErroConversao(core::Format("'%s' não é uma hora válida", lido));
  return *hora;
}

core::DateTime TImportacaoTXT::rDtH(int linha, int coluna, int tamanho) {
  const std::string_view lido = Campo(linha, coluna, tamanho);
  if (tamanho == 12 && lido.size() == 12 && SoDigitos(lido) && DataEmDigitos() && HoraEmDigitos()) {
    const std::optional<core::DateParts> dia = DiaDosDigitos(lido.substr(0, 8));
    const std::optional<core::TimeParts> hora = HoraDosDigitos(lido.substr(8, 4));
    if (dia && hora) return core::DateTime::FromParts(*dia, *hora);
  }
  const std::size_t caracteres = core::ContarCaracteres(lido);
  // Shorter than its two formats, the date and time parts would overlap.
  std::optional<core::DateTime> momento;
  if (caracteres == static_cast<std::size_t>(tamanho) && caracteres >= formatoData_.size() + formatoHora_.size()) {
    const auto [data, hora] = PartesDataHora(lido, caracteres, formatoData_.size(), formatoHora_.size());
    TratarData(data, valor_);
    TratarHora(hora, valorHora_);
    // Converted part by part, as the date, a blank and the time would be.
    const std::optional<core::DateTime> dia =
        SemBrancosNasPontas(valor_) ? ConversaoData().ParseDate(valor_) : std::nullopt;
    const std::optional<core::DateTime> horario =
        dia && SemBrancosNasPontas(valorHora_) ? conversao_.ParseTime(valorHora_) : std::nullopt;
    if (horario) momento = core::DateTime::FromParts(dia->Date(), horario->Time());
  }
  if (!momento) throw ErroConversao(core::Format("'%s' não é uma data e hora válida", lido));
  return *momento;
}

void TImportacaoTXT::TratarFormatoData(std::string& formato, std::string& data) const {
  FormatoTratado tratado;
  Preparar(tratado, formato, SeparadorDataEfetivo(), Letras::Data);
  formato = tratado.formato;
  InserirSeparadores(tratado, data);
}

void TImportacaoTXT::TratarFormatoHora(std::string& formato, std::string& hora) const {
  FormatoTratado tratado;
  Preparar(tratado, formato, SeparadorHoraEfetivo(), Letras::Hora);
  formato = tratado.formato;
  InserirSeparadores(tratado, hora);
}

void TImportacaoTXT::TratarFormatoDataHora(std::string& formatoData, std::string& formatoHora,
                                           std::string& dataHora) const {
  const auto partes =
      PartesDataHora(dataHora, core::ContarCaracteres(dataHora), formatoData.size(), formatoHora.size());
  std::string data(partes.first);
  std::string hora(partes.second);
  TratarFormatoData(formatoData, data);
  TratarFormatoHora(formatoHora, hora);
  dataHora = data + " " + hora;
}

void TImportacaoTXT::MensagemErroImportacao(std::string_view detalhe) const {
  // The cause is an argument: a file's text never becomes format text.
  throw std::runtime_error(core::Format("Linha %d, Coluna %d: O formato do arquivo é inválido.\r\n%s", ultimaLinha_ + 1,
                                        ultimaColuna_, detalhe));
}

}  // namespace kvt::people
