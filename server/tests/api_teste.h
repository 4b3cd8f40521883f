#pragma once
// The generic data API of TServerMethods over real HTTP: the real server
// on loopback over a fresh copy of the real schema, called as the master
// user. A reply other than 200 raises kvt::teste::ErroRest carrying the
// status and the server's message.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/tables/base_tabelas_bd.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "testing/rest/servidor_real.h"

namespace kvt::server::testes {

using rest::ClasseServidor;
using rest::MetodoRest;
using rest::NomeVerbo;
using rest::VerboHttp;

// The companies' table as its business area declares it (this program does
// not link that area): the certificate password is secret.
class TBD_EmpresaTeste : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_EmpresaTeste";
  static constexpr const char* kTabela = "TEMPRESAS";
  explicit TBD_EmpresaTeste(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
};

inline void RegistrarEmpresaTeste() {
  static const bool feito = [] {
    core::Tabelas().Registrar<TBD_EmpresaTeste>().Secreta("TSENHA_CERTIFICADO");
    return true;
  }();
  (void)feito;
}

class ApiTest : public kvt::teste::TesteServidorReal {
 protected:
  std::int64_t Contar(const std::string& sql) { return ctx().Conexao().ScalarInteger(sql); }

  // The reply body of TServerMethods/<nome> with those path segments and body.
  std::string Chamar(VerboHttp verbo, const std::string& nome, const std::vector<std::string>& segmentos = {},
                     const std::string& corpo = {}) {
    return rest().Enviar(NomeVerbo(verbo), "TServerMethods", nome, segmentos, corpo).CorpoOuErro();
  }
  std::string Get(const std::string& nome, const std::vector<std::string>& segmentos = {}) {
    return Chamar(VerboHttp::Get, nome, segmentos);
  }
  // GetDados of the named SQL with a parameter JSON text.
  std::string GetDados(const std::string& classeMetodo, const std::string& parametros, bool executar = false,
                       int quantidade = 0, bool inverter = false) {
    return Get("GetDados", {classeMetodo, parametros, executar ? "True" : "False", std::to_string(quantidade),
                            inverter ? "True" : "False"});
  }
  // The message of a call expected to fail with HTTP 500 in the REST error
  // shape; empty (and a failed expectation) for any other reply.
  std::string Erro(VerboHttp verbo, const std::string& nome, const std::vector<std::string>& segmentos = {},
                   const std::string& corpo = {}) {
    const kvt::teste::RespostaRest r = rest().Enviar(NomeVerbo(verbo), "TServerMethods", nome, segmentos, corpo);
    EXPECT_EQ(r.status, 500) << nome << " " << r.corpo;
    EXPECT_FALSE(r.Erro().empty()) << nome << " " << r.corpo;
    return r.Erro();
  }
  // The delta JSON of one row of a class.
  static std::string Delta(const std::string& classe, const nlohmann::ordered_json& campos) {
    return nlohmann::ordered_json::array({{{"ClasseServidor", classe}}, campos}).dump();
  }
};

}  // namespace kvt::server::testes
