/*
 * Turns a method call into one HTTP request and its answer into a RespostaRest. Chamar first gets
 * the verb and path name from RotaDoMetodo; it and the four verb methods then end in Enviar, which
 * builds the path with Caminho and adds the current Authorization header. The requests of one
 * ClienteRest share its connection. Erro and CorpoOuErro read the parsed and the raw body that
 * Enviar stored side by side.
 */
#include "testing/rest/cliente_rest.h"

#include <string_view>

#include <gtest/gtest.h>

#include "client/http/cliente_http.h"

namespace kvt::teste {
namespace {

// The verb a declared name travels with, and its name in the path.
struct Rota {
  const char* verbo;
  std::string nome;
};

Rota RotaDoMetodo(const std::string& declarado) {
  static const struct {
    std::string_view prefixo;
    const char* verbo;
  } kPrefixos[] = {{"Accept", "PUT"}, {"Update", "POST"}, {"Cancel", "DELETE"}};
  for (const auto& p : kPrefixos) {
    // The length test comes first so that the index after the prefix is valid. The capital keeps a
    // longer word from being cut: "AcceptInserirDados" gives PUT and "InserirDados", while
    // "Accepted" or a bare "Accept" stays whole and goes as GET.
    const bool seguidoDeMaiuscula = declarado.size() > p.prefixo.size() && declarado.starts_with(p.prefixo) &&
                                    declarado[p.prefixo.size()] >= 'A' && declarado[p.prefixo.size()] <= 'Z';
    if (seguidoDeMaiuscula) return {p.verbo, declarado.substr(p.prefixo.size())};
  }
  return {"GET", declarado};
}

}  // namespace

std::string TextoDoMotorEm(const std::string& corpo) {
  static const char* const kMarcas[] = {"violation", "Dynamic SQL", "duplicate value", "overflow", "stoi",
                                        "deadlock", "conflict", "SQLCODE", "GDS", "truncation", "arithmetic exception",
                                        "conversion error", "Firebird", "isc_"};
  for (const char* marca : kMarcas) {
    if (corpo.find(marca) != std::string::npos) return marca;
  }
  return {};
}

void ExpectSemTextoDoMotor(const RespostaRest& r) {
  EXPECT_EQ(TextoDoMotorEm(r.corpo), "") << "a reply carries engine text: " << r.corpo;
}

std::string RespostaRest::Erro() const {
  // The order matters: a discarded body is no object and stops here, and a const json must not be
  // indexed by a name it lacks.
  if (!json.is_object() || !json.contains("erro") || !json["erro"].is_string()) return {};
  return json["erro"].get<std::string>();
}

const std::string& RespostaRest::CorpoOuErro() const {
  // Without an "erro" text the exception carries the raw body instead. On 200 the returned
  // reference points into this reply, so it must not outlive it.
  if (status != 200) throw ErroRest(status, Erro().empty() ? corpo : Erro());
  return corpo;
}

ClienteRest::ClienteRest(std::uint16_t porta, const std::string& usuario, const std::string& senha)
    : conexao_(porta), autorizacao_(Basic(usuario, senha)) {}

void ClienteRest::Credenciais(const std::string& usuario, const std::string& senha) {
  autorizacao_ = Basic(usuario, senha);
}

std::string ClienteRest::Caminho(const std::string& classe, const std::string& nome,
                                 const std::vector<std::string>& segmentos) {
  std::string caminho = "/kvt/rest/" + client::CodificarValorUrl(classe) + "/" + client::CodificarValorUrl(nome);
  // Each segment adds its slash even when empty, so later arguments keep their position in the
  // path.
  for (const std::string& s : segmentos) caminho += "/" + client::CodificarValorUrl(s);
  return caminho;
}

RespostaRest ClienteRest::Enviar(const std::string& verbo, const std::string& classe, const std::string& nome,
                                 const std::vector<std::string>& segmentos, const std::string& corpo) {
  Cabecalhos cabecalhos = {{"Authorization", autorizacao_}};
  if (!corpo.empty()) cabecalhos.emplace_back("Content-Type", "application/json; charset=utf-8");
  const RespostaTeste r = conexao_.Enviar(verbo, Caminho(classe, nome, segmentos), cabecalhos, corpo);
  // With false as the third argument the parser does not throw: an empty or non-JSON body gives a
  // discarded value, and the text is still kept in corpo.
  return {r.status, nlohmann::json::parse(r.corpo, nullptr, false), r.corpo};
}

RespostaRest ClienteRest::Chamar(const std::string& classe, const std::string& metodoDeclarado,
                                 const std::vector<std::string>& segmentos, const std::string& corpo) {
  const Rota rota = RotaDoMetodo(metodoDeclarado);
  return Enviar(rota.verbo, classe, rota.nome, segmentos, corpo);
}

RespostaRest ClienteRest::Get(const std::string& classe, const std::string& nome,
                              const std::vector<std::string>& segmentos) {
  return Enviar("GET", classe, nome, segmentos, {});
}

RespostaRest ClienteRest::Put(const std::string& classe, const std::string& nome,
                              const std::vector<std::string>& segmentos, const std::string& corpo) {
  return Enviar("PUT", classe, nome, segmentos, corpo);
}

RespostaRest ClienteRest::Post(const std::string& classe, const std::string& nome,
                               const std::vector<std::string>& segmentos, const std::string& corpo) {
  return Enviar("POST", classe, nome, segmentos, corpo);
}

RespostaRest ClienteRest::Delete(const std::string& classe, const std::string& nome,
                                 const std::vector<std::string>& segmentos) {
  return Enviar("DELETE", classe, nome, segmentos, {});
}

}  // namespace kvt::teste
