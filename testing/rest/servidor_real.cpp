/*
 * Builds a running REST server around the test database, and an HTTP client logged in to it. SetUp
 * goes from database to password, dispatcher, listener and client, each needing the ones before,
 * and TearDown undoes this in reverse. The helpers write users and passwords straight to the
 * tables through the test's pool.
 */
#include "testing/rest/servidor_real.h"

#include "core/params/parametros.h"
#include "core/security/criptografia.h"
#include "core/system_tables/usuario.h"
#include "core/tables/alteracoes_tabelas.h"
#include "server/http/despachante_rest.h"
#include "server/http/servidor_http.h"
#include "server/settings/configuracoes.h"
#include "testing/rest/modulos_teste.h"
#include "testing/usuarios_teste.h"

namespace kvt::teste {

TesteServidorReal::TesteServidorReal() = default;
TesteServidorReal::~TesteServidorReal() = default;

int TesteServidorReal::LockTimeoutSeconds() const { return server::TINIWS().EsperaTravaSegundos; }

const rest::RegistroModulos& TesteServidorReal::Modulos() const { return ModulosParaTestes(); }

void TesteServidorReal::SetUp() {
  TesteBancoReal::SetUp();
  DefinirSenha(core::TBD_Usuario::kChaveMestre, kSenha);
  despachante_ = std::make_unique<server::http::DespachanteRest>(
      pool(), &catalogo_, std::string(core::TCriptografia::kAlfabetoPadrao), Modulos());
  server::http::ConfiguracaoHttp http;
  http.endereco = "127.0.0.1";
  http.porta = 0;
  http.threadsEntradaSaida = 2;
  http.threadsTrabalho = 4;
  // The three callbacks reach despachante_ through this, so the dispatcher must exist before the
  // listener starts and outlive it.
  servidor_ = std::make_unique<server::http::ServidorHttp>(
      http, [this](const server::http::RequisicaoHttp& r) { return despachante_->Atender(r); },
      [this](server::http::RequisicaoHttp& cabecalho) { return despachante_->Admitir(cabecalho); },
      [this] { despachante_->Chamadas()->CancelarTodas(); });
  servidor_->Iniciar();
  // Made after Iniciar, because the port was given as 0 and the real one has to be asked of the
  // listener.
  rest_ = std::make_unique<ClienteRest>(Porta(), kUsuario, kSenha);
}

void TesteServidorReal::TearDown() {
  rest_.reset();
  servidor_.reset();  // stops and waits for the requests still running
  despachante_.reset();
  TesteBancoReal::TearDown();
}

std::uint16_t TesteServidorReal::Porta() const { return servidor_->Porta(); }

void TesteServidorReal::DefinirSenha(int chaveUsuario, const std::string& senha) {
  core::Parametros p;
  // The password is encrypted first and the result hashed; only that hash goes into the table.
  p.Add("CHAVE").SetText(core::HashChaveAcesso(core::TCriptografia().Criptografar(senha)));
  p.Add("USUARIO").SetInteger(chaveUsuario);
  pool().Acquire()->Execute("UPDATE TUSUARIOS SET TCHAVEACESSO = :CHAVE WHERE CHAVE = :USUARIO", &p);
  // Written beside the server's doors: told as they tell it, so that the
  // log-in's brief memory of the row does not answer with the old password.
  core::NotificarAlteracao("TUSUARIOS");
}

void TesteServidorReal::CriarUsuarioComum(const std::string& login) {
  core::Parametros p;
  p.Add("LOGIN").SetText(login);
  const auto conexao = pool().Acquire();
  conexao->Execute("INSERT INTO TGRUPOSPERMISSOES (TDESCRICAO, LCONTROLE_TOTAL) VALUES (:LOGIN, 'F')", &p);
  // The group inserted just above is found as the highest key, and the new user likewise below.
  // This holds only while nothing else inserts into these tables in between.
  conexao->Execute(
      SqlInserirUsuario(login, "LATIVO, NCHGRUPOPERMISSOES", "'T', (SELECT MAX(CHAVE) FROM TGRUPOSPERMISSOES)"));
  DefinirSenha(static_cast<int>(conexao->ScalarInteger("SELECT MAX(CHAVE) FROM TUSUARIOS")), kSenhaUsuarioComum);
}

}  // namespace kvt::teste
