#pragma once
// Server modules by name and their REST methods. A method is declared with
// its own name ("AcceptInserirDados"), from which the verb and the path name
// follow: Accept -> PUT, Update -> POST, Cancel -> DELETE (each only when a
// capital letter follows, the prefix dropped from the path); any other name
// is GET under its full name, and a Get name is also reached without "Get".
// Each area registers its modules from one registration function at start
// (rest/registros.h); a method's arguments and result follow from its C++
// signature (rest/metodo_tipado.h):
//
//   registros.modulos.Registrar<TdmServerConfiguracoes>()
//       .Metodo<&TdmServerConfiguracoes::CriarConfiguracoes>("CriarConfiguracoes")
//       .Metodo<&TdmServerConfiguracoes::GetConfiguracao>("GetConfiguracao");

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/ascii.h"
#include "rest/argumentos_rest.h"
#include "rest/metodo_tipado.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {

enum class VerboHttp { Get, Put, Post, Delete };
const char* NomeVerbo(VerboHttp verbo);

struct NomeRest {
  VerboHttp verbo;
  std::string nome;  // as it appears in the path
};
NomeRest NomeRestDoMetodo(std::string_view nomeDeclarado);

struct MetodoRest {
  std::string nomeDeclarado;
  NomeRest rest;
  // The kinds of the path arguments and the body, in order, as the
  // signature gives them (the request context is not among them).
  std::vector<TipoArgumento> argumentos;
  // Reads the arguments, calls the method on the module and shapes its
  // result; a segment of the wrong kind throws ArgumentoInvalido.
  InvocadorMetodo invocar;
  // The body is read into JSON values by `invocar`, which refuses one that
  // is not JSON; any other body is checked by the dispatcher.
  bool leCorpoJson = false;
};

template <typename M>
class ClasseModulo;

class ClasseServidor {
 public:
  using Fabrica = std::unique_ptr<TServerMethods> (*)(core::RequestContext&);
  ClasseServidor(std::string nome, Fabrica fabrica) : nome_(std::move(nome)), fabrica_(fabrica) {}

  const std::string& Nome() const { return nome_; }
  std::unique_ptr<TServerMethods> Criar(core::RequestContext& ctx) const { return fabrica_(ctx); }

  // The method reached by that verb and path name, or nullptr.
  const MetodoRest* Encontrar(VerboHttp verbo, std::string_view nomeRest) const;
  // True when some verb reaches a method of that path name.
  bool TemNome(std::string_view nomeRest) const;
  // Every method, in registration order.
  const std::vector<MetodoRest>& Metodos() const { return metodos_; }

 private:
  // Methods come in typed, through the module's ClasseModulo only.
  template <typename M>
  friend class ClasseModulo;
  void Adicionar(std::string nomeDeclarado, std::vector<TipoArgumento> argumentos, InvocadorMetodo invocar,
                 bool leCorpoJson);

  std::string nome_;
  Fabrica fabrica_;
  std::vector<MetodoRest> metodos_;
};

// The class of module M while it is being registered: each method is a
// member function of M (or of a base of M), or a free function whose
// parameters may include the module or the request context.
template <typename M>
class ClasseModulo {
 public:
  explicit ClasseModulo(ClasseServidor& classe) : classe_(classe) {}

  template <auto Funcao>
  ClasseModulo& Metodo(std::string nomeDeclarado) {
    using Metodo = MetodoTipado<M, Funcao>;
    classe_.Adicionar(std::move(nomeDeclarado), Metodo::Tipos(), &Metodo::Invocar, Metodo::LeCorpoJson());
    return *this;
  }

 private:
  ClasseServidor& classe_;
};

class RegistroModulos {
 public:
  // M gives kNome and a constructor from the request context.
  template <typename M>
  ClasseModulo<M> Registrar() {
    static_assert(std::is_base_of_v<TServerMethods, M>, "a server module derives from TServerMethods");
    return ClasseModulo<M>(Adicionar(M::kNome, [](core::RequestContext& ctx) -> std::unique_ptr<TServerMethods> {
      return std::make_unique<M>(ctx);
    }));
  }
  const ClasseServidor* Encontrar(std::string_view nome) const;
  // Every class, by name.
  std::vector<const ClasseServidor*> Classes() const;

 private:
  ClasseServidor& Adicionar(std::string nome, ClasseServidor::Fabrica fabrica);

  std::unordered_map<std::string, std::unique_ptr<ClasseServidor>, core::AsciiCaseInsensitiveHash,
                     core::AsciiCaseInsensitiveEqual>
      classes_;
};

// The process's modules: filled at start, read-only while requests run.
RegistroModulos& Modulos();

}  // namespace kvt::rest
