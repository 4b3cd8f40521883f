#include "core/schema/atualizador.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/log/server_log.h"
#include "core/progress/progresso.h"
#include "core/schema/passos_servidor.h"
#include "core/system_tables/nomes_usuarios_redobrados.h"
#include "core/text/ascii.h"
#include "core/text/csv.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

std::atomic<bool> g_atualizando{false};

class MarcaAtualizando {
 public:
  MarcaAtualizando() { g_atualizando = true; }
  ~MarcaAtualizando() { g_atualizando = false; }
};

constexpr const char* kTabelaVersao = "TCONTROLE_ATUALIZACAO";
// Where the repeats an upgrade finds are listed (repetidos_atualizacao.h).
constexpr const char* kTabelaRepetidos = "TREPETIDOS_ATUALIZACAO";

// The row that servers starting together on one database lock while one of
// them upgrades it. Its table belongs to the runner, not to the numbered
// scripts: the lock must exist before script 1 can run on an empty database.
constexpr const char* kTabelaTrava = "TTRAVA_ATUALIZACAO";
// How long a server waits for another one that upgrades the database before
// it refuses to start.
constexpr int kEsperaTravaSegundos = 900;
constexpr std::chrono::milliseconds kPausaTrava{200};

bool TabelaExiste(db::Connection& conexao, const std::string& tabela) {
  Parametros p;
  p.ParamByName("TABELA").SetText(tabela);
  return db::ExisteDecisivo(conexao, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :TABELA", &p);
}

void GravarVersao(db::Connection& conexao, int numero, const std::string& estacao) {
  Parametros p;
  p.ParamByName("ESTACAO").SetText(estacao.substr(0, 40));
  p.ParamByName("DATA").SetDateTime(AgoraLocal());
  p.ParamByName("VERSAO_ANTERIOR").SetInteger(numero - 1);
  p.ParamByName("VERSAO_APLICADA").SetInteger(numero);
  conexao.Execute(
      "INSERT INTO TCONTROLE_ATUALIZACAO\r\n"
      "(TESTACAO, DDATAATUALIZACAO, NVERSAOANTERIOR, NVERSAOAPLICADA) \r\n"
      "VALUES (:ESTACAO, :DATA, :VERSAO_ANTERIOR, :VERSAO_APLICADA)",
      &p);
}

// Runs `work` in a transaction of its own, rolled back when it raises.
template <typename Work>
void EmTransacao(db::Connection& conexao, Work&& work) {
  conexao.StartTransaction();
  try {
    work();
    conexao.Commit();
  } catch (...) {
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
}

// Creates the lock table and its one row unless they exist. Two servers may
// race here: the loser's statement fails and finds the winner's work.
void GarantirTrava(db::Connection& conexao) {
  if (!TabelaExiste(conexao, kTabelaTrava)) {
    try {
      EmTransacao(conexao,
                  [&] { conexao.Execute("CREATE TABLE TTRAVA_ATUALIZACAO (CHAVE INTEGER NOT NULL PRIMARY KEY)"); });
    } catch (const db::DatabaseError&) {
      if (!TabelaExiste(conexao, kTabelaTrava)) throw;
    }
  }
  if (db::ExisteDecisivo(conexao, "SELECT COUNT(*) FROM TTRAVA_ATUALIZACAO")) return;
  try {
    EmTransacao(conexao, [&] { conexao.Execute("INSERT INTO TTRAVA_ATUALIZACAO (CHAVE) VALUES (1)"); });
  } catch (const db::DatabaseError&) {
    if (!db::ExisteDecisivo(conexao, "SELECT COUNT(*) FROM TTRAVA_ATUALIZACAO")) throw;
  }
}

// The lock row held on a connection of its own while one script runs on the
// runner's connection; released by rolling back. It is taken anew for each
// script, and a server that finds it held asks again shortly after rather
// than waiting inside a transaction: a transaction kept open across the
// scripts would keep old row versions alive, and a later script that adds a
// constraint would find them.
class TravaAtualizacao {
 public:
  // The lock, or nothing when another server holds it.
  static std::unique_ptr<TravaAtualizacao> Tentar(const db::ConnectionConfig& principal) {
    db::ConnectionConfig config = principal;
    config.lockTimeoutSeconds = 0;
    auto conexao = std::make_unique<db::Connection>(config);
    conexao->StartTransaction();
    try {
      conexao->Query("SELECT CHAVE FROM TTRAVA_ATUALIZACAO WHERE CHAVE = 1 WITH LOCK");
    } catch (const db::DatabaseError& e) {
      if (!e.ConflitoBloqueio()) throw;
      return nullptr;
    }
    return std::unique_ptr<TravaAtualizacao>(new TravaAtualizacao(std::move(conexao)));
  }
  ~TravaAtualizacao() { conexao_->Rollback(); }
  TravaAtualizacao(const TravaAtualizacao&) = delete;
  TravaAtualizacao& operator=(const TravaAtualizacao&) = delete;

 private:
  explicit TravaAtualizacao(std::unique_ptr<db::Connection> conexao) : conexao_(std::move(conexao)) {}
  std::unique_ptr<db::Connection> conexao_;
};

// Takes the lock, waiting while another server holds it; a server that holds
// it for longer than kEsperaTravaSegundos without a pause is taken as stuck.
std::unique_ptr<TravaAtualizacao> TomarTrava(const db::ConnectionConfig& config, bool& avisou) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(kEsperaTravaSegundos);
  for (;;) {
    if (std::unique_ptr<TravaAtualizacao> trava = TravaAtualizacao::Tentar(config)) return trava;
    if (!avisou) {
      AddLog("Outro servidor está atualizando o banco de dados; aguardando que termine.");
      avisou = true;
    }
    if (std::chrono::steady_clock::now() > limite) {
      throw std::runtime_error(Format(
          "Outro servidor está atualizando o banco de dados há mais de %d minutos; este servidor não foi iniciado.",
          kEsperaTravaSegundos / 60));
    }
    std::this_thread::sleep_for(kPausaTrava);
  }
}

// A seed step: the statement once per record, bound by the header's names.
void AplicarSemente(db::Connection& conexao, const SchemaScript& script) {
  const std::vector<RegistroCsv> registros = LerCsv(script.csv, ';');
  if (registros.empty()) throw std::runtime_error(Format("O arquivo da semente %s está vazio.", script.fileName));
  std::vector<std::string> nomes;
  for (const std::string& coluna : registros.front()) nomes.push_back(UpperAscii(TrimView(coluna)));
  for (std::size_t i = 1; i < registros.size(); ++i) {
    const RegistroCsv& registro = registros[i];
    if (registro.size() != nomes.size()) {
      throw std::runtime_error(Format("O registro %d da semente %s tem %d campos; o cabeçalho tem %d.",
                                      static_cast<int>(i), script.fileName, static_cast<int>(registro.size()),
                                      static_cast<int>(nomes.size())));
    }
    Parametros p;
    for (std::size_t c = 0; c < nomes.size(); ++c) p.ParamByName(nomes[c]).SetText(registro[c]);
    conexao.Execute(script.sql, &p);
  }
}

// Repeats found by a step, added to what the upgrade found before it.
void Acumular(std::vector<RepetidosEncontrados>& total, const std::vector<RepetidosEncontrados>& novos) {
  for (const RepetidosEncontrados& novo : novos) {
    auto mesmo = std::find_if(total.begin(), total.end(), [&](const auto& e) { return e.regra == novo.regra; });
    if (mesmo == total.end()) {
      total.push_back(novo);
    } else {
      mesmo->valores += novo.valores;
    }
  }
}

// The repeats the step lists, what a released step deletes listed first;
// those listed only in the log (before the listing table) go to `soNoLog`.
void ListarRepetidosDoPasso(db::Connection& conexao, const SchemaScript& script,
                            std::vector<RepetidosEncontrados>& soNoLog) {
  for (const ListagemRepetidos& listagem : RepetidosApagadosPor(script.fileName)) {
    const int valores = ListarRepetidos(conexao, listagem, /*apagados=*/true);
    if (valores > 0 && !UltimoRepetidoListado(conexao)) soNoLog.push_back({listagem.regra, valores, true, true});
  }
}

void AplicarScript(db::Connection& conexao, const SchemaScript& script, int numero, const std::string& estacao,
                   std::vector<RepetidosEncontrados>& soNoLog) {
  if (const std::optional<ListagemRepetidos> listagem = ListagemDoPasso(script)) {
    EmTransacao(conexao, [&] {
      const int valores = ListarRepetidos(conexao, *listagem, /*apagados=*/false);
      if (valores > 0 && !UltimoRepetidoListado(conexao)) soNoLog.push_back({listagem->regra, valores, false, true});
      GravarVersao(conexao, numero, estacao);
    });
    return;
  }
  if (const std::optional<PassoServidor> passo = PassoDoServidor(script)) {
    EmTransacao(conexao, [&] {
      (*passo)(conexao);
      GravarVersao(conexao, numero, estacao);
    });
    return;
  }
  if (!script.csv.empty()) {
    EmTransacao(conexao, [&] {
      AplicarSemente(conexao, script);
      GravarVersao(conexao, numero, estacao);
    });
    return;
  }
  const std::string tabela = TabelaCriadaPor(script.sql);
  // The engine cannot write rows into a table created in the same
  // transaction, so the script that creates the version table commits
  // before its own version row; a start that stopped in between finds the
  // table and only records it.
  const bool criaTabelaVersao = tabela == kTabelaVersao;
  if (criaTabelaVersao && TabelaExiste(conexao, tabela)) {
    EmTransacao(conexao, [&] { GravarVersao(conexao, numero, estacao); });
    return;
  }
  EmTransacao(conexao, [&] {
    ListarRepetidosDoPasso(conexao, script, soNoLog);
    conexao.Execute(script.sql);
    if (!tabela.empty()) {
      const std::string nome = tabela.substr(1);  // the table name less its leading T
      conexao.Execute(SQLCriarGerador("GN" + nome));
      conexao.Execute(SQLCriarTrigger("TG" + nome, "GN" + nome, tabela));
    }
    if (!criaTabelaVersao) GravarVersao(conexao, numero, estacao);
  });
  if (criaTabelaVersao) EmTransacao(conexao, [&] { GravarVersao(conexao, numero, estacao); });
}

// Users' names are folded again by this server at every start (a newer
// Unicode library may read them otherwise), under the upgrade's lock so
// that servers starting together do it once; the repeats it lists join
// the upgrade's. False, with the error logged in `r`, when it failed.
bool RedobrarNomesNaPartida(db::Connection& conexao, ResultadoAtualizacao& r) {
  try {
    if (!NomesUsuariosRedobraveis(conexao)) return true;
    GarantirTrava(conexao);
    bool avisou = false;
    const std::unique_ptr<TravaAtualizacao> trava = TomarTrava(conexao.config(), avisou);
    const std::optional<std::int64_t> listadoAntes = UltimoRepetidoListado(conexao);
    EmTransacao(conexao, [&] { RedobrarNomesUsuarios(conexao); });
    if (listadoAntes) Acumular(r.repetidos, RepetidosListadosDesde(conexao, *listadoAntes));
    return true;
  } catch (const std::exception& e) {
    r.sucesso = false;
    r.erro = Format("Os nomes dos usuários não puderam ser conferidos com a biblioteca Unicode deste servidor: %s",
                    e.what());
    AddLog("%s", r.erro);
    return false;
  }
}

// The start's last step: names folded again, and the repeats found told.
ResultadoAtualizacao Concluir(db::Connection& conexao, ResultadoAtualizacao r) {
  r.sucesso = true;
  if (!RedobrarNomesNaPartida(conexao, r)) return r;
  r.avisoRepetidos = AvisoRepetidos(r.repetidos);
  if (!r.avisoRepetidos.empty()) AddLog("%s", r.avisoRepetidos);
  return r;
}

}  // namespace

bool AtualizandoBD() { return g_atualizando; }

std::string SQLCriarGerador(const std::string& gerador) { return Format("CREATE GENERATOR %s", gerador); }

std::string SQLCriarTrigger(const std::string& trigger, const std::string& gerador, const std::string& tabela) {
  return Format(
      "CREATE TRIGGER %s FOR %s ACTIVE BEFORE INSERT POSITION 0 AS BEGIN  If (New.Chave Is Null) Then NEW.CHAVE = "
      "GEN_ID(%s, 1); END",
      trigger, tabela, gerador);
}

std::string TabelaCriadaPor(std::string_view script) {
  const std::string_view texto = TrimView(script);
  constexpr std::string_view kCreate = "CREATE TABLE ";
  if (texto.size() <= kCreate.size() || !EqualsIgnoreAsciiCase(texto.substr(0, kCreate.size()), kCreate)) return {};
  const std::string_view resto = texto.substr(kCreate.size());
  const std::size_t parentese = resto.find('(');
  if (parentese == std::string_view::npos) return {};
  return UpperAscii(TrimView(resto.substr(0, parentese)));
}

int VersaoBancoDados(db::Connection& conexao) {
  try {
    return static_cast<int>(conexao.ScalarInteger("SELECT MAX(NVERSAOAPLICADA) FROM TCONTROLE_ATUALIZACAO"));
  } catch (const db::DatabaseError& e) {
    if (e.NomeIndefinido()) return 0;  // no control table yet: a new database
    throw;
  }
}

ResultadoAtualizacao AtualizarBancoDados(db::Connection& conexao, const std::string& estacao, Progresso& progresso,
                                         const std::vector<SchemaScript>& scripts) {
  ResultadoAtualizacao r;
  r.versaoInicial = r.versaoFinal = VersaoBancoDados(conexao);
  const int total = static_cast<int>(scripts.size());
  if (r.versaoInicial > total) {
    // Its scripts might drop or change what this binary's code still reads.
    r.erro = Format(
        "O banco de dados está na versão %d, mais nova que a deste servidor (%d): atualize o servidor antes de "
        "iniciá-lo.",
        r.versaoInicial, total);
    AddLog("%s", r.erro);
    return r;
  }
  if (r.versaoInicial == total) return Concluir(conexao, r);
  MarcaAtualizando marca;
  std::optional<bool> listagemExiste;
  bool avisouEspera = false;
  bool progressoAberto = false;
  for (;;) {
    std::unique_ptr<TravaAtualizacao> trava;
    int versao = 0;
    try {
      GarantirTrava(conexao);
      trava = TomarTrava(conexao.config(), avisouEspera);
      // Another server may have applied scripts while this one waited.
      versao = VersaoBancoDados(conexao);
    } catch (const std::exception& e) {
      if (progressoAberto) progresso.FinalizarProgresso("Atualização concluída.");
      r.erro = e.what();
      AddLog("%s", r.erro);
      return r;
    }
    if (!progressoAberto) {
      r.versaoInicial = r.versaoFinal = versao;
      if (versao >= total) break;
      progresso.IniciarProgresso(total - versao, "Atualizando o sistema");
      progressoAberto = true;
    }
    if (versao >= total) break;
    const int n = versao + 1;
    progresso.AvancarProgresso("Atualização " + std::to_string(n));
    const SchemaScript& script = scripts[static_cast<std::size_t>(n - 1)];
    try {
      // The listing table is looked for once, then known from the step that creates it.
      if (!listagemExiste) listagemExiste = UltimoRepetidoListado(conexao).has_value();
      const std::optional<std::int64_t> listadoAntes =
          *listagemExiste ? UltimoRepetidoListado(conexao) : std::nullopt;
      std::vector<RepetidosEncontrados> soNoLog;
      AplicarScript(conexao, script, n, estacao, soNoLog);
      Acumular(r.repetidos, soNoLog);
      if (listadoAntes) Acumular(r.repetidos, RepetidosListadosDesde(conexao, *listadoAntes));
      if (TabelaCriadaPor(script.sql) == kTabelaRepetidos) listagemExiste = true;
    } catch (const std::exception& e) {
      progresso.FinalizarProgresso("Atualização concluída.");
      r.erro = Format("%s Ocorreu um erro ao atualizar o banco de dados (%d): %s", "DatabaseError", n, e.what()) +
               "\r\n\r\nQuery executada:\r\n" + std::string(script.sql);
      AddLog("%s", r.erro);
      return r;
    }
    r.versaoFinal = n;
  }
  if (progressoAberto) progresso.FinalizarProgresso("Atualização concluída.");
  return Concluir(conexao, r);
}

}  // namespace kvt::core
