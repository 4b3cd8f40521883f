#include "nfe/model/fiscal/municipios.h"

#include <charconv>
#include <fstream>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/value.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/text/acentos.h"

namespace kvt::nfe {
namespace {

constexpr std::size_t kColunaNome = 8;  // column 9, counted from 0
constexpr std::size_t kLarguraCodigo = 7;

// The state's file. Only a known abbreviation gets one, so the outside
// text never reaches the file name: its IBGE number does.
std::filesystem::path ArquivoDoEstado(std::string_view uf, const std::filesystem::path& pasta) {
  const int codigoUF = SiglaUFParaCodigo(uf);
  if (codigoUF <= 0) return {};
  const std::filesystem::path base = pasta.empty() ? PastaMunicipiosPadrao() : pasta;
  return base / ("MunIBGE-UF" + std::to_string(codigoUF) + ".txt");
}

std::string Normalizar(std::string_view texto) { return core::UpperAscii(RetirarAcentos(texto)); }

// The first run of non-blank characters of a line.
std::string_view PrimeiroCampo(std::string_view linha) {
  const std::string_view sem = core::TrimView(linha);
  return sem.substr(0, sem.find(' '));
}

}  // namespace

std::filesystem::path PastaMunicipiosPadrao() {
  std::error_code erro;
  const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", erro);
  return (erro ? std::filesystem::current_path() : programa.parent_path()) / "MunIBGE";
}

std::string ObterNomeMunicipio(std::string_view uf, int codigo, const std::filesystem::path& pasta) {
  if (codigo <= 0) return {};
  const std::filesystem::path arquivo = ArquivoDoEstado(uf, pasta);
  if (arquivo.empty()) return {};
  std::ifstream entrada(arquivo);
  const std::string texto = std::to_string(codigo);
  std::string linha;
  while (std::getline(entrada, linha)) {
    // The whole code must match: a short code inside a longer one is
    // another municipality.
    if (PrimeiroCampo(linha) != texto) continue;
    const std::string_view resto = core::TrimView(linha);
    return core::Trim(resto.substr(texto.size()));
  }
  return {};
}

int ObterCodigoMunicipio(std::string_view nome, std::string_view uf, const std::filesystem::path& pasta) {
  const std::string procurado = core::Trim(Normalizar(nome));
  if (procurado.empty()) return 0;
  const std::filesystem::path arquivo = ArquivoDoEstado(uf, pasta);
  if (arquivo.empty()) return 0;
  std::ifstream entrada(arquivo);
  std::string linha;
  while (std::getline(entrada, linha)) {
    const std::string normalizada = Normalizar(linha);
    if (normalizada.size() <= kColunaNome) continue;
    // The name starts exactly at column 9 and nothing but blanks follows
    // it, or "SANTA" would find "SANTA RITA".
    const std::string_view nomeDaLinha = std::string_view(normalizada).substr(kColunaNome);
    if (!nomeDaLinha.starts_with(procurado) || !core::TrimView(nomeDaLinha.substr(procurado.size())).empty()) {
      continue;
    }
    const std::string_view campo = core::TrimView(std::string_view(linha).substr(0, kLarguraCodigo));
    int codigo = 0;
    const auto [fim, erro] = std::from_chars(campo.data(), campo.data() + campo.size(), codigo);
    if (campo.empty() || erro != std::errc() || fim != campo.data() + campo.size()) {
      throw core::ConversionError(core::Format("Código de município inválido: '%s'", campo));
    }
    return codigo;
  }
  return 0;
}

}  // namespace kvt::nfe
