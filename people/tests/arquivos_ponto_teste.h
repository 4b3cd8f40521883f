#pragma once
// Small synthetic AFD and AFDT lines for the time-clock tests: each builder
// writes one record at its columns, text fields padded to their widths in
// characters.

#include <string>
#include <vector>

#include "core/text/utf8.h"

namespace kvt::people::testes {

inline constexpr const char* kCnpj = "12345678000195";
inline constexpr const char* kPis = "012345678901";

// `texto` left-aligned in `largura` characters (not bytes: names carry accents).
inline std::string Alinhado(const std::string& texto, std::size_t largura) {
  return texto + std::string(largura - core::ContarCaracteres(texto), ' ');
}

inline std::string Nsr(int n) {
  std::string s = std::to_string(n);
  return std::string(9 - s.size(), '0') + s;
}

inline std::string CabecalhoAFD(const std::string& cnpj = kCnpj, const std::string& dataFinal = "31052024") {
  return Nsr(1) + "1" + "1" + Alinhado(cnpj, 14) + Alinhado("", 12) + Alinhado("Viação Exemplo Ltda", 150) +
         Alinhado("00004000040000123", 17) + "01052024" + dataFinal + "010620240800";
}
inline std::string EmpresaAFD(int nsr) {
  return Nsr(nsr) + "2" + "010520240700" + "1" + Alinhado(kCnpj, 14) + Alinhado("", 12) +
         Alinhado("Viação Exemplo Ltda", 150) + Alinhado("Garagem Central", 100);
}
inline std::string Marcacao(int nsr, const std::string& momento, const std::string& pis = kPis) {
  return Nsr(nsr) + "3" + momento + pis;
}
inline std::string Ajuste(int nsr) { return Nsr(nsr) + "4" + "020520241000" + "020520241005"; }
inline std::string Empregado(int nsr, char operacao) {
  return Nsr(nsr) + "5" + "010520240600" + std::string(1, operacao) + kPis + Alinhado("João da Silva", 52);
}
inline std::string TrailerAFD() {
  return "999999999"
         "000000001"
         "000000003"
         "000000001"
         "000000001"
         "9";
}

// The newer clocks' AFD, which identifies employees by CPF: a wider header
// with "yyyy-MM-dd" dates and punches with an ISO moment.
inline std::string CabecalhoAFDComCPF(const std::string& cnpj = kCnpj) {
  return Nsr(1) + "1" + "1" + Alinhado(cnpj, 14) + Alinhado("", 14) + Alinhado("Viação Exemplo Ltda", 150) +
         Alinhado("00004000040000123", 17) + "2026-01-05" + "2026-01-09" + "2026-01-10T08:00:00-0300" + "003" + "1" +
         Alinhado(kCnpj, 14) + Alinhado("Modelo X", 30) + "ABCD";
}
inline std::string MarcacaoAFDComCPF(int nsr) { return Nsr(nsr) + "3" + "2026-01-05T08:00:00-0300" + "052998224725" + "ABCD"; }

inline std::string CabecalhoAFDT(const std::string& cnpj = kCnpj) {
  return Nsr(1) + "1" + "1" + Alinhado(cnpj, 14) + Alinhado("", 12) + Alinhado("Viação Exemplo Ltda", 150) +
         "01052024" + "31052024" + "010620240800";
}
inline std::string DetalheAFDT(int nsr, char marcacao = 'E', const std::string& jornada = "01", char origem = 'O',
                               const std::string& momento = "020520240800", const std::string& pis = kPis) {
  return Nsr(nsr) + "2" + momento + pis + Alinhado("00004000040000123", 17) + std::string(1, marcacao) + jornada +
         std::string(1, origem) + Alinhado(origem == 'I' ? "Esqueceu de marcar" : "", 100);
}

inline std::string Juntar(const std::vector<std::string>& linhas, const char* fim = "\r\n") {
  std::string texto;
  for (const std::string& l : linhas) texto += l + fim;
  return texto;
}

}  // namespace kvt::people::testes
