#pragma once
// Table classes by name. Clients never send SQL: they name a table class
// and one of its SQL methods ("TBD_Usuario.SQLGetChaveSenhaUsuario"), and
// the generic writes find a class's table, hooks and secret columns here.
// Each area registers its classes from one registration function called at
// start; afterwards the registry is only read.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/text/ascii.h"
#include "core/types/registro_de_inicio.h"

namespace kvt::core {

class RequestContext;
class RegistroTabelas;
class TBaseTabelasBD;

using MetodoSQL = std::function<std::string(TBaseTabelasBD&)>;

// The class methods the generic writes call around a write; a false answer
// refuses it (a class raises TExcecoesWebService when the client must see why).
struct GanchosEscrita {
  std::function<bool(RequestContext&, nlohmann::ordered_json& delta)> ConsistirInsert;
  std::function<bool(RequestContext&, int chave, nlohmann::ordered_json& delta)> ConsistirUpdate;
  std::function<bool(RequestContext&, int chave)> DepoisInsert;
  std::function<bool(RequestContext&, int chave)> DepoisUpdate;
  // The insert (key 0) or update of the delta broke a unique key, as a
  // write racing another that passed the same check does: the class may
  // raise its own message; when it returns, the engine's error goes on.
  std::function<void(RequestContext&, int chave, const nlohmann::ordered_json& delta)> ChaveUnicaViolada;
};

class ClasseTabela {
 public:
  using Fabrica = std::function<std::unique_ptr<TBaseTabelasBD>(RequestContext&)>;

  ClasseTabela(std::string nome, std::string nomeTabela, Fabrica fabrica);

  const std::string& Nome() const { return nome_; }
  const std::string& NomeTabela() const { return nomeTabela_; }

  // A new instance that loads nothing (the object SQL methods run on).
  std::unique_ptr<TBaseTabelasBD> InstanciarClasse(RequestContext& ctx) const;
  // The table object on the row of that key (a new row for 0).
  std::unique_ptr<TBaseTabelasBD> Criar(RequestContext& ctx, int chave) const;

  // The published SQL method of that name (ASCII case ignored), or nullptr.
  const MetodoSQL* MetodoSql(std::string_view nome) const;
  const GanchosEscrita& Ganchos() const { return ganchos_; }
  // Secret columns are never sent by generic reads nor written to audit.
  bool ColunaSecreta(std::string_view coluna) const;
  const std::vector<std::string>& ColunasSecretas() const { return secretas_; }
  // Sealed columns are secret columns the server needs in clear (an SMTP
  // password): writes seal what they are given, of at most that many
  // characters. 0 when the column is not sealed.
  int CaracteresSelados(std::string_view coluna) const;
  const std::vector<std::pair<std::string, int>>& ColunasSeladas() const { return seladas_; }
  // Classes the generic write API must refuse (the audit trail).
  bool SomenteInterna() const { return somenteInterna_; }
  // Classes whose rows only the master user or a user of a group with full
  // control may write (rights and stored report scripts).
  bool Reservada() const { return reservada_; }

  // ---- declaration, at registration ----
  template <typename T>
  ClasseTabela& Sql(std::string nome, std::string (T::*metodo)()) {
    return AdicionarMetodo(std::move(nome), [metodo](TBaseTabelasBD& obj) { return (static_cast<T&>(obj).*metodo)(); });
  }
  ClasseTabela& AdicionarMetodo(std::string nome, MetodoSQL metodo);
  ClasseTabela& Ganchos(GanchosEscrita ganchos);
  ClasseTabela& Secreta(std::string coluna);
  ClasseTabela& Selada(std::string coluna, int caracteres);
  ClasseTabela& Interna();
  ClasseTabela& EscritaReservada();

 private:
  friend class RegistroTabelas;
  RegistroTabelas* registro_ = nullptr;  // told of each secret column declared
  std::string nome_;
  std::string nomeTabela_;
  Fabrica fabrica_;
  std::unordered_map<std::string, MetodoSQL, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual> metodos_;
  GanchosEscrita ganchos_;
  std::vector<std::string> secretas_;
  std::vector<std::pair<std::string, int>> seladas_;
  bool somenteInterna_ = false;
  bool reservada_ = false;
};

class RegistroTabelas {
 public:
  // T gives kNome and kTabela and a constructor from the request context.
  template <typename T>
  ClasseTabela& Registrar() {
    return Adicionar(T::kNome, T::kTabela,
                     [](RequestContext& ctx) -> std::unique_ptr<TBaseTabelasBD> { return std::make_unique<T>(ctx); });
  }
  ClasseTabela& Adicionar(std::string nome, std::string nomeTabela, ClasseTabela::Fabrica fabrica);

  // The class of that name; an unknown name raises the system's message.
  const ClasseTabela& DefineClasse(std::string_view nome) const;
  const ClasseTabela* Encontrar(std::string_view nome) const;
  // The class whose table has that name, or nullptr.
  const ClasseTabela* EncontrarPorTabela(std::string_view tabela) const;
  // Every registered class, by name.
  std::vector<const ClasseTabela*> Classes() const;
  // The secret columns of a table: those any class of that table declares,
  // so that a second class over the same table cannot unlock them.
  std::vector<std::string> ColunasSecretasDaTabela(std::string_view tabela) const;
  // True when any class of any table declares a column of that name secret.
  bool ColunaSecretaDeAlgumaTabela(std::string_view coluna) const;
  // True when any class of that table is reserved (see ClasseTabela::Reservada).
  bool TabelaReservada(std::string_view tabela) const;
  // A sealed column of a table and its clear limit, as any class declares it.
  struct ColunaSelada {
    std::string tabela;
    std::string coluna;
    int caracteres = 0;
  };
  std::vector<ColunaSelada> ColunasSeladas() const;
  // The clear limit of a sealed column of that table, or 0 when it is not sealed.
  int CaracteresSelados(std::string_view tabela, std::string_view coluna) const;

 private:
  friend class ClasseTabela;
  // The secret columns by table and by name, read by every generic read
  // and search condition: a lookup, not a walk over every class.
  struct IndiceSegredos {
    std::unordered_map<std::string, std::vector<std::string>, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual>
        porTabela;
    std::unordered_set<std::string, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual> colunas;
  };
  void IndexarSegredo(const ClasseTabela& classe, const std::string& coluna);

  std::unordered_map<std::string, std::unique_ptr<ClasseTabela>, AsciiCaseInsensitiveHash, AsciiCaseInsensitiveEqual>
      classes_;
  RegistroDeInicio<IndiceSegredos> segredos_;
};

// The process's registry: filled by the areas' registration functions at
// start, read-only while requests run.
RegistroTabelas& Tabelas();

}  // namespace kvt::core
