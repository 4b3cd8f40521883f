#pragma once
// Server modules by name and their REST methods. A method is declared with
// its own name ("AcceptInserirDados"), from which the verb and the path name
// follow: Accept -> PUT, Update -> POST, Cancel -> DELETE (each only when a
// capital letter follows, the prefix dropped from the path); any other name
// is GET under its full name, and a Get name is also reached without "Get".
// Each area registers its modules from one registration function at start.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/ascii.h"
#include "server/rest/argumentos_rest.h"
#include "server/rest/resultado_rest.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::server {

class TServerMethods;

enum class VerboHttp { Get, Put, Post, Delete };
const char* NomeVerbo(VerboHttp verbo);

struct NomeRest {
  VerboHttp verbo;
  std::string nome;  // as it appears in the path
};
NomeRest NomeRestDoMetodo(std::string_view nomeDeclarado);

using InvocadorMetodo = std::function<ResultadoRest(TServerMethods&, const ArgumentosRest&)>;

struct MetodoRest {
  std::string nomeDeclarado;
  NomeRest rest;
  std::vector<TipoArgumento> argumentos;
  InvocadorMetodo invocar;
};

class ClasseServidor {
 public:
  using Fabrica = std::function<std::unique_ptr<TServerMethods>(core::RequestContext&)>;
  ClasseServidor(std::string nome, Fabrica fabrica) : nome_(std::move(nome)), fabrica_(std::move(fabrica)) {}

  const std::string& Nome() const { return nome_; }
  std::unique_ptr<TServerMethods> Criar(core::RequestContext& ctx) const { return fabrica_(ctx); }

  // The method reached by that verb and path name, or nullptr.
  const MetodoRest* Encontrar(VerboHttp verbo, std::string_view nomeRest) const;
  // True when some verb reaches a method of that path name.
  bool TemNome(std::string_view nomeRest) const;

  ClasseServidor& Metodo(std::string nomeDeclarado, std::vector<TipoArgumento> argumentos, InvocadorMetodo invocar);
  // A member function of module M taking the arguments.
  template <typename M>
  ClasseServidor& Metodo(std::string nomeDeclarado, std::vector<TipoArgumento> argumentos,
                         ResultadoRest (M::*metodo)(const ArgumentosRest&)) {
    return Metodo(std::move(nomeDeclarado), std::move(argumentos),
                  [metodo](TServerMethods& modulo, const ArgumentosRest& args) {
                    return (static_cast<M&>(modulo).*metodo)(args);
                  });
  }

 private:
  std::string nome_;
  Fabrica fabrica_;
  std::vector<MetodoRest> metodos_;
};

class RegistroModulos {
 public:
  // M gives kNome and a constructor from the request context.
  template <typename M>
  ClasseServidor& Registrar() {
    return Adicionar(M::kNome, [](core::RequestContext& ctx) -> std::unique_ptr<TServerMethods> {
      return std::make_unique<M>(ctx);
    });
  }
  ClasseServidor& Adicionar(std::string nome, ClasseServidor::Fabrica fabrica);
  const ClasseServidor* Encontrar(std::string_view nome) const;

 private:
  std::unordered_map<std::string, std::unique_ptr<ClasseServidor>, core::AsciiCaseInsensitiveHash,
                     core::AsciiCaseInsensitiveEqual>
      classes_;
};

// The process's modules: filled at start, read-only while requests run.
RegistroModulos& Modulos();

}  // namespace kvt::server
