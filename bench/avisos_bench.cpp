// The daily notices: TdmServerControleAvisos.EnviarAvisos with 500 due
// items (vehicle documents) sent to the local SMTP server, against a plain
// libcurl loop that sends the same pages to the same server, one connection
// each, in the same run. Rounds alternate the two, so that a machine busy
// with other work weighs on both alike. Goal: the notices reach at least
// 70% of the loop's messages per second.
//
//   kvt_bench_avisos_bench [--rodadas=N]     (KVT_BENCH_FUMACA: a few items, one round)

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/apoio/banco_temporario.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection.h"
#include "core/mail/email.h"
#include "core/system_tables/registro_sistema.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/notices/registro_avisos.h"
#include "server/notices/servidor_controle_avisos.h"
#include "testing/servidor_smtp_local.h"
#include "testing/tabelas_avisos_teste.h"

namespace {

namespace db = kvt::core::db;
using Relogio = std::chrono::steady_clock;

// The notices' day: every document below expires within the week.
const kvt::core::DateTime kHoje = kvt::core::DateTime::FromParts({2026, 12, 14}, {8, 0});

class Banco {
 public:
  Banco(int itens, std::uint16_t portaSmtp) : banco_("kvt-avisos") {
    banco_.AplicarEsquemaReal("senha de carga");
    {
      db::Connection c(banco_.Config());
      kvt::teste::CriarTabelasAvisosQueFaltam(c);
      c.Execute(
          "INSERT INTO TCONTAS_EMAIL (CHAVE, TDESCRICAO, TEMAIL, TSERVIDOR_SMTP, NPORTA, LSSL, NTIPO_TLS, "
          "LEXIGIR_LOGON_SPA) VALUES (1, 'Avisos', 'avisos@kvt.test', '127.0.0.1', " +
          std::to_string(portaSmtp) + ", 0, 0, 0)");
      c.Execute("DELETE FROM TCONFIGFROTA");
      c.Execute(
          "INSERT INTO TCONFIGFROTA (NCHEMPRESA, LENVIAR_EMAIL_MANUTENCAO, NNCHCONTA_EMAIL, "
          "TDEST_EMAIL_MANUT_FROTA) SELECT MIN(CHAVE), 1, 1, 'frota@kvt.test' FROM TEMPRESAS");
      c.Execute(
          "INSERT INTO TFROTA (CHAVE, TDESCRICAO, TPLACA, NCHEMPRESA, NKM, NKM_REVISAO, NSITUACAO_VEICULO) "
          "SELECT 1, 'Ônibus 1', 'IAB1001', MIN(CHAVE), 1000, 0, 0 FROM TEMPRESAS");
      for (int i = 1; i <= itens; ++i) {
        c.Execute(
            "INSERT INTO TDOCS_VEICULO (CHAVE, TDESCRICAO, NCHVEICULO, DDATA_DOCUMENTO, LCONTROLAR_VENCIMENTO, "
            "DDATA_VENCIMENTO, TNUMERO_DOCUMENTO) VALUES (" +
            std::to_string(i) + ", 'Documento " + std::to_string(i) + "', 1, '2025-12-20', 1, '2026-12-18', 'N')");
      }
    }
    kvt::core::RegistrarTabelasSistema(kvt::core::Tabelas());
    kvt::rest::Registros registros{kvt::core::Tabelas(), modulos_};
    kvt::server::RegistrarControleAvisos(registros);
    conexao_ = std::make_unique<db::Connection>(banco_.Config());
  }

  // One call of the notice method, as a request runs it.
  void EnviarAvisos() {
    kvt::core::RequestContext ctx(
        [this] { return std::shared_ptr<db::Connection>(conexao_.get(), [](db::Connection*) {}); },
        kvt::core::UsuarioServidor{-1, "Volmar", "", ""}, [] { return kHoje; }, &catalogo_);
    kvt::server::TdmServerControleAvisos(ctx).EnviarAvisos();
  }
  // Forgets what was sent, so that the next round sends it all again.
  void EsquecerAvisos() { conexao_->Execute("DELETE FROM TCONTROLE_AVISOS"); }
  std::vector<std::string> Paginas() {
    db::RowSet linhas = conexao_->Query("SELECT MMENSAGEM FROM TCONTROLE_AVISOS ORDER BY CHAVE");
    std::vector<std::string> paginas;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) paginas.push_back(linhas.AsText(std::size_t{0}));
    return paginas;
  }

 private:
  kvt::bench::BancoTemporario banco_;  // first in, last out
  db::CatalogueCache catalogo_;
  kvt::rest::RegistroModulos modulos_;
  std::unique_ptr<db::Connection> conexao_;
};

// The reference: each page as an HTML message that libcurl builds itself,
// one connection each.
void EnviarComCurl(const std::vector<std::string>& paginas, std::uint16_t porta) {
  const std::string url = "smtp://127.0.0.1:" + std::to_string(porta);
  for (const std::string& pagina : paginas) {
    CURL* c = curl_easy_init();
    curl_slist* rcpt = curl_slist_append(nullptr, "<frota@kvt.test>");
    curl_slist* cabecalhos = curl_slist_append(nullptr, "Subject: Documento");
    cabecalhos = curl_slist_append(cabecalhos, "From: <avisos@kvt.test>");
    curl_mime* mime = curl_mime_init(c);
    curl_mimepart* parte = curl_mime_addpart(mime);
    curl_mime_data(parte, pagina.data(), pagina.size());
    curl_mime_type(parte, "text/html; charset=UTF-8");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<avisos@kvt.test>");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
    const CURLcode r = curl_easy_perform(c);
    curl_mime_free(mime);
    curl_slist_free_all(cabecalhos);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    if (r != CURLE_OK) throw std::runtime_error(std::string("libcurl: ") + curl_easy_strerror(r));
  }
}

template <typename F>
double Segundos(F&& f) {
  const auto inicio = Relogio::now();
  f();
  return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool fumaca = std::getenv("KVT_BENCH_FUMACA") != nullptr;
  int rodadas = fumaca ? 1 : 3;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).rfind("--rodadas=", 0) == 0) rodadas = std::max(1, std::atoi(argv[i] + 10));
  }
  const int itens = fumaca ? 10 : 500;
  try {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    kvt::teste::ServidorSmtpLocal smtp;
    Banco banco(itens, smtp.Porta());
    // The pages the loop sends are the notices' own.
    banco.EnviarAvisos();
    const std::vector<std::string> paginas = banco.Paginas();
    if (static_cast<int>(paginas.size()) != itens) throw std::runtime_error("the notices did not all go out");
    double avisos = 0, laco = 0;
    for (int r = 0; r < rodadas; ++r) {
      banco.EsquecerAvisos();
      const double sAvisos = Segundos([&] { banco.EnviarAvisos(); });
      const double sLaco = Segundos([&] { EnviarComCurl(paginas, smtp.Porta()); });
      std::printf("round %d: EnviarAvisos %.1f msg/s, libcurl loop %.1f msg/s\n", r + 1, itens / sAvisos,
                  itens / sLaco);
      avisos += sAvisos;
      laco += sLaco;
    }
    const double taxaAvisos = itens * rodadas / avisos, taxaLaco = itens * rodadas / laco;
    std::printf(
        "EnviarAvisos (%d items): %.1f msg/s; libcurl loop, same pages: %.1f msg/s; ratio %.0f%% (goal >= 70%%)\n",
        itens, taxaAvisos, taxaLaco, 100.0 * taxaAvisos / taxaLaco);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avisos_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
