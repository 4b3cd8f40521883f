/*
 * Reads a time clock's AFD or AFDT text file into typed records, line by line and by fixed
 * columns. The file's name decides which of the two kinds it is, and each kind has its own
 * dispatcher on the record type. The first non-blank line must be the header, whose company number
 * goes through a check supplied by the caller before the rest is read. Field errors pass through
 * one wrapper, which adds the cause's class name and hands them on for reporting. Date formats are
 * set before any line is read, because the field readers depend on them.
 */
#include "people/timeclock/import/importacao_portaria1510.h"

#include <algorithm>
#include <stdexcept>

#include "core/errors/excecoes_web_service.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"

namespace kvt::people {
namespace {

// The AFD's trailer is known by these leading nines: its type digit sits in column 46, while
// column 10 already belongs to a count.
constexpr const char* kTrailerAFD = "999999999";

// The name a cause carries under the positioned message, as the clients
// have always seen it.
std::string NomeDaClasse(const std::exception& e) {
  // Any other exception, std::runtime_error included, is reported under the plain name
  // "Exception".
  if (dynamic_cast<const ErroConversao*>(&e)) return "ErroConversao";
  if (dynamic_cast<const core::TExcecoesWebService*>(&e)) return "TExcecoesWebService";
  return "Exception";
}

// The kinds' own texts for a line of unknown type (the AFD's without its period).
[[noreturn]] void TipoDesconhecidoAFD(int linha) {
  // Lines are indexed from 0 but reported from 1, so index 0 appears as "Linha 1".
  throw core::TExcecoesWebService("Linha %d: O formato do arquivo é inválido", linha + 1);
}
[[noreturn]] void TipoDesconhecidoAFDT(int linha) {
  throw core::TExcecoesWebService("Linha %d: O formato do arquivo é inválido.", linha + 1);
}

// The file's own name, without the folders a client may send with it.
std::string_view NomeBase(std::string_view nome) {
  // Accepts both kinds of slash. The folders must go because TipoDoArquivo searches the name for
  // "AFD" and "AFDT", and a folder's name could otherwise decide the kind.
  const std::size_t barra = nome.find_last_of("/\\");
  return barra == std::string_view::npos ? nome : nome.substr(barra + 1);
}

bool Digitos(std::string_view texto) {
  return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The newer clocks' AFD (employees by CPF) widens the header: a 14-character
// site number takes the 12 of the CEI, so its first date (written
// "yyyy-MM-dd") starts at column 207, and its punches carry the moment as
// "yyyy-MM-ddTHH:mm:00-zzzz". Its columns do not fit this reader.
bool LeiauteAFDComCPF(std::string_view cabecalho) {
  // The length test keeps the index below in range; 216 is the end of a 10-character date starting
  // at column 207. In the older layout those columns hold only digits: dates 01032024 and 31032024
  // from column 205 show "0320243103" here, which has no hyphens and is not taken for the new
  // layout.
  if (cabecalho.size() < 216 || cabecalho[9] != '1') return false;
  // In characters: the company's name may carry accents.
  const std::string_view data = core::TrechoCaracteres(cabecalho, 206, 10);
  return data.size() == 10 && Digitos(data.substr(0, 4)) && data[4] == '-' && Digitos(data.substr(5, 2)) && data[7] == '-' &&
         Digitos(data.substr(8, 2));
}

// Spells the accepted letters out for the error message: "IAE" becomes "I, A, E".
std::string LetrasListadas(std::string_view letras) {
  std::string lista;
  for (const char c : letras) {
    if (!lista.empty()) lista += ", ";
    lista += c;
  }
  return lista;
}

}  // namespace

// Builds a check that keeps its own copy of the company's digits, so it can outlive the argument.
// It returns quietly on a match and throws otherwise.
ConferenciaEmpresa ConferirCNPJEmpresa(std::string cnpjEmpresa) {
  return [digitos = core::Trim(core::SomenteNumeros(cnpjEmpresa, false))](std::string_view cnpjDoArquivo) {
    if (core::TrimView(cnpjDoArquivo) == digitos) return;
    // A header cut short says nothing about whose file it is.
    if (core::ContarCaracteres(cnpjDoArquivo) != 14) {
      throw core::TExcecoesWebService("O arquivo não pertence a essa empresa.");
    }
    throw core::TExcecoesWebService("O arquivo pertence a empresa de CNPJ %s.", MascaraCNPJ(cnpjDoArquivo));
  };
}

// Cuts 14 characters into groups of 2, 3, 3, 4 and 2: "12345678000190" becomes
// "12.345.678/0001-90".
std::string MascaraCNPJ(std::string_view cnpj) {
  const auto parte = [cnpj](std::size_t inicio, std::size_t quantidade) {
    return std::string(core::TrechoCaracteres(cnpj, inicio, quantidade));
  };
  return parte(0, 2) + "." + parte(2, 3) + "." + parte(5, 3) + "/" + parte(8, 4) + "-" + parte(12, 2);
}

bool TImportacaoPortaria1510::ValidarArquivo(std::string_view cnpjEmpresa) {
  return ValidarArquivo(ConferirCNPJEmpresa(std::string(cnpjEmpresa)));
}

bool TImportacaoPortaria1510::ValidarArquivo(const ConferenciaEmpresa& conferirEmpresa) {
  // Stored before any reading, because LerCabecalho calls it.
  conferirEmpresa_ = conferirEmpresa;
  if (Arquivo().empty()) return false;
  // Dates and times stand in the file as bare digits: 010320240830 is 1 March 2024, 08:30.
  SetFormatoData("ddMMyyyy");
  SetFormatoHora("HHmm");
  SetSeparadorData('\0');
  SetSeparadorHora('\0');
  const Tipo tipo = TipoDoArquivo();
  if (tipo == Tipo::AFD) ExigirLeiauteSuportado();
  bool primeira = true;
  for (std::size_t i = 0; i < Arquivo().size(); ++i) {
    // Blank lines leave `primeira` as it is, so the header may follow them and is still required
    // first.
    if (core::TrimView(Arquivo()[i]).empty()) continue;
    if (tipo == Tipo::AFDT) {
      LerAFDT(static_cast<int>(i), primeira);
    } else {
      LerAFD(static_cast<int>(i), primeira);
    }
    primeira = false;
  }
  return true;
}

void TImportacaoPortaria1510::ExigirLeiauteSuportado() const {
  for (const std::string_view linha : Arquivo()) {
    if (core::TrimView(linha).empty()) continue;
    if (LeiauteAFDComCPF(linha)) {
      throw core::TExcecoesWebService(
          "O arquivo AFD está no leiaute novo, com o CPF do empregado, que não é suportado. "
          "Gere o AFD no leiaute com o PIS do empregado.");
    }
    // Only the first non-blank line is judged, since that is where the header must be.
    return;
  }
}

TImportacaoPortaria1510::Tipo TImportacaoPortaria1510::TipoDoArquivo() const {
  const std::string nome = core::UpperAscii(NomeBase(NomeArquivo()));
  // AFDT must be tested first: a name containing "AFDT" also contains "AFD".
  if (nome.find("AFDT") != std::string::npos) return Tipo::AFDT;
  if (nome.find("AFD") != std::string::npos) return Tipo::AFD;
  throw std::runtime_error("Tipo de arquivo inválido.");
}

// The header comes first, so that no file skips the company check.
void TImportacaoPortaria1510::LerAFD(int linha, bool primeira) {
  if (Arquivo()[static_cast<std::size_t>(linha)].starts_with(kTrailerAFD)) {
    if (primeira) TipoDesconhecidoAFD(linha);
    LerRegistro([&] { LerTrailerAFD(linha); });
    return;
  }
  std::int64_t tipo = 0;
  // Read in its own wrapper, so that an unreadable type digit is reported like any other field
  // error.
  LerRegistro([&] { tipo = rInt(linha, 10, 1); });
  if (primeira && tipo != 1) TipoDesconhecidoAFD(linha);
  switch (tipo) {
    case 1: LerRegistro([&] { LerCabecalho(linha, afd_.Cabecalho, true); }); break;
    case 2: LerRegistro([&] { LerRegistroEmpresa(linha); }); break;
    case 3: LerRegistro([&] { LerMarcacaoPonto(linha); }); break;
    case 4: LerRegistro([&] { LerAjusteRelogio(linha); }); break;
    case 5: LerRegistro([&] { LerAlteracaoEmpregado(linha); }); break;
    // Called outside LerRegistro, so this message goes out without a class name in front.
    default: TipoDesconhecidoAFD(linha);
  }
}

// Unlike the AFD, the trailer here has its type, 9, in the usual column 10 and needs no test of
// its own before the switch.
void TImportacaoPortaria1510::LerAFDT(int linha, bool primeira) {
  std::int64_t tipo = 0;
  LerRegistro([&] { tipo = rInt(linha, 10, 1); });
  if (primeira && tipo != 1) TipoDesconhecidoAFDT(linha);
  switch (tipo) {
    case 1: LerRegistro([&] { LerCabecalho(linha, afdt_.Cabecalho, false); }); break;
    case 2: LerRegistro([&] { LerDetalheAFDT(linha); }); break;
    case 9: LerRegistro([&] { LerTrailerAFDT(linha); }); break;
    default: TipoDesconhecidoAFDT(linha);
  }
}

// Runs one read and turns any standard exception into the import's error message, such as
// "ErroConversao: " followed by the cause's text.
template <typename Leitura>
void TImportacaoPortaria1510::LerRegistro(Leitura leitura) {
  try {
    leitura();
  } catch (const std::exception& e) {
    MensagemErroImportacao(NomeDaClasse(e) + ": " + e.what());
  }
}

char TImportacaoPortaria1510::rLetra(int linha, int coluna, std::string_view letras) {
  const std::string valor = rStr(linha, coluna, 1);
  // The size counts bytes, so an accented letter in UTF-8 is refused here, as is an empty field at
  // the end of a short line.
  if (valor.size() != 1 || letras.find(valor[0]) == std::string_view::npos) {
    throw ErroConversao(core::Format("'%s' não é uma das letras %s", valor, LetrasListadas(letras)));
  }
  return valor[0];
}

// The field must be 12 characters long and hold only digits once trimmed. Spaces at its edges are
// accepted and stay in the returned value; spaces between digits are refused.
std::string TImportacaoPortaria1510::rPIS(int linha, int coluna) {
  std::string valor = rStr(linha, coluna, 12);
  const std::string_view digitos = core::TrimView(valor);
  if (core::ContarCaracteres(valor) != 12 || digitos.empty() ||
      !std::all_of(digitos.begin(), digitos.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw ErroConversao(core::Format("'%s' não é um número de PIS válido", valor));
  }
  return valor;
}

void TImportacaoPortaria1510::LerCabecalho(int linha, TCabecalhoAFD& cabecalho, bool comRelogio) {
  // Filled apart and moved in at the end, so a header that fails halfway leaves the stored one
  // untouched.
  TCabecalhoAFD lido;
  lido.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
  lido.TipoIdentificadorEmpregador = static_cast<int>(rInt(linha, 11, 1));
  lido.CNPJ_Empregador = rStr(linha, 12, 14);
  // Checked as soon as the number is read, so a file of another company is reported as such even
  // if a later field is unreadable.
  conferirEmpresa_(lido.CNPJ_Empregador);
  lido.CEI_Empregador = rStr(linha, 26, 12);
  lido.RazaoSocialEmpregador = rStr(linha, 38, 150);
  // The AFDT's header has no clock serial: its dates start where the serial would.
  const int datas = comRelogio ? 205 : 188;
  if (comRelogio) lido.NumFabricacaoREP = rStr(linha, 188, 17);
  lido.DataInicialRegistros = rDat(linha, datas, 8);
  lido.DataFinalRegistros = rDat(linha, datas + 8, 8);
  // The generation moment follows two 8-digit dates: column 221 with the clock's serial (205 +
  // 16), column 204 without it.
  lido.DataHoraGeracaoArquivo = rDtH(linha, datas + 16, 12);
  cabecalho = std::move(lido);
}

// The fields lie end to end, so each start is the previous start plus its length: 11 + 12 = 23, 23
// + 1 = 24, 24 + 14 = 38. The record is added only after all its fields have been read.
void TImportacaoPortaria1510::LerRegistroEmpresa(int linha) {
  TRegistroEmpresaAFD r;
  r.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
  r.DataHoraGravacao = rDtH(linha, 11, 12);
  r.TipoIdentificadorEmpregador = static_cast<int>(rInt(linha, 23, 1));
  r.CNPJ_Empregador = rStr(linha, 24, 14);
  r.CEI_Empregador = rStr(linha, 38, 12);
  r.RazaoSocialEmpregador = rStr(linha, 50, 150);
  r.LocalPrestacaoServicos = rStr(linha, 200, 100);
  afd_.RegistroEmpresa.push_back(std::move(r));
}

void TImportacaoPortaria1510::LerMarcacaoPonto(int linha) {
  TRegistroMarcacaoPontoAFD r;
  r.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
  r.DataHoraMarcacaoPonto = rDtH(linha, 11, 12);
  r.PIS_Empregado = rPIS(linha, 23);
  afd_.RegistroMarcacaoPonto.push_back(std::move(r));
}

void TImportacaoPortaria1510::LerAjusteRelogio(int linha) {
  TRegistroAjusteRelogioAFD r;
  r.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
  r.DataHoraAntesAjuste = rDtH(linha, 11, 12);
  r.DataHoraAjustada = rDtH(linha, 23, 12);
  afd_.RegistroAjusteRelogio.push_back(r);
}

void TImportacaoPortaria1510::LerAlteracaoEmpregado(int linha) {
  TAlteracaoEmpregadoAFD r;
  r.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
  r.DataHoraGravacao = rDtH(linha, 11, 12);
  // The letter takes column 23, which moves the PIS to column 24; in a punch record it starts at
  // 23.
  r.TipoOperacao = rLetra(linha, 23, "IAE");
  r.PIS_Empregado = rPIS(linha, 24);
  r.NomeEmpregado = rStr(linha, 36, 52);
  afd_.AlteracoesEmpregado.push_back(std::move(r));
}

// Four counts of 9 digits fill columns 10 to 45, which leaves column 46 for the type.
void TImportacaoPortaria1510::LerTrailerAFD(int linha) {
  TTrailerAFD t;
  t.QtdRegistrosTipo2 = rInt(linha, 10, 9);
  t.QtdRegistrosTipo3 = rInt(linha, 19, 9);
  t.QtdRegistrosTipo4 = rInt(linha, 28, 9);
  t.QtdRegistrosTipo5 = rInt(linha, 37, 9);
  t.TipoRegistro = static_cast<int>(rInt(linha, 46, 1));
  afd_.Trailer = t;
}

void TImportacaoPortaria1510::LerDetalheAFDT(int linha) {
  TDetalheAFDT r;
  r.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
  r.DataHoraMarcacao = rDtH(linha, 11, 12);
  r.PIS_Empregado = rPIS(linha, 23);
  r.NumFabricacaoREP = rStr(linha, 35, 17);
  // The two letter fields accept different sets, and the two-digit sequence number stands between
  // them in columns 53 and 54.
  r.TipoMarcacao = rLetra(linha, 52, "ESD");
  r.NumeroSequencialJornada = static_cast<int>(rInt(linha, 53, 2));
  r.TipoRegistroMarcacao = rLetra(linha, 55, "OIP");
  r.Motivo = rStr(linha, 56, 100);
  afdt_.Detalhe.push_back(std::move(r));
}

// Of this trailer only the type digit is kept.
void TImportacaoPortaria1510::LerTrailerAFDT(int linha) {
  afdt_.Trailer.TipoRegistro = static_cast<int>(rInt(linha, 10, 1));
}

}  // namespace kvt::people
