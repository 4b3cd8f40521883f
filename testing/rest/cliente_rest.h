#pragma once
// REST methods called over real HTTP as the client programs call them: the
// method named as the server declares it ("AcceptInserirDados"), the verb
// taken from its prefix (Accept -> PUT, Update -> POST, Cancel -> DELETE,
// any other -> GET) and dropped from the path, each path segment
// percent-encoded, and Basic credentials on every request, all on one
// kept-alive connection.
//
//   ClienteRest rest(porta, "Tolvin", senha);
//   RespostaRest r = rest.Chamar("TServerMethods", "GetDados", {"TBD_Usuario.SQLCadastro", "[{}]", "False", "0",
//                                "False"});
//   EXPECT_EQ(r.status, 200);
//   EXPECT_EQ(r.json[0].size(), 2u);

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/rest/cliente_http_teste.h"

namespace kvt::teste {

// A reply other than 200 where the test expected the method's result.
class ErroRest : public std::runtime_error {
 public:
  ErroRest(int status, const std::string& mensagem) : std::runtime_error(mensagem), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

struct RespostaRest {
  int status = 0;
  nlohmann::json json;  // the body parsed; discarded (json.is_discarded()) when it is no JSON
  std::string corpo;

  // The message of an error reply ({"erro": "..."}); empty for any other body.
  std::string Erro() const;
  // The body of a 200 reply; otherwise ErroRest with the status and the message.
  const std::string& CorpoOuErro() const;
};

// The marks of the database engine's own text (and of a raw library error):
// none of them may reach a client. The first found, or empty.
std::string TextoDoMotorEm(const std::string& corpo);
// Fails the current test when the reply carries such text.
void ExpectSemTextoDoMotor(const RespostaRest& r);

class ClienteRest {
 public:
  ClienteRest(std::uint16_t porta, const std::string& usuario, const std::string& senha);

  // The method by its declared name, its verb from the prefix.
  RespostaRest Chamar(const std::string& classe, const std::string& metodoDeclarado,
                      const std::vector<std::string>& segmentos = {}, const std::string& corpo = {});
  // The method by verb and path name.
  RespostaRest Get(const std::string& classe, const std::string& nome, const std::vector<std::string>& segmentos = {});
  RespostaRest Put(const std::string& classe, const std::string& nome, const std::vector<std::string>& segmentos,
                   const std::string& corpo);
  RespostaRest Post(const std::string& classe, const std::string& nome, const std::vector<std::string>& segmentos,
                    const std::string& corpo);
  RespostaRest Delete(const std::string& classe, const std::string& nome,
                      const std::vector<std::string>& segmentos = {});
  RespostaRest Enviar(const std::string& verbo, const std::string& classe, const std::string& nome,
                      const std::vector<std::string>& segmentos, const std::string& corpo);

  // Later requests log in as someone else.
  void Credenciais(const std::string& usuario, const std::string& senha);

  // "/kvt/rest/<classe>/<nome>/<segmento>/..." with every segment encoded.
  static std::string Caminho(const std::string& classe, const std::string& nome,
                             const std::vector<std::string>& segmentos);

 private:
  ClienteTeste conexao_;
  std::string autorizacao_;
};

}  // namespace kvt::teste
