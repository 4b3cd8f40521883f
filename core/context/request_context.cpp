#include "core/context/request_context.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace kvt::core {

DateTime AgoraLocal() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return DateTime::FromParts({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                             {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms)});
}

RequestContext::RequestContext(FonteConexao fonte, UsuarioServidor usuario, Relogio relogio)
    : fonte_(std::move(fonte)), usuario_(std::move(usuario)), relogio_(std::move(relogio)) {}

RequestContext::~RequestContext() {
  try {
    LiberarConexao();
  } catch (...) {
    // A connection that fails to roll back is dropped by its owner.
  }
}

db::Connection& RequestContext::Conexao() {
  if (!conexao_) {
    if (!fonte_) throw std::logic_error("requisição sem acesso ao banco de dados");
    conexao_ = fonte_();
    if (!conexao_) throw std::runtime_error("nenhuma conexão com o banco de dados disponível");
  }
  return *conexao_;
}

void RequestContext::LiberarConexao() {
  if (!conexao_) return;
  std::shared_ptr<db::Connection> conexao = std::move(conexao_);
  if (conexao->InTransaction()) conexao->Rollback();
}

DateTime RequestContext::Agora() const { return relogio_ ? relogio_() : AgoraLocal(); }

}  // namespace kvt::core
