// A generic update of an order header over REST as client programs send
// it, the whole row with its finished mark (LVENDA_FINALIZADA) as read,
// against the same update without the mark, in one run, with 1 and with 8
// clients (each client on its own keep-alive connection, updating its own
// order; one transaction per update; the database without forced writes so
// that the disk does not hide the server). A state column sent with its
// stored value must cost next to nothing: goal, the update with the mark at
// least 95% of the update without it with each number of clients.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h);
// --clientes=N,M (default 1,8).

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/carga_http.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "bench/apoio/servidor_carga.h"
#include "commerce/registro_comercio.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "finance/registro_financeiro.h"
#include "testing/pasta_temporaria.h"

namespace {

namespace db = kvt::core::db;
using kvt::bench::InserirLinha;

constexpr const char* kUsuario = "Tolvin";
constexpr const char* kSenha = "senha de carga";

std::string N(long v) { return std::to_string(v); }

// Finance and commerce tables registered (the order's checks run in the
// generic update; their modules are not served), a client and one open
// order per client of the load.
class Banco : public kvt::bench::BancoPessoas {
 public:
  explicit Banco(int pedidos) : BancoPessoas("kvt-estado-inalterado", kSenha) {
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulosComercio_};
    kvt::finance::RegistrarFinanceiro(registros);
    kvt::commerce::RegistrarComercio(registros);
    db::Connection c(config());
    c.StartTransaction();
    empresa = static_cast<int>(c.ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS"));
    cliente = InserirLinha(c, "TENTIDADES", "TDESCRICAO", "'Cliente da carga'");
    for (int p = 0; p < pedidos; ++p) {
      chaves.push_back(InserirLinha(
          c, "TPEDIDO_VENDA",
          "NCHCLIENTE, NCHEMPRESA, TDESCRICAO, DDHPEDIDO_VENDA, NVALOR_VENDA, NPERC_DESCONTO, NVALOR_DESCONTO,"
          " NVALOR_TOTAL, LVENDA_FINALIZADA",
          N(cliente) + ", " + N(empresa) + ", 'Carga', '2026-01-10', 0, 0, 0, 0, 0"));
    }
    c.Commit();
  }

  int empresa = 0;
  int cliente = 0;
  std::vector<int> chaves;

 private:
  kvt::rest::RegistroModulos modulosComercio_;
};

// The header's fields as a client sends them back, with or without the
// finished mark as it was read.
std::string Delta(const Banco& banco, bool comMarca) {
  std::string campos = R"({"NCHCLIENTE":[)" + N(banco.cliente) + R"(,0,0],"NCHEMPRESA":[)" + N(banco.empresa) +
                       R"(,0,0],"TDESCRICAO":["Pedido revisto",1,60],"DDHPEDIDO_VENDA":["10/01/2026",4,0],)"
                       R"("NPERC_DESCONTO":[0,2,0],"NVALOR_DESCONTO":[0,2,0])";
  if (comMarca) campos += R"(,"LVENDA_FINALIZADA":[0,0,0])";
  return R"([{"ClasseServidor":"TBD_PedidosVenda"},)" + campos + "}]";
}

// `clientes` connections, each updating its own order for `segundos`;
// the sum of their rates, 0 when any reply failed.
double Carga(const Banco& banco, std::uint16_t porta, int clientes, bool comMarca, double segundos) {
  return kvt::bench::AtualizarCadaUm(porta, kvt::bench::CabecalhoBasic(kUsuario, kSenha), banco.chaves, clientes,
                                     Delta(banco, comMarca), segundos);
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  const std::vector<int> clientes = kvt::bench::LerClientes(argc, argv);
  if (sodium_init() < 0) return 1;
  Banco banco(*std::max_element(clientes.begin(), clientes.end()));
  const kvt::teste::PastaTemporaria pastaLog("kvt-estado-inalterado-log");
  kvt::core::Log().Start(pastaLog.Caminho());
  kvt::bench::ServidorCarga servidor(banco.pool(), banco.catalogo(), banco.modulos());
  // The first login hashes the password and the first updates prepare
  // their statements: neither belongs in the figures.
  Carga(banco, servidor.Porta(), 1, true, 0.1);
  Carga(banco, servidor.Porta(), 1, false, 0.1);

  bool ok = true;
  for (const int n : clientes) {
    std::printf(
        "\nGeneric update of an order header over REST, %d client(s), %.1f s per figure:\n"
        "  measured: the row with LVENDA_FINALIZADA as stored; reference: the row without it\n",
        n, opcoes.segundos);
    ok = kvt::bench::CompararEmRodadas(
             opcoes, "updates/s", [&](double s) { return Carga(banco, servidor.Porta(), n, true, s); },
             [&](double s) { return Carga(banco, servidor.Porta(), n, false, s); }, 95) &&
         ok;
  }
  servidor.Parar();
  kvt::core::Log().Stop();
  return ok ? 0 : 1;
}
