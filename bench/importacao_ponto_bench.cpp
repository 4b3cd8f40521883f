// Reading a time clock's AFD: TImportacaoPortaria1510.ValidarArquivo over a
// file of 20,000 punches of 200 employees (with its header, employer,
// clock-set, employee and trailer lines), against a plain loop that splits
// the same text into lines and copies the same fields' substrings into
// records, unconverted. Both take the file's text as the import gets it.
// The rounds alternate, so that a change of the machine's load touches
// both. Goal: ValidarArquivo at least 50% of the plain loop's rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h).

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/apoio/afd_sintetico.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "people/timeclock/import/importacao_portaria1510.h"

namespace {

constexpr int kMarcacoes = 20000;
constexpr int kFuncionarios = 200;
constexpr const char* kCnpj = "12345678000195";

// The reference: the same fields as substrings, into records of texts.
struct Cabecalho {
  std::string campos[9];
};
struct Linha3 {
  std::string tipo, momento, pis;
};
struct Linha5 {
  std::string tipo, momento, operacao, pis, nome;
};
struct Linha2 {
  std::string campos[7];
};
struct Linha4 {
  std::string tipo, antes, depois;
};
struct Trailer {
  std::string campos[5];
};
struct Copias {
  Cabecalho cabecalho;
  std::vector<Linha2> empresa;
  std::vector<Linha3> marcacoes;
  std::vector<Linha4> ajustes;
  std::vector<Linha5> empregados;
  Trailer trailer;
};

std::string Copiar(std::string_view linha, std::size_t coluna, std::size_t largura) {
  return coluna - 1 < linha.size() ? std::string(linha.substr(coluna - 1, largura)) : std::string();
}

std::size_t CopiarCampos(const std::string& texto) {
  Copias c;
  std::vector<std::string_view> linhas;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    std::size_t corte = fim;
    if (corte > inicio && texto[corte - 1] == '\r') --corte;
    linhas.emplace_back(texto.data() + inicio, corte - inicio);
    inicio = fim + 1;
  }
  for (const std::string_view l : linhas) {
    if (l.substr(0, 9) == "999999999") {
      c.trailer = {{Copiar(l, 10, 9), Copiar(l, 19, 9), Copiar(l, 28, 9), Copiar(l, 37, 9), Copiar(l, 46, 1)}};
      continue;
    }
    switch (l.size() > 9 ? l[9] : ' ') {
      case '1':
        c.cabecalho = {{Copiar(l, 10, 1), Copiar(l, 11, 1), Copiar(l, 12, 14), Copiar(l, 26, 12), Copiar(l, 38, 150),
                        Copiar(l, 188, 17), Copiar(l, 205, 8), Copiar(l, 213, 8), Copiar(l, 221, 12)}};
        break;
      case '2':
        c.empresa.push_back({{Copiar(l, 10, 1), Copiar(l, 11, 12), Copiar(l, 23, 1), Copiar(l, 24, 14),
                              Copiar(l, 38, 12), Copiar(l, 50, 150), Copiar(l, 200, 100)}});
        break;
      case '3': c.marcacoes.push_back({Copiar(l, 10, 1), Copiar(l, 11, 12), Copiar(l, 23, 12)}); break;
      case '4': c.ajustes.push_back({Copiar(l, 10, 1), Copiar(l, 11, 12), Copiar(l, 23, 12)}); break;
      case '5':
        c.empregados.push_back(
            {Copiar(l, 10, 1), Copiar(l, 11, 12), Copiar(l, 23, 1), Copiar(l, 24, 12), Copiar(l, 36, 52)});
        break;
      default: throw std::runtime_error("unknown line");
    }
  }
  return c.marcacoes.size();
}

std::size_t Validar(const std::string& texto) {
  kvt::people::TImportacaoPortaria1510 leitor(texto, "AFD0001.txt");
  if (!leitor.ValidarArquivo(kCnpj)) throw std::runtime_error("not read");
  return leitor.AFD().RegistroMarcacaoPonto.size();
}

struct Estado {
  const std::string* texto;
};

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  // Both sides fill records of a few megabytes per file: kept in the heap and
  // reused, as a running server's would be, rather than mapped and faulted in
  // afresh for every file, which would measure the kernel.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  const std::string texto = kvt::bench::AfdSintetico({kMarcacoes, kFuncionarios, kCnpj});
  if (Validar(texto) != kMarcacoes || CopiarCampos(texto) != kMarcacoes) {
    std::fprintf(stderr, "the file was not read whole\n");
    return 1;
  }
  std::printf(
      "\nAFD of %d punches (%zu bytes) read whole, %.1f s per figure:\n"
      "  measured: ValidarArquivo; reference: split into lines and copy the same fields unconverted\n",
      kMarcacoes, texto.size(), opcoes.segundos);
  const auto medir = [&](std::size_t (*ler)(const std::string&)) {
    return [&texto, ler](double segundos) {
      return kvt::bench::RodarLaco<Estado>(
          1, segundos, [&texto] { return std::make_unique<Estado>(Estado{&texto}); },
          [ler](Estado& e) { ler(*e.texto); });
    };
  };
  const bool ok = kvt::bench::CompararEmRodadas(opcoes, "files/s", medir(&Validar), medir(&CopiarCampos), 50);
  return ok ? 0 : 1;
}
