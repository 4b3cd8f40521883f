#include "core/db/servico_banco.h"

#include <array>

#include "core/db/detail/firebird_api.h"

namespace kvt::core::db {
namespace {

using fb::Status;

// "host:path" -> ("host:", "path"); a plain path has no prefix.
struct Destino {
  std::string prefixo;
  std::string caminho;
};

Destino SepararDestino(const ConnectionConfig& banco) {
  if (!banco.IsServerDatabase()) return {"", banco.database};
  const std::size_t doisPontos = banco.database.find(':');
  return {banco.database.substr(0, doisPontos + 1), banco.database.substr(doisPontos + 1)};
}

const unsigned char* Dados(const std::string& bloco) { return reinterpret_cast<const unsigned char*>(bloco.data()); }

// Reads the service's output until it ends, handing each line on; an error
// of the service is raised by the query that meets it.
void AguardarFim(Firebird::IService* servico, const LinhaServico& linha) {
  constexpr std::array<unsigned char, 1> kPedido = {isc_info_svc_line};
  std::array<unsigned char, 16384> resposta{};
  for (;;) {
    Status status;
    servico->query(&status, 0, nullptr, static_cast<unsigned>(kPedido.size()), kPedido.data(),
                   static_cast<unsigned>(resposta.size()), resposta.data());
    const unsigned char* p = resposta.data();
    if (*p != isc_info_svc_line) return;
    const auto tamanho = static_cast<unsigned>(p[1] | (p[2] << 8));
    // An empty line after the end of the output means the service is done.
    if (tamanho == 0 && p[3] == isc_info_end) return;
    if (tamanho > 0 && linha) linha(std::string_view(reinterpret_cast<const char*>(p + 3), tamanho));
  }
}

// Lets go of the service after a failure, keeping the failure's own error.
void Abandonar(fb::Ref<Firebird::IService>& servico) noexcept {
  try {
    Status fim;
    servico->detach(&fim);  // releases it on success
    servico.release();
  } catch (...) {
    // The backup's own error is the one worth reporting.
  }
}

}  // namespace

void BackupPeloServico(const ConnectionConfig& banco, const std::string& arquivo, const LinhaServico& linha) {
  const Destino destino = SepararDestino(banco);
  const bool local = destino.prefixo.empty();

  const std::string anexar = fb::ParameterBlock(Firebird::IXpbBuilder::SPB_ATTACH, [&](Status& s, Firebird::IXpbBuilder& b) {
    if (!banco.user.empty()) b.insertString(&s, isc_spb_user_name, banco.user.c_str());
    if (!banco.password.empty()) b.insertString(&s, isc_spb_password, banco.password.c_str());
    // The same routing as the connections: a plain path never falls back to
    // a server on the loopback interface.
    b.insertString(&s, isc_spb_config, local ? "Providers = Engine12" : "Providers = Remote");
    // The names in the start block (database, backup file) are UTF-8, as
    // every path of ours is; without it an accented folder is refused.
    b.insertTag(&s, isc_spb_utf8_filename);
  });
  const std::string iniciar = fb::ParameterBlock(Firebird::IXpbBuilder::SPB_START, [&](Status& s, Firebird::IXpbBuilder& b) {
    b.insertTag(&s, isc_action_svc_backup);
    b.insertString(&s, isc_spb_dbname, destino.caminho.c_str());
    b.insertString(&s, isc_spb_bkp_file, arquivo.c_str());
    b.insertTag(&s, isc_spb_verbose);
  });

  const std::string nomeServico = destino.prefixo + "service_mgr";
  Status status;
  fb::Ref<Firebird::IService> servico(fb::Provider()->attachServiceManager(
      &status, nomeServico.c_str(), static_cast<unsigned>(anexar.size()), Dados(anexar)));
  try {
    servico->start(&status, static_cast<unsigned>(iniciar.size()), Dados(iniciar));
    AguardarFim(servico.get(), linha);
  } catch (...) {
    Abandonar(servico);
    throw;
  }
  servico->detach(&status);  // releases it on success
  servico.release();
}

}  // namespace kvt::core::db
