#include "server/service/servico.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

#include "core/context/fuso_horario_negocio.h"
#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/connection_pool.h"
#include "core/db/database_error.h"
#include "core/fixed_tables/versao_tabelas_fixas.h"
#include "core/log/server_log.h"
#include "core/mail/email.h"
#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/schema/indices_guarda.h"
#include "core/security/selagem_banco.h"
#include "core/system_tables/usuario.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/types/regional.h"
#include "rest/registro_modulos.h"
#include "server/console/acesso_console.h"
#include "server/http/atendimentos_em_curso.h"
#include "server/http/chamadas_em_curso.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "server/service/usuario_mestre.h"
#include "server/service/verificacao_inicio.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server {
namespace {

// Connections beyond the request workers: the schema runner, timed jobs
// and the console take theirs from the same pool.
constexpr std::size_t kConexoesExtras = 4;

// A database server that does not answer at start (it may be starting with
// the machine) is tried again, each wait twice the one before, up to this.
constexpr std::chrono::seconds kPrimeiraEsperaBanco{1};
constexpr std::chrono::seconds kMaiorEsperaBanco{30};

// The built-in service account the timed jobs run under.
constexpr const char* kNomeUsuarioServico = "Volmar";

std::string NomeEstacao() {
  char nome[256] = {};
  if (gethostname(nome, sizeof nome - 1) != 0) return "servidor";
  return nome;
}

// A connection of the pool whose statements `vigia` watches while it is held.
std::shared_ptr<core::db::Connection> ConexaoVigiada(core::db::ConnectionPool& pool, http::ChamadasEmCurso& vigia) {
  struct Vigiada {
    Vigiada(core::db::ConnectionPool& pool, http::ChamadasEmCurso& vigia)
        : lease(pool.Acquire()), registro(vigia, *lease, -1) {}
    core::db::ConnectionLease lease;
    http::ChamadasEmCurso::Registro registro;  // let go before the lease
  };
  auto vigiada = std::make_shared<Vigiada>(pool, vigia);
  return std::shared_ptr<core::db::Connection>(vigiada, vigiada->lease.get());
}

}  // namespace

TINIWS CarregarConfiguracoes(const std::filesystem::path& arquivo) {
  TINIWS ini = LerConfiguracoes(arquivo);
  core::SetRegional(ini.Regional);
  try {
    core::DefinirFusoHorarioNegocio(ini.FusoHorario);
  } catch (const std::invalid_argument& e) {
    throw ErroConfiguracao(std::string("A configuração FusoHorario: ") + e.what());
  }
  core::Log().Start(ini.PastaBase);
  for (const std::string& aviso : ini.AvisosLeitura) {
    core::AddLog("%s", aviso);
    std::cerr << aviso << std::endl;
  }
  DefinirINIWS(ini);
  return ini;
}

ServicoKvt::ServicoKvt(std::ostream& saida) : saida_(saida) {}

ServicoKvt::~ServicoKvt() { Encerrar(); }

// Logged here; the terminal is told once, by whoever started the service
// (the program's automatic start prints the answer, the console shows it).
std::optional<std::string> ServicoKvt::Falhar(const std::string& mensagem) {
  core::AddLog("%s", mensagem);
  return mensagem;
}

bool ServicoKvt::FalhouAoEscutar() const { return falhouAoEscutar_; }

bool ServicoKvt::BancoEmUso() const { return bancoEmUso_; }

bool ServicoKvt::FalhouSemRemedio() const { return falhouSemRemedio_; }

std::optional<std::string> ServicoKvt::Iniciar() {
  falhouAoEscutar_ = false;
  bancoEmUso_ = false;
  falhouSemRemedio_ = false;
  const std::shared_ptr<const TINIWS> ini = INIWS();
  DadosInicio dados;
  dados.servidorAtivo = Ativo();
  dados.porta = std::to_string(ini->PortaTCP);
  dados.portaHTTP = std::to_string(ini->PortaHTTP);
  dados.indiceBancoDados = ini->IndiceBancoDados;
  dados.caminhoBancoDados = ini->CaminhoBancoDados;
  dados.conexoesBanco = ini->ConexoesBanco;
  if (const std::optional<std::string> erro = VerificarInicio(dados)) return Falhar(*erro);

  http::ConfiguracaoHttp configHttp;
  configHttp.endereco = ini->EnderecoEscuta;
  configHttp.porta = static_cast<std::uint16_t>(ini->PortaHTTP);
  configHttp.certificado = ini->CertificadoHTTPS;
  configHttp.prazoCabecalho = std::chrono::seconds(ini->PrazoCabecalhoSegundos);
  configHttp.conexoesPorEndereco = static_cast<std::size_t>(ini->ConexoesPorEndereco);
  configHttp.chave = ini->ChaveHTTPS;
  configHttp.threadsTrabalho = http::ServidorHttp::ThreadsTrabalhoPadrao();
  core::DefinirTamanhoMaximoResposta(static_cast<std::size_t>(ini->TamanhoMaximoRespostaMB) << 20);

  bool abrindoBanco = true;
  try {
    const std::string banco = core::Trim(ini->CaminhoBancoDados);
    if (!pool_ || bancoAberto_ != banco) {
      pool_.reset();
      core::db::PoolConfig config;
      config.connection.database = banco;
      config.connection.user = ini->UsuarioBanco;
      config.connection.password = ini->SenhaBanco;
      config.connection.lockTimeoutSeconds = ini->EsperaTravaSegundos;
      config.maxSize = ini->ConexoesBanco > 0 ? static_cast<std::size_t>(ini->ConexoesBanco)
                                              : configHttp.threadsTrabalho + kConexoesExtras;
      pool_ = std::make_unique<core::db::ConnectionPool>(config);
      catalogo_ = std::make_unique<core::db::CatalogueCache>();
      bancoAberto_ = banco;
    }

    // The start's statements are watched as a request's are, but for the
    // schema's scripts, which may rightly run long (an index over a big table).
    http::ChamadasEmCurso vigiaInicio(http::TempoLimiteConsultaDe(*ini));
    {
      // Nothing is served from a database whose schema is behind.
      core::db::ConnectionLease conexao = ConectarParaIniciar(banco);
      abrindoBanco = false;
      const core::ResultadoAtualizacao r =
          core::AtualizarBancoDados(*conexao, NomeEstacao(), core::ProgressoServidor());
      if (!r.sucesso) return r.erro;  // the runner logged it already
      // Logged by the runner, which the console shows; the terminal too.
      if (!r.avisoRepetidos.empty()) saida_ << r.avisoRepetidos << std::endl;
      const http::ChamadasEmCurso::Registro vigiada(vigiaInicio, *conexao, -1);
      // A rule left unguarded by the upgrade is named at every start until
      // an operator settles its rows and creates the index.
      try {
        core::AvisarIndicesGuardaAusentes(*conexao);
      } catch (const std::exception& e) {
        core::AddLog("Os índices de proteção não foram conferidos: %s", e.what());
      }
      // A new database, or enumerations changed since the last write, get
      // their fixed tables now rather than when an operator reloads them; a
      // failure keeps the rows there were and the next start tries again.
      try {
        core::AtualizarTabelasFixasSeMudaram(*conexao);
      } catch (const std::exception& e) {
        core::AddLog("As tabelas fixas não foram regravadas: %s", e.what());
      }
      const auto catalogo = catalogo_->Refresh(*conexao);
      // No secret is used or written before the key that seals it is known.
      if (const std::optional<std::string> erro =
              core::PrepararSegredosSelados(*conexao, *catalogo, ini->ArquivoChaveSegredos.string())) {
        falhouSemRemedio_ = true;
        return Falhar(*erro);
      }
      core::DefinirConfiguracaoEmail({ini->BaseTeste, ini->EmailDestinatarioTeste, ini->ArquivoCA});
    }

    {
      core::RequestContext ctx([this, &vigiaInicio] { return ConexaoVigiada(*pool_, vigiaInicio); },
                               core::UsuarioServidor{-1, "servidor", "", ""});
      if (const std::optional<std::string> senha = PrepararUsuariosInternos(ctx, *ini)) {
        saida_ << "Senha inicial do usuário mestre " << ini->UsuarioMestre << ": " << *senha << std::endl;
      }
    }

    const std::lock_guard<std::mutex> trava(chamadasInternas_);
    const std::lock_guard<std::mutex> travaOuvinte(ouvinte_);
    despachante_ = std::make_unique<http::DespachanteRest>(*pool_, catalogo_.get(), ini->AlfabetoSenha, rest::Modulos());
    {
      const std::lock_guard<std::mutex> travaEmCurso(emCurso_);
      chamadas_ = despachante_->Chamadas();
      atendimentos_ = despachante_->Atendimentos();
    }
    http_ = std::make_unique<http::ServidorHttp>(
        configHttp, [d = despachante_.get()](const http::RequisicaoHttp& req) { return d->Atender(req); },
        [d = despachante_.get()](http::RequisicaoHttp& cabecalho) { return d->Admitir(cabecalho); },
        [d = despachante_.get()] { d->Chamadas()->CancelarTodas(); });
    http_->Iniciar();
  } catch (const std::exception& e) {
    const std::lock_guard<std::mutex> trava(chamadasInternas_);
    const std::lock_guard<std::mutex> travaOuvinte(ouvinte_);
    http_.reset();
    despachante_.reset();
    falhouAoEscutar_ = dynamic_cast<const http::ErroEscuta*>(&e) != nullptr;
    const auto* erroBanco = dynamic_cast<const core::db::DatabaseError*>(&e);
    bancoEmUso_ = erroBanco != nullptr && erroBanco->BancoEmUso();
    if (bancoEmUso_) {
      core::AddLog("%s", e.what());
      return Falhar(MensagemBancoEmUso(core::Trim(ini->CaminhoBancoDados), ini->ArquivoConfiguracao));
    }
    if (erroBanco != nullptr && abrindoBanco) {
      core::AddLog("%s", e.what());
      falhouSemRemedio_ = true;
      return Falhar(MensagemBancoNaoAbre(core::Trim(ini->CaminhoBancoDados), *erroBanco));
    }
    return Falhar(e.what());
  }
  core::AddLog("Servidor iniciado com sucesso.");
  return std::nullopt;
}

core::db::ConnectionLease ServicoKvt::ConectarParaIniciar(const std::string& banco) {
  std::chrono::seconds espera = kPrimeiraEsperaBanco;
  for (;;) {
    try {
      return pool_->Acquire();
    } catch (const core::db::DatabaseError& e) {
      // Only a server that does not answer is waited for: a refused login
      // or a missing file will not mend by themselves.
      if (!e.ConnectionLost() || !CaminhoEmServidor(banco)) throw;
      core::AddLog("O servidor de banco de dados de '%s' não respondeu (%s); nova tentativa em %d segundos.", banco,
                   e.what(), static_cast<int>(espera.count()));
    }
    std::unique_lock<std::mutex> trava(espera_);
    if (acordar_.wait_for(trava, espera, [this] { return interrompido_; })) {
      throw std::runtime_error("Início do servidor interrompido enquanto aguardava o servidor de banco de dados.");
    }
    espera = std::min(espera * 2, kMaiorEsperaBanco);
  }
}

void ServicoKvt::Interromper() {
  {
    const std::lock_guard<std::mutex> trava(espera_);
    interrompido_ = true;
  }
  acordar_.notify_all();
  CancelarChamadas();
}

void ServicoKvt::CancelarChamadas() {
  std::shared_ptr<http::ChamadasEmCurso> chamadas;
  {
    const std::lock_guard<std::mutex> trava(emCurso_);
    chamadas = chamadas_;
  }
  if (chamadas) chamadas->CancelarTodas();
}

void ServicoKvt::Parar() {
  // A call in process (a timed job) holds the lock below until it ends:
  // its statements are cancelled first.
  CancelarChamadas();
  {
    const std::lock_guard<std::mutex> trava(chamadasInternas_);
    const std::lock_guard<std::mutex> travaOuvinte(ouvinte_);
    if (!http_) return;
    http_->Parar();
    http_.reset();
    despachante_.reset();
  }
  {
    const std::lock_guard<std::mutex> trava(emCurso_);
    chamadas_.reset();
    atendimentos_.reset();
  }
  core::AddLog("Servidor parado.");
}

std::optional<http::RespostaHttp> ServicoKvt::ChamarComoServico(const std::string& caminho) {
  const std::lock_guard<std::mutex> trava(chamadasInternas_);
  if (!despachante_ || !http_ || !http_->Ativo()) return std::nullopt;
  http::RequisicaoHttp requisicao;
  requisicao.metodo = "GET";
  requisicao.alvo = caminho;
  requisicao.ip = "127.0.0.1";
  const core::UsuarioServidor servico{core::TBD_Usuario::kChaveServico, kNomeUsuarioServico, requisicao.ip, {}};
  return despachante_->AtenderComo(servico, requisicao);
}

bool ServicoKvt::NoBanco(const std::function<void(core::db::Connection&)>& trabalho) {
  const std::lock_guard<std::mutex> trava(chamadasInternas_);
  if (!pool_ || !http_ || !http_->Ativo()) return false;
  core::db::ConnectionLease conexao = pool_->Acquire();
  // As a request's: cancelled past the time limit and at a stop.
  const http::ChamadasEmCurso::Registro vigiada(*despachante_->Chamadas(), *conexao, -1);
  trabalho(*conexao);
  return true;
}

bool ServicoKvt::Ativo() const {
  const std::lock_guard<std::mutex> trava(ouvinte_);
  return http_ && http_->Ativo();
}

std::uint16_t ServicoKvt::PortaHTTP() const {
  const std::lock_guard<std::mutex> trava(ouvinte_);
  return http_ ? http_->Porta() : 0;
}

std::vector<http::ConexaoAberta> ServicoKvt::Conexoes() {
  const std::lock_guard<std::mutex> trava(ouvinte_);
  return http_ ? http_->ListarConexoes() : std::vector<http::ConexaoAberta>{};
}

std::shared_ptr<const http::AtendimentosEmCurso> ServicoKvt::Atendimentos() {
  const std::lock_guard<std::mutex> trava(emCurso_);
  return atendimentos_;
}

void ServicoKvt::Encerrar() {
  Parar();
  catalogo_.reset();
  pool_.reset();
  bancoAberto_.clear();
}

}  // namespace kvt::server
