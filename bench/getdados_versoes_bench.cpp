// GetDados on the real kvtserver process, this build's against the build
// given with --antes=<kvtserver> (the one before a change), each on its own
// copy of one database, loaded in alternating rounds of one run:
//   1. 10 rows of the countries' register of 300,000 rows against 10 rows
//      of the same register of 300 (two servers of this build, on two
//      databases), 8 keep-alive connections: the row count stops the read,
//      so both cost about the same (goal: the large one at least 80% of the
//      small);
//   2. with --antes, the 10 rows of 300,000, 100 rows at 64 keep-alive
//      connections, and the users a search condition finds at 64
//      connections (the condition read, checked against the secret columns
//      and the catalogue, as clients' searches are), this build against the
//      one before (goal: no slower).
// Options: --antes=<kvtserver>, --segundos=N (each figure), --rodadas=N,
// --linhas=N (rows of the large result, default 300,000).

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/apoio/banco_temporario.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_processo.h"
#include "core/db/connection.h"

namespace {

namespace fs = std::filesystem;
using kvt::bench::ServidorDestaCompilacao;
using kvt::bench::ServidorProcesso;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de versoes";
constexpr int kUsuarios = 100;
constexpr int kPrimeiraChave = 1000000;

// Digits 0-9 as a derived table: rows by the thousand in one insert.
constexpr const char* kDigitos =
    "(SELECT 0 N FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE "
    "UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM "
    "RDB$DATABASE UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL SELECT 8 "
    "FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE)";

// The real schema with 100 users and `linhas` more countries, keyed from
// kPrimeiraChave on.
void PrepararBanco(kvt::bench::BancoTemporario& banco, int linhas) {
  banco.AplicarEsquemaReal(kSenha);
  banco.CompletarUsuarios(kUsuarios);
  kvt::core::db::Connection c(banco.Config());
  c.StartTransaction();
  const std::string numero = "A.N + 10 * B.N + 100 * C.N + 1000 * D.N + 10000 * E.N + 100000 * F.N";
  c.Execute("INSERT INTO TPAISES (CHAVE, TDESCRICAO, TCODIGOBACEN) SELECT " + std::to_string(kPrimeiraChave) + " + " +
            numero + ", 'País ' || (" + numero + "), '9' FROM " + kDigitos + " A, " + kDigitos + " B, " + kDigitos +
            " C, " + kDigitos + " D, " + kDigitos + " E, " + kDigitos + " F WHERE " + numero + " < " +
            std::to_string(linhas));
  c.Commit();
}

std::string Codificar(const std::string& texto) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : texto) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string AlvoGetDados(const std::string& classeMetodo, const std::string& parametros, int quantidade) {
  return "/kvt/rest/TServerMethods/GetDados/" + classeMetodo + "/" + Codificar(parametros) + "/False/" +
         std::to_string(quantidade) + "/False";
}

// Requests per second of `alvo` on `conexoes` keep-alive connections.
double Taxa(std::uint16_t porta, const std::string& alvo, int conexoes, double segundos) {
  kvt::bench::PedidoCarga pedido;
  pedido.porta = porta;
  pedido.alvo = alvo;
  pedido.cabecalhos.emplace_back("Authorization", kvt::bench::CabecalhoBasic(kUsuario, kSenha));
  pedido.conexoes = conexoes;
  pedido.segundos = segundos;
  pedido.corpoMinimo = 100;  // a dataset, not an error body
  const kvt::bench::ResultadoCarga r = kvt::bench::CarregarHttp(pedido);
  if (r.erros > 0) std::printf("    (%ld errors on %s)\n", r.erros, alvo.substr(0, 60).c_str());
  return r.erros > 0 ? 0 : r.porSegundo;
}

}  // namespace

int main(int argc, char** argv) {
  std::string antes;
  int linhas = 300000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--antes=", 0) == 0) antes = arg.substr(8);
    if (arg.rfind("--linhas=", 0) == 0) linhas = std::atoi(arg.c_str() + 9);
  }
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);

  kvt::bench::BancoTemporario grande("kvt-getdados-versoes");
  PrepararBanco(grande, linhas);
  kvt::bench::BancoTemporario pequeno("kvt-getdados-versoes");
  PrepararBanco(pequeno, 300);
  const fs::path pasta = fs::path(grande.Config().database).parent_path();
  ServidorProcesso depois(ServidorDestaCompilacao(), grande.Config().database, pasta / "depois");
  ServidorProcesso depoisPequeno(ServidorDestaCompilacao(), pequeno.Config().database, pasta / "depois-pequeno");
  std::unique_ptr<ServidorProcesso> anterior;
  if (!antes.empty()) anterior = std::make_unique<ServidorProcesso>(antes, grande.Config().database, pasta / "antes");

  const std::string dezPaises = AlvoGetDados("TBD_Paises.SQLCadastro", "[{}]", 10);
  const std::string cemUsuarios = AlvoGetDados("TBD_Usuario.SQLCadastro", "[{}]", 0);
  const std::string usuariosPesquisados = AlvoGetDados(
      "TBD_Usuario.SQLPesquisa",
      R"j([{"PESQUISA":["U.CHAVE > 0 AND (U.TDESCRICAO STARTING WITH 'usuario' OR U.TDESCRICAO IS NULL)",1,0]}])j", 0);
  bool bom = true;

  std::printf("\nGetDados of 10 rows, 8 connections: of %d more rows (measured) against of 300 more (reference)\n",
              linhas);
  bom &= kvt::bench::CompararEmRodadas(
      opcoes, "requests/s", [&](double s) { return Taxa(depois.Porta(), dezPaises, 8, s); },
      [&](double s) { return Taxa(depoisPequeno.Porta(), dezPaises, 8, s); }, 80);
  if (anterior) {
    std::printf("\nThe same 10 rows of %d, this build (measured) against the one before (reference)\n", linhas);
    bom &= kvt::bench::CompararEmRodadas(
        opcoes, "requests/s", [&](double s) { return Taxa(depois.Porta(), dezPaises, 8, s); },
        [&](double s) { return Taxa(anterior->Porta(), dezPaises, 8, s); }, 100);
    std::printf("\nGetDados of %d rows, 64 connections: this build (measured) against the one before (reference)\n",
                kUsuarios);
    bom &= kvt::bench::CompararEmRodadas(
        opcoes, "requests/s", [&](double s) { return Taxa(depois.Porta(), cemUsuarios, 64, s); },
        [&](double s) { return Taxa(anterior->Porta(), cemUsuarios, 64, s); }, 100);
    std::printf("\nGetDados of the %d users a search condition finds, 64 connections: this build (measured) against "
                "the one before (reference)\n",
                kUsuarios - 1);
    bom &= kvt::bench::CompararEmRodadas(
        opcoes, "requests/s", [&](double s) { return Taxa(depois.Porta(), usuariosPesquisados, 64, s); },
        [&](double s) { return Taxa(anterior->Porta(), usuariosPesquisados, 64, s); }, 100);
  }
  return bom ? 0 : 1;
}
