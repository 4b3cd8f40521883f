#pragma once
// A REST method bound from its C++ signature: the kinds of its arguments and
// of its result follow from the function registered, so that a method reads
// like any function of its module and the registry reads, checks and shapes
// everything around it.
//
// Parameters, in any order:
//   - one path segment each, in order: std::string (by value or const&),
//     std::string_view, int, std::int64_t, bool, double, core::DateTime and
//     core::Currency (numbers, dates and money as regional text). A segment
//     that does not read as its kind is refused before the call; a missing
//     trailing segment reads as the kind's empty value ("", 0, false, day
//     zero), except for an amount (double, core::Currency): a client that
//     sends "/1/" for a value did not mean zero, and a value of zero clears
//     a price or a discount;
//   - the request body: nlohmann::json or nlohmann::ordered_json (by value or
//     const&), parsed, or CorpoRequisicao, its text (CorpoTexto: any text,
//     JSON or not, that the method checks itself). A method that takes
//     several JSON objects takes each as nlohmann::ordered_json: the body is
//     an array of them in declaration order, or one object, the first, the
//     others then empty (ObjetosDoCorpo); a method that takes a long text in
//     each object (a file's Base64) takes each as TextoDoObjeto instead, the
//     text handed over without a copy (TextosDoCorpo);
//   - core::RequestContext& and the module itself (a reference to the class
//     registered or one of its bases), which clients do not send.
// Results: void ([]), bool, int, std::int64_t, double, std::string,
// core::DateTime (as regional text), or ResultadoRest for a method that
// shapes its own answer. Any other kind stops the build.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/text/utf8.h"
#include "rest/argumentos_rest.h"
#include "rest/corpo_json.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {

// Reads a call's arguments, calls the method on the module and shapes its
// result; a segment of the wrong kind throws ArgumentoInvalido.
using InvocadorMetodo = ResultadoRest (*)(TServerMethods& modulo, const ArgumentosRest& argumentos);

// The request body as it came, for a method that reads it itself.
struct CorpoRequisicao {
  const std::string& texto;
};

// The request body as it came, JSON or not (a document sent whole, such as
// an XML file): the method checks it, the dispatcher does not.
struct CorpoTexto {
  const std::string& texto;
};

namespace tipado {

template <typename>
inline constexpr bool kSemTraducao = false;

// Where a parameter's value comes from: a path segment, the body, or the
// call itself (its context, its module).
enum class Origem { Caminho, Corpo, Chamada };

// One trait per argument kind: kOrigem, kTipo (the kind clients see) and
// Ler(module, arguments, index of the kind's path segment).
template <typename T>
struct Argumento {
  static_assert(kSemTraducao<T>,
                "a REST method parameter is std::string, std::string_view, int, std::int64_t, bool, double, "
                "core::DateTime, core::Currency, a JSON body, TextoDoObjeto, CorpoRequisicao, core::RequestContext& or "
                "the module");
};

// A kind converted from its segment's text.
template <typename T, TipoArgumento tipo, std::optional<T> (*converter)(std::string_view)>
struct ArgumentoConvertido {
  static constexpr Origem kOrigem = Origem::Caminho;
  static constexpr TipoArgumento kTipo = tipo;
  static constexpr bool kValor = tipo == TipoArgumento::Real || tipo == TipoArgumento::Moeda;
  static T Ler(TServerMethods&, const ArgumentosRest& argumentos, std::size_t segmento) {
    if (segmento >= argumentos.Quantidade() && !kValor) return T{};
    const std::string& texto = argumentos.Texto(segmento);
    const std::optional<T> valor = converter(texto);
    if (!valor) throw ArgumentoInvalido(segmento, texto, tipo);
    return *valor;
  }
};

template <>
struct Argumento<std::int32_t> : ArgumentoConvertido<std::int32_t, TipoArgumento::Inteiro, LerInteiro> {};
template <>
struct Argumento<std::int64_t> : ArgumentoConvertido<std::int64_t, TipoArgumento::Inteiro64, LerInteiro64> {};
template <>
struct Argumento<double> : ArgumentoConvertido<double, TipoArgumento::Real, LerReal> {};
template <>
struct Argumento<core::Currency> : ArgumentoConvertido<core::Currency, TipoArgumento::Moeda, LerMoeda> {};
template <>
struct Argumento<bool> : ArgumentoConvertido<bool, TipoArgumento::Booleano, LerBooleano> {};
template <>
struct Argumento<core::DateTime> : ArgumentoConvertido<core::DateTime, TipoArgumento::DataHora, LerDataHora> {};

// Texts are the segments themselves, never copied on the way. A text taken
// as std::string that is not UTF-8 (a percent-encoded stray byte) is refused
// here, before the database refuses it in words that cannot say which
// argument it was; one taken as std::string_view arrives as it came, for a
// method that cleans it itself (an attachment's file name).
template <>
struct Argumento<std::string> {
  static constexpr Origem kOrigem = Origem::Caminho;
  static constexpr TipoArgumento kTipo = TipoArgumento::Texto;
  static const std::string& Ler(TServerMethods&, const ArgumentosRest& argumentos, std::size_t segmento) {
    const std::string& texto = argumentos.Texto(segmento);
    if (!core::UTF8Valido(texto)) throw TextoInvalido(segmento, texto);
    return texto;
  }
};
template <>
struct Argumento<std::string_view> {
  static constexpr Origem kOrigem = Origem::Caminho;
  static constexpr TipoArgumento kTipo = TipoArgumento::Texto;
  static std::string_view Ler(TServerMethods&, const ArgumentosRest& argumentos, std::size_t segmento) {
    return argumentos.Texto(segmento);
  }
};

template <typename Json, Json (*ler)(const std::string&)>
struct ArgumentoJson {
  static constexpr Origem kOrigem = Origem::Corpo;
  static constexpr TipoArgumento kTipo = TipoArgumento::CorpoJson;
  static Json Ler(TServerMethods&, const ArgumentosRest& argumentos, std::size_t) { return ler(argumentos.Corpo()); }
};
template <>
struct Argumento<nlohmann::json> : ArgumentoJson<nlohmann::json, LerCorpoJson> {};
template <>
struct Argumento<nlohmann::ordered_json> : ArgumentoJson<nlohmann::ordered_json, LerCorpoJsonOrdenado> {};

// Read with the method's other objects, all at once (TextosDoCorpo).
template <>
struct Argumento<TextoDoObjeto> {
  static constexpr Origem kOrigem = Origem::Corpo;
  static constexpr TipoArgumento kTipo = TipoArgumento::CorpoJson;
};

template <>
struct Argumento<CorpoRequisicao> {
  static constexpr Origem kOrigem = Origem::Corpo;
  static constexpr TipoArgumento kTipo = TipoArgumento::CorpoJson;
  static CorpoRequisicao Ler(TServerMethods&, const ArgumentosRest& argumentos, std::size_t) {
    return {argumentos.Corpo()};
  }
};

template <>
struct Argumento<CorpoTexto> {
  static constexpr Origem kOrigem = Origem::Corpo;
  static constexpr TipoArgumento kTipo = TipoArgumento::CorpoJson;
  static CorpoTexto Ler(TServerMethods&, const ArgumentosRest& argumentos, std::size_t) {
    return {argumentos.Corpo()};
  }
};

template <>
struct Argumento<core::RequestContext> {
  static constexpr Origem kOrigem = Origem::Chamada;
  static core::RequestContext& Ler(TServerMethods& modulo, const ArgumentosRest&, std::size_t) {
    return modulo.Contexto();
  }
};

// The module the call was made for; MetodoTipado checks that the class
// registered is this one or derives from it.
template <typename T>
requires std::is_base_of_v<TServerMethods, T>
struct Argumento<T> {
  static constexpr Origem kOrigem = Origem::Chamada;
  static T& Ler(TServerMethods& modulo, const ArgumentosRest&, std::size_t) { return static_cast<T&>(modulo); }
};

// What the method is handed for a parameter of kind T.
template <typename T>
struct TipoValor {
  using Tipo = decltype(Argumento<T>::Ler(std::declval<TServerMethods&>(), std::declval<const ArgumentosRest&>(), 0));
};
template <>
struct TipoValor<TextoDoObjeto> {
  using Tipo = TextoDoObjeto;
};

// One trait per result kind: the reply body of a value.
template <typename R>
struct Resultado {
  static_assert(kSemTraducao<R>,
                "a REST method returns void, bool, int, std::int64_t, double, std::string, core::DateTime or "
                "ResultadoRest");
};
template <>
struct Resultado<bool> {
  static ResultadoRest Moldar(bool valor) { return ResultadoRest::Booleano(valor); }
};
template <>
struct Resultado<std::int32_t> {
  static ResultadoRest Moldar(std::int32_t valor) { return ResultadoRest::Inteiro(valor); }
};
template <>
struct Resultado<std::int64_t> {
  static ResultadoRest Moldar(std::int64_t valor) { return ResultadoRest::Inteiro(valor); }
};
template <>
struct Resultado<double> {
  static ResultadoRest Moldar(double valor) { return ResultadoRest::Real(valor); }
};
template <>
struct Resultado<std::string> {
  static ResultadoRest Moldar(const std::string& valor) { return ResultadoRest::Texto(valor); }
};
template <>
struct Resultado<core::DateTime> {
  static ResultadoRest Moldar(core::DateTime valor) { return ResultadoRest::DataHora(valor); }
};
template <>
struct Resultado<ResultadoRest> {
  static ResultadoRest Moldar(ResultadoRest valor) { return valor; }
};

// The class (void for a free function), result and parameters of a function.
template <typename F>
struct Assinatura {
  static_assert(kSemTraducao<F>, "a REST method is a member function or a free function");
};
template <typename R, typename... P>
struct Assinatura<R (*)(P...)> {
  using Classe = void;
  using Retorno = R;
  using Parametros = std::tuple<P...>;
};
template <typename R, typename... P>
struct Assinatura<R (*)(P...) noexcept> : Assinatura<R (*)(P...)> {};
template <typename R, typename C, typename... P>
struct Assinatura<R (C::*)(P...)> {
  using Classe = C;
  using Retorno = R;
  using Parametros = std::tuple<P...>;
};
template <typename R, typename C, typename... P>
struct Assinatura<R (C::*)(P...) const> : Assinatura<R (C::*)(P...)> {};

}  // namespace tipado

// Method `Funcao` of module class M: its argument kinds and its invoker.
template <typename M, auto Funcao, typename = typename tipado::Assinatura<decltype(Funcao)>::Parametros>
class MetodoTipado;

template <typename M, auto Funcao, typename... P>
class MetodoTipado<M, Funcao, std::tuple<P...>> {
  using Assinatura = tipado::Assinatura<decltype(Funcao)>;
  using Classe = typename Assinatura::Classe;
  using Retorno = typename Assinatura::Retorno;
  template <typename T>
  using Argumento = tipado::Argumento<std::remove_cvref_t<T>>;
  template <typename T>
  using Valor = typename tipado::TipoValor<std::remove_cvref_t<T>>::Tipo;
  using Valores = std::tuple<Valor<P>...>;

  static_assert(std::is_void_v<Classe> || std::is_base_of_v<Classe, M>,
                "a member function of a class the module does not derive from");

  template <typename T>
  static constexpr bool Aceito() {
    if constexpr (Argumento<T>::kOrigem == tipado::Origem::Chamada) {
      static_assert(std::is_lvalue_reference_v<T>, "the request context and the module are taken by reference");
      if constexpr (std::is_base_of_v<TServerMethods, std::remove_cvref_t<T>>) {
        static_assert(std::is_base_of_v<std::remove_cvref_t<T>, M>, "a module parameter of another module's class");
      }
    } else {
      static_assert(!std::is_reference_v<T> || std::is_const_v<std::remove_reference_t<T>>,
                    "REST arguments are taken by value or by const reference");
    }
    return true;
  }
  static_assert((Aceito<P>() && ...));

  // The place of each parameter among those of its origin: the path
  // segment it reads, or the object of the body.
  static constexpr std::array<std::size_t, sizeof...(P)> Posicoes(tipado::Origem origem) {
    constexpr std::array<tipado::Origem, sizeof...(P)> origens{Argumento<P>::kOrigem...};
    std::array<std::size_t, sizeof...(P)> posicoes{};
    std::size_t proxima = 0;
    for (std::size_t i = 0; i < posicoes.size(); ++i) {
      posicoes[i] = proxima;
      if (origens[i] == origem) ++proxima;
    }
    return posicoes;
  }
  static constexpr std::array<std::size_t, sizeof...(P)> kSegmentos = Posicoes(tipado::Origem::Caminho);
  static constexpr std::array<std::size_t, sizeof...(P)> kObjetos = Posicoes(tipado::Origem::Corpo);
  static constexpr std::size_t kCorpos = (std::size_t{0} + ... + (Argumento<P>::kOrigem == tipado::Origem::Corpo));
  template <typename T>
  static constexpr bool kForaDoCorpoOuObjeto =
      Argumento<T>::kOrigem != tipado::Origem::Corpo || std::is_same_v<std::remove_cvref_t<T>, nlohmann::ordered_json>;
  template <typename T>
  static constexpr bool kTexto = std::is_same_v<std::remove_cvref_t<T>, TextoDoObjeto>;
  static constexpr bool kLeTextos = (kTexto<P> || ...);
  static_assert(kLeTextos || kCorpos < 2 || (kForaDoCorpoOuObjeto<P> && ...),
                "a method that takes several JSON objects takes each as nlohmann::ordered_json");
  static_assert(!kLeTextos || ((Argumento<P>::kOrigem != tipado::Origem::Corpo || kTexto<P>)&&...),
                "a method that takes a TextoDoObjeto takes each of its JSON objects so");

  template <std::size_t... I>
  static Valores Ler(TServerMethods& modulo, const ArgumentosRest& argumentos, const TextosDoCorpo* textos,
                     std::index_sequence<I...>) {
    // A braced list reads left to right: the first bad segment is the one reported.
    if constexpr (kLeTextos) {
      return Valores{LerComTextos<P, I>(modulo, argumentos, *textos)...};
    } else if constexpr (kCorpos > 1) {
      // One parse of the body serves every object.
      std::vector<nlohmann::ordered_json> objetos = ObjetosDoCorpo(argumentos.Corpo(), kCorpos);
      return Valores{LerComObjetos<P, I>(modulo, argumentos, objetos)...};
    } else {
      return Valores{Argumento<P>::Ler(modulo, argumentos, kSegmentos[I])...};
    }
  }

  template <typename T, std::size_t I>
  static Valor<T> LerComObjetos(TServerMethods& modulo, const ArgumentosRest& argumentos,
                                std::vector<nlohmann::ordered_json>& objetos) {
    if constexpr (Argumento<T>::kOrigem == tipado::Origem::Corpo) {
      return std::move(objetos[kObjetos[I]]);
    } else {
      return Argumento<T>::Ler(modulo, argumentos, kSegmentos[I]);
    }
  }

  template <typename T, std::size_t I>
  static Valor<T> LerComTextos(TServerMethods& modulo, const ArgumentosRest& argumentos, const TextosDoCorpo& textos) {
    if constexpr (Argumento<T>::kOrigem == tipado::Origem::Corpo) {
      return textos[kObjetos[I]];
    } else {
      return Argumento<T>::Ler(modulo, argumentos, kSegmentos[I]);
    }
  }

  template <typename T>
  static void Anotar(std::vector<TipoArgumento>& tipos) {
    if constexpr (Argumento<T>::kOrigem != tipado::Origem::Chamada) tipos.push_back(Argumento<T>::kTipo);
  }

  static decltype(auto) Chamar(TServerMethods& modulo, Valores&& valores) {
    return std::apply(
        [&](auto&&... valor) -> decltype(auto) {
          if constexpr (std::is_void_v<Classe>) {
            return Funcao(std::forward<decltype(valor)>(valor)...);
          } else {
            return (static_cast<M&>(modulo).*Funcao)(std::forward<decltype(valor)>(valor)...);
          }
        },
        std::move(valores));
  }

 public:
  // The kinds clients send, in order: the path segments and the body.
  static std::vector<TipoArgumento> Tipos() {
    std::vector<TipoArgumento> tipos;
    (Anotar<P>(tipos), ...);
    return tipos;
  }

  // True when the body is read into JSON values or texts (which checks it),
  // or taken as any text the method checks itself.
  static constexpr bool LeCorpoJson() {
    return kLeTextos || ((std::is_same_v<std::remove_cvref_t<P>, nlohmann::json> ||
                          std::is_same_v<std::remove_cvref_t<P>, nlohmann::ordered_json> ||
                          std::is_same_v<std::remove_cvref_t<P>, CorpoTexto>) ||
                         ...);
  }

  static ResultadoRest Invocar(TServerMethods& modulo, const ArgumentosRest& argumentos) {
    // The texts point into the body and what this reading holds, kept until the method returns.
    std::optional<TextosDoCorpo> textos;
    if constexpr (kLeTextos) textos.emplace(argumentos.Corpo(), kCorpos);
    Valores valores = Ler(modulo, argumentos, textos ? &*textos : nullptr, std::index_sequence_for<P...>{});
    if constexpr (std::is_void_v<Retorno>) {
      Chamar(modulo, std::move(valores));
      return ResultadoRest::Nenhum();
    } else {
      return tipado::Resultado<std::remove_cvref_t<Retorno>>::Moldar(Chamar(modulo, std::move(valores)));
    }
  }
};

}  // namespace kvt::rest
