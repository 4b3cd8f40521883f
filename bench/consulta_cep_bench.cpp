// The postal-code lookup of a code whose places are already registered, as
// goods receipt runs it for each supplier: TConsultaCEP.ConsultarCEP (the
// GET to the service and its XML read) and ObterCadastrarDadosCEP (the four
// place look-ups in a transaction), over 1,000 codes served by a local
// stand-in of the service on loopback. The reference, in the same run: a
// plain libcurl loop fetching the same URLs on one kept-alive connection,
// plus the same four SELECTs as prepared statements. The rounds alternate,
// so that a change of the machine's load touches both. Goal: the lookup at
// least 60% of the reference's rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h).

#include <curl/curl.h>
#include <sodium.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "people/addresses/consulta_cep.h"
#include "testing/rest/servico_cep_local.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::Parametros;

constexpr int kCeps = 1000;
constexpr int kBairros = 10;

// Code i of the run, "02000000" on, each in one of a few districts of one city.
std::string Cep(int i) { return std::to_string(2000000 + i).insert(0, "0"); }

kvt::teste::EnderecoCEP Endereco(int i) {
  return {"Rua " + std::to_string(i),
          "",
          "Bairro " + std::to_string(i % kBairros),
          "São Paulo",
          "SP",
          "São Paulo",
          "3550308"};
}

class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-consulta-cep", "senha de carga") {}
};

// The lookup as a caller runs it, one request context per code.
struct LacoConsulta {
  LacoConsulta(Banco& b, const std::string& urlBase) : banco(b) { configuracao.urlBase = urlBase; }

  void Consultar() {
    const auto ctx = banco.Contexto();
    kvt::people::TConsultaCEP consulta(*ctx, configuracao);
    const kvt::people::TInformacoesCEP_BD bd = consulta.ObterCadastrarDadosCEP(consulta.ConsultarCEP(Cep(proximo)));
    if (bd.Bairro == 0) throw std::runtime_error("district not found");
    proximo = (proximo + 1) % kCeps;
  }

  Banco& banco;
  kvt::people::ConfiguracaoConsultaCEP configuracao;
  int proximo = 0;
};

std::size_t Guardar(char* dados, std::size_t tamanho, std::size_t quantidade, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * quantidade);
  return tamanho * quantidade;
}

// The reference: one curl handle kept (so one connection), the same URL and
// user agent, then the four SELECTs the lookup's SQL methods run.
struct LacoReferencia {
  LacoReferencia(const db::ConnectionConfig& config, std::string base)
      : conexao(config), curl(curl_easy_init(), &curl_easy_cleanup), urlBase(std::move(base)) {
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Mozilla/4.0, Indy Library (Windows; en-US)");
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Guardar);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &corpo);
  }

  std::int64_t Localizar(const char* sql, const Parametros* p) { return conexao.ScalarInteger(sql, p); }

  void Consultar() {
    const std::string url = urlBase + Cep(proximo) + "/xml";
    corpo.clear();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    long status = 0;
    if (curl_easy_perform(curl.get()) != CURLE_OK ||
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      throw std::runtime_error("download failed");
    }
    const kvt::teste::EnderecoCEP e = Endereco(proximo);
    conexao.StartTransaction();
    Localizar("SELECT CHAVE FROM TPAISES\r\n WHERE UPPER(TDESCRICAO) IN ('BRASIL', 'BRAZIL')\r\n ORDER BY CHAVE",
              nullptr);
    Parametros estado;
    estado.ParamByName("SIGLA").SetText(e.uf);
    const std::int64_t uf = Localizar(
        "SELECT CHAVE FROM TESTADOS\r\n WHERE UPPER(TSIGLA) = UPPER(:SIGLA)\r\n"
        " ORDER BY CHAVE",
        &estado);
    Parametros cidade;
    cidade.ParamByName("CHAVE_ESTADO").SetInteger(uf);
    cidade.ParamByName("CIDADE").SetText(e.localidade);
    cidade.ParamByName("CIDADE2").SetText(e.localidade);
    cidade.ParamByName("IBGE").SetText(e.localidade.substr(0, 6));
    const std::int64_t localidade = Localizar(
        "SELECT CHAVE FROM TCIDADES\r\n WHERE NCHESTADO = :CHAVE_ESTADO\r\n   AND (UPPER(TDESCRICAO) = "
        "UPPER(:CIDADE)\r\n"
        "        OR TDESCRICAO = :CIDADE2\r\n        OR UPPER(TCODIGOIBGE) = UPPER(:IBGE))",
        &cidade);
    Parametros bairro;
    bairro.ParamByName("CHAVE_CIDADE").SetInteger(localidade);
    bairro.ParamByName("BAIRRO").SetText(e.bairro);
    bairro.ParamByName("BAIRRO2").SetText(e.bairro);
    const std::int64_t chaveBairro = Localizar(
        "SELECT CHAVE FROM TBAIRROS\r\n WHERE NCHCIDADE = :CHAVE_CIDADE\r\n   AND (UPPER(TDESCRICAO) = "
        "UPPER(:BAIRRO)\r\n"
        "        OR TDESCRICAO = :BAIRRO2)",
        &bairro);
    conexao.Commit();
    if (chaveBairro == 0) throw std::runtime_error("district not found");
    proximo = (proximo + 1) % kCeps;
  }

  db::Connection conexao;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl;
  std::string urlBase;
  std::string corpo;
  int proximo = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  if (sodium_init() < 0) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Banco banco;
  kvt::teste::ServicoCEPLocal servico;
  for (int i = 0; i < kCeps; ++i) servico.Enderecos()[Cep(i)] = Endereco(i);

  // One pass registers the places, so that the measured lookups find them all.
  LacoConsulta preparo(banco, servico.UrlBase());
  for (int i = 0; i < kCeps; ++i) preparo.Consultar();

  std::printf(
      "\nPostal-code lookup of %d codes whose places exist, local service on loopback, %.1f s per figure:\n"
      "  measured: ConsultarCEP + ObterCadastrarDadosCEP; reference: libcurl on one connection + 4 SELECTs\n",
      kCeps, opcoes.segundos);
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "lookups/s",
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoConsulta>(
            1, segundos, [&] { return std::make_unique<LacoConsulta>(banco, servico.UrlBase()); },
            [](LacoConsulta& l) { l.Consultar(); });
      },
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoReferencia>(
            1, segundos, [&] { return std::make_unique<LacoReferencia>(banco.config(), servico.UrlBase()); },
            [](LacoReferencia& l) { l.Consultar(); });
      },
      60);
  curl_global_cleanup();
  return ok ? 0 : 1;
}
