/*
 * Holds the table classes the server knows and answers questions about them by class name or by
 * table name. Adicionar creates a class, gives it the base SQL texts and returns it, so that its
 * methods, hooks, secret columns and restrictions can be chained on. Secret columns are also
 * copied into an index shared by the whole registry, while reserved tables and sealed columns are
 * found by walking the classes. Several classes may stand for one table, so the answers by table
 * combine or choose among them.
 */
#include "core/tables/registro_tabelas.h"

#include <algorithm>
#include <stdexcept>

#include "core/tables/base_tabelas_bd.h"
#include "core/text/format.h"

namespace kvt::core {

ClasseTabela::ClasseTabela(std::string nome, std::string nomeTabela, Fabrica fabrica)
    : nome_(std::move(nome)), nomeTabela_(std::move(nomeTabela)), fabrica_(std::move(fabrica)) {}

std::unique_ptr<TBaseTabelasBD> ClasseTabela::InstanciarClasse(RequestContext& ctx) const { return fabrica_(ctx); }

// Unlike InstanciarClasse, also loads the row of the key before handing the object over.
std::unique_ptr<TBaseTabelasBD> ClasseTabela::Criar(RequestContext& ctx, int chave) const {
  std::unique_ptr<TBaseTabelasBD> obj = fabrica_(ctx);
  obj->Carregar(chave);
  return obj;
}

const MetodoSQL* ClasseTabela::MetodoSql(std::string_view nome) const {
  const auto it = metodos_.find(std::string(nome));
  return it == metodos_.end() ? nullptr : &it->second;
}

bool ClasseTabela::ColunaSecreta(std::string_view coluna) const {
  for (const std::string& s : secretas_) {
    if (EqualsIgnoreAsciiCase(s, coluna)) return true;
  }
  return false;
}

ClasseTabela& ClasseTabela::AdicionarMetodo(std::string nome, MetodoSQL metodo) {
  // A name already present is replaced, so a class can put its own text in place of one the base
  // registered.
  metodos_[std::move(nome)] = std::move(metodo);
  return *this;
}

ClasseTabela& ClasseTabela::Ganchos(GanchosEscrita ganchos) {
  ganchos_ = std::move(ganchos);
  return *this;
}

ClasseTabela& ClasseTabela::Secreta(std::string coluna) {
  secretas_.push_back(UpperAscii(coluna));
  // The index is fed only when the class belongs to a registry, which Adicionar arranges before
  // returning it.
  if (registro_) registro_->IndexarSegredo(*this, secretas_.back());
  return *this;
}

// Sealing a column also makes it secret. The name is copied into seladas_ first because the second
// line moves it away.
ClasseTabela& ClasseTabela::Selada(std::string coluna, int caracteres) {
  seladas_.emplace_back(UpperAscii(coluna), caracteres);
  return Secreta(std::move(coluna));
}

// 0 means the column is not sealed in this class.
int ClasseTabela::CaracteresSelados(std::string_view coluna) const {
  for (const auto& [nome, caracteres] : seladas_) {
    if (EqualsIgnoreAsciiCase(nome, coluna)) return caracteres;
  }
  return 0;
}

ClasseTabela& ClasseTabela::Interna() {
  somenteInterna_ = true;
  return *this;
}

ClasseTabela& ClasseTabela::EscritaReservada() {
  reservada_ = true;
  return *this;
}

ClasseTabela& RegistroTabelas::Adicionar(std::string nome, std::string nomeTabela, ClasseTabela::Fabrica fabrica) {
  auto classe = std::make_unique<ClasseTabela>(nome, std::move(nomeTabela), std::move(fabrica));
  // Stays valid after the move into the map below, since the class itself lives on the heap and
  // only its pointer moves.
  ClasseTabela& ref = *classe;
  ref.registro_ = this;
  // Every table class answers the SQL texts of the base.
  TBaseTabelasBD::RegistrarMetodosBase(ref);
  const auto [it, novo] = classes_.emplace(std::move(nome), std::move(classe));
  // The message uses the stored key because nome was already moved from.
  if (!novo) throw std::logic_error("classe de tabela registrada duas vezes: " + it->first);
  return ref;
}

const ClasseTabela* RegistroTabelas::Encontrar(std::string_view nome) const {
  const auto it = classes_.find(std::string(TrimView(nome)));
  return it == classes_.end() ? nullptr : it->second.get();
}

const ClasseTabela& RegistroTabelas::DefineClasse(std::string_view nome) const {
  if (const ClasseTabela* c = Encontrar(nome)) return *c;
  throw std::runtime_error(Format("A classe '%s' não foi encontrada ou pode não estar registrada.", nome));
}

// When several classes share the table, the first one met in classes_ is returned.
const ClasseTabela* RegistroTabelas::EncontrarPorTabela(std::string_view tabela) const {
  for (const auto& [nome, classe] : classes_) {
    if (EqualsIgnoreAsciiCase(classe->NomeTabela(), tabela)) return classe.get();
  }
  return nullptr;
}

std::vector<const ClasseTabela*> RegistroTabelas::Classes() const {
  std::vector<const ClasseTabela*> lista;
  lista.reserve(classes_.size());
  for (const auto& [nome, classe] : classes_) lista.push_back(classe.get());
  // Sorted by class name, so the result does not depend on how classes_ orders its entries.
  std::sort(lista.begin(), lista.end(),
            [](const ClasseTabela* a, const ClasseTabela* b) { return a->Nome() < b->Nome(); });
  return lista;
}

void RegistroTabelas::IndexarSegredo(const ClasseTabela& classe, const std::string& coluna) {
  segredos_.Registrar([&](IndiceSegredos& indice) {
    std::vector<std::string>& daTabela = indice.porTabela[classe.NomeTabela()];
    // Two classes of the same table may declare the same secret column; it is listed once.
    if (std::find(daTabela.begin(), daTabela.end(), coluna) == daTabela.end()) daTabela.push_back(coluna);
    indice.colunas.insert(coluna);
  });
}

std::vector<std::string> RegistroTabelas::ColunasSecretasDaTabela(std::string_view tabela) const {
  const IndiceSegredos& indice = segredos_.Ler();
  const auto it = indice.porTabela.find(TrimView(tabela));
  return it == indice.porTabela.end() ? std::vector<std::string>() : it->second;
}

bool RegistroTabelas::ColunaSecretaDeAlgumaTabela(std::string_view coluna) const {
  return segredos_.Ler().colunas.contains(coluna);
}

// One reserved class is enough to reserve the table, whichever other classes also use it.
bool RegistroTabelas::TabelaReservada(std::string_view tabela) const {
  for (const auto& [nome, classe] : classes_) {
    if (classe->Reservada() && EqualsIgnoreAsciiCase(classe->NomeTabela(), TrimView(tabela))) return true;
  }
  return false;
}

std::vector<RegistroTabelas::ColunaSelada> RegistroTabelas::ColunasSeladas() const {
  std::vector<ColunaSelada> seladas;
  for (const ClasseTabela* classe : Classes()) {
    for (const auto& [coluna, caracteres] : classe->ColunasSeladas()) {
      const std::string tabela = UpperAscii(classe->NomeTabela());
      const bool repetida = std::any_of(seladas.begin(), seladas.end(), [&](const ColunaSelada& s) {
        return s.tabela == tabela && s.coluna == coluna;
      });
      // The first class by name wins: if A seals a column of a table with 40 and B seals the same
      // column with 60, only the entry with 40 is kept.
      if (!repetida) seladas.push_back({tabela, coluna, caracteres});
    }
  }
  return seladas;
}

int RegistroTabelas::CaracteresSelados(std::string_view tabela, std::string_view coluna) const {
  for (const auto& [nome, classe] : classes_) {
    if (!EqualsIgnoreAsciiCase(classe->NomeTabela(), TrimView(tabela))) continue;
    // A class that does not seal the column answers 0 and the search goes on, since another class
    // of the same table may seal it.
    if (const int caracteres = classe->CaracteresSelados(TrimView(coluna))) return caracteres;
  }
  return 0;
}

RegistroTabelas& Tabelas() {
  // Built on the first call, so code registering classes during start-up finds it ready whatever
  // the initialisation order.
  static RegistroTabelas registro;
  return registro;
}

}  // namespace kvt::core
