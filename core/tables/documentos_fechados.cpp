#include "core/tables/documentos_fechados.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/valor_guardado.h"
#include "core/text/ascii.h"
#include "core/types/registro_de_inicio.h"

namespace kvt::core {
namespace {

struct TabelaDeDocumento {
  std::vector<std::string> colunas;
  DocumentosDaLinha documentos;
  bool fechadaPeloLancamento = false;
  // Read by a posting (RegistrarLinhasLancadas): closed by the posting, the
  // kind's own finish first, but for the columns the posting did not read.
  bool lidaPeloLancamento = false;
  int origem = 0;  // of the documents a row read by a posting names
  std::vector<std::string> livres;  // columns the posting did not read
  std::string nome;                 // the table's, upper-case
};

// Read by every write of a document's rows without a lock.
struct Registro {
  std::map<int, ExigirAberto> documentos;
  ExigirNaoLancado lancamento;
  std::map<std::string, TabelaDeDocumento, std::less<>> tabelas;
  std::map<std::string, std::vector<TabelaDeDocumento>, std::less<>> lancadas;
};

RegistroDeInicio<Registro>& Fechados() {
  static RegistroDeInicio<Registro> registro;
  return registro;
}

const TabelaDeDocumento* Tabela(std::string_view tabela) {
  const Registro& r = Fechados().Ler();
  if (r.tabelas.empty()) return nullptr;
  const auto it = r.tabelas.find(UpperAscii(tabela));
  return it == r.tabelas.end() ? nullptr : &it->second;
}

const std::vector<TabelaDeDocumento>& Lancadas(std::string_view tabela) {
  static const std::vector<TabelaDeDocumento> nenhuma;
  const Registro& r = Fechados().Ler();
  if (r.lancadas.empty()) return nenhuma;
  const auto it = r.lancadas.find(UpperAscii(tabela));
  return it == r.lancadas.end() ? nenhuma : it->second;
}

// The posting's refusal, when finance registered its check. False when
// the register was read before the write of `tabelaEscrita` locks the row.
bool ExigirLancamentoDesfeito(RequestContext& ctx, int origem, int chave, std::string_view tabelaEscrita = {}) {
  const ExigirNaoLancado& lancamento = Fechados().Ler().lancamento;
  return !lancamento || lancamento(ctx, origem, chave, tabelaEscrita);
}

// The columns of the stored row the rules read: the registered key
// columns and, to tell a row taken whole from a change, the fields the
// write gives (as the catalogue spells them: nothing of the client's text
// reaches the statement). An empty set when no row has the key.
db::RowSet LerLinha(RequestContext& ctx, std::string_view tabela, int chave, const std::vector<std::string>& colunas,
                    const Parametros* novos) {
  const auto catalogo = ctx.Catalogo();
  const db::TableInfo* info = catalogo->FindTable(tabela);
  std::vector<std::string> lidas;
  const auto ler = [&](std::string_view nome) {
    const db::ColumnInfo* c = info ? info->FindColumn(nome) : nullptr;
    if (c && std::find(lidas.begin(), lidas.end(), c->name) == lidas.end()) lidas.push_back(c->name);
  };
  for (const std::string& c : colunas) ler(c);
  if (novos) {
    for (const Parametro& p : *novos) ler(p.name);
  }
  std::string lista = lidas.empty() ? "CHAVE" : "";
  for (const std::string& c : lidas) lista += (lista.empty() ? "" : ", ") + c;
  if (!info) lista = "*";
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return ctx.Conexao().Query("SELECT " + lista + " FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE", &p);
}

// The key columns every registration of the table reads.
std::vector<std::string> ColunasRegistradas(const TabelaDeDocumento* t,
                                            const std::vector<const TabelaDeDocumento*>& lancadas) {
  std::vector<std::string> colunas;
  if (t) colunas = t->colunas;
  for (const TabelaDeDocumento* l : lancadas) colunas.insert(colunas.end(), l->colunas.begin(), l->colunas.end());
  return colunas;
}

// The delta's values of whole-number columns read as the write will store
// them (valor_guardado.h): a key spelt " 7", "+7" or 7.0 is the document 7,
// and one the write cannot read is refused here, before anything.
void LerComoAEscrita(RequestContext& ctx, std::string_view tabela, Parametros& novos) {
  const auto catalogo = ctx.Catalogo();
  const db::TableInfo* info = catalogo->FindTable(tabela);
  if (!info) return;
  for (Parametro& p : novos) {
    if (const db::ColumnInfo* c = info->FindColumn(p.name)) ValorInteiroDaColuna(*c, p);
  }
}

// A registration of a table read by a posting that an update leaves alone:
// it names no key the rule reads and gives only columns the posting did not
// read, so neither the row nor its document need be read.
bool SoColunasLivres(const TabelaDeDocumento& l, const Parametros& novos) {
  for (const Parametro& p : novos) {
    const std::string nome = UpperAscii(p.name);
    if (std::find(l.colunas.begin(), l.colunas.end(), nome) != l.colunas.end()) return false;
    if (std::find(l.livres.begin(), l.livres.end(), nome) == l.livres.end()) return false;
  }
  return true;
}

Value ValorGuardado(const db::RowSet& linha, std::string_view coluna) {
  const int c = linha.FindField(coluna);
  return c < 0 ? Value() : linha.GetValue(0, static_cast<std::size_t>(c));
}

std::vector<Value> ValoresGuardados(const TabelaDeDocumento& t, const db::RowSet& linha) {
  std::vector<Value> valores;
  for (const std::string& c : t.colunas) valores.push_back(ValorGuardado(linha, c));
  return valores;
}

// The document's own finish or closing, by its kind.
void ExigirNaoFinalizado(RequestContext& ctx, int origem, int chave) {
  const Registro& r = Fechados().Ler();
  const auto it = r.documentos.find(origem);
  if (it != r.documentos.end()) it->second(ctx, chave);
}

void ExigirAbertos(RequestContext& ctx, const TabelaDeDocumento& t, const std::vector<Value>& valores) {
  for (const DocumentoOrigem& d : t.documentos(ctx, valores)) {
    if (d.chave == 0) continue;
    if (t.fechadaPeloLancamento || t.lidaPeloLancamento) {
      ExigirDocumentoAberto(ctx, d.origem, d.chave);
    } else {
      ExigirNaoFinalizado(ctx, d.origem, d.chave);
    }
  }
}

// The row's documents all open, or else whether the delta leaves every
// field as stored: a row of a finished document taken whole.
void ExigirAbertosOuIguais(RequestContext& ctx, const TabelaDeDocumento& t, const db::RowSet& linha,
                           const Parametros& novos) {
  try {
    ExigirAbertos(ctx, t, ValoresGuardados(t, linha));
  } catch (const TExcecoesWebService&) {
    for (const Parametro& p : novos) {
      if (std::find(t.livres.begin(), t.livres.end(), UpperAscii(p.name)) != t.livres.end()) continue;
      // A state column is refused by its own rule, naming its method.
      if (t.lidaPeloLancamento && ColunaDeEstado(t.nome, p.name)) continue;
      if (!ValorIgualAoGuardado(p.value, ValorGuardado(linha, p.name))) throw;
    }
  }
}

// A line read by a posting moving from one document to another: both must
// be open, and they are locked in key order, as the line's own checks lock
// them, so that two lines moving opposite ways never wait for each other.
void ExigirAbertosEmOrdem(RequestContext& ctx, const TabelaDeDocumento& t, const std::vector<Value>& antes,
                          const std::vector<Value>& depois) {
  std::vector<DocumentoOrigem> documentos = t.documentos(ctx, antes);
  for (const DocumentoOrigem& d : t.documentos(ctx, depois)) documentos.push_back(d);
  std::sort(documentos.begin(), documentos.end(), [](const DocumentoOrigem& a, const DocumentoOrigem& b) {
    return a.origem != b.origem ? a.origem < b.origem : a.chave < b.chave;
  });
  for (const DocumentoOrigem& d : documentos) {
    ExigirDocumentoAberto(ctx, d.origem, d.chave);
  }
}

// A delta about to be written into a row of the table: the documents the
// row names before the write (unless it leaves every field as stored) and
// after it must be open.
void ConferirEscritaDaTabela(RequestContext& ctx, const TabelaDeDocumento& t, const db::RowSet& linha,
                             const Parametros& novos) {
  // The documents the row names after the write: its new values over the
  // stored ones.
  const std::vector<Value> guardados = linha.IsEmpty() ? std::vector<Value>() : ValoresGuardados(t, linha);
  std::vector<Value> valores = linha.IsEmpty() ? std::vector<Value>(t.colunas.size()) : guardados;
  bool muda = linha.IsEmpty();
  for (std::size_t i = 0; i < t.colunas.size(); ++i) {
    const Parametro* p = novos.FindParam(t.colunas[i]);
    if (!p || (!linha.IsEmpty() && ValorIgualAoGuardado(p->value, valores[i]))) continue;
    valores[i] = p->value;
    muda = true;
  }
  if (t.lidaPeloLancamento && muda && !linha.IsEmpty()) {
    ExigirAbertosEmOrdem(ctx, t, guardados, valores);
    return;
  }
  if (!linha.IsEmpty()) ExigirAbertosOuIguais(ctx, t, linha, novos);
  if (muda) ExigirAbertos(ctx, t, valores);
}

// Registrations of the document's own row alone (its CHAVE is the
// document's key), for an update that keeps the key: the documents are
// known without reading the row.
bool SoLinhaPropria(const TabelaDeDocumento* t, const std::vector<const TabelaDeDocumento*>& lidas,
                    const Parametros& novos, int chave) {
  if (t || lidas.empty()) return false;
  for (const TabelaDeDocumento* l : lidas) {
    if (l->colunas.size() != 1 || l->colunas.front() != "CHAVE") return false;
  }
  const Parametro* novaChave = novos.FindParam("CHAVE");
  return !novaChave || ValorIgualAoGuardado(novaChave->value, Value(static_cast<std::int64_t>(chave)));
}

// The documents an update of their own row leaves open, without reading the
// row: false, with nothing raised, when one is closed, and the row must be
// read to tell a row taken whole from a change.
bool AbertosSemLerALinha(RequestContext& ctx, std::string_view tabela, int chave,
                         const std::vector<const TabelaDeDocumento*>& lidas, std::vector<DocumentoOrigem>* aConfirmar) {
  try {
    for (const TabelaDeDocumento* l : lidas) {
      // The kind's own sentence first, as ExigirDocumentoAberto gives it.
      ExigirNaoFinalizado(ctx, l->origem, chave);
      if (!ExigirLancamentoDesfeito(ctx, l->origem, chave, aConfirmar ? tabela : std::string_view())) {
        aConfirmar->push_back({l->origem, chave});
      }
    }
    return true;
  } catch (const TExcecaoConflito&) {
    throw;
  } catch (const TExcecoesWebService&) {
    return false;
  }
}

}  // namespace

std::vector<DocumentoOrigem> OrigemEDocumento(RequestContext&, const std::vector<Value>& linha) {
  if (linha.size() < 2 || linha[0].IsNull() || linha[1].IsNull()) return {};
  return {{static_cast<int>(linha[0].AsInteger()), static_cast<int>(linha[1].AsInteger())}};
}

void RegistrarDocumentoFechavel(int origem, ExigirAberto exigir) {
  Fechados().Registrar([&](Registro& r) { r.documentos[origem] = std::move(exigir); });
}

void RegistrarFechamentoDoLancamento(ExigirNaoLancado exigir) {
  Fechados().Registrar([&](Registro& r) { r.lancamento = std::move(exigir); });
}

void RegistrarTabelaDeDocumento(std::string_view tabela, std::vector<std::string> colunas, DocumentosDaLinha documentos,
                                bool fechadaPeloLancamento) {
  Fechados().Registrar([&](Registro& r) {
    r.tabelas[UpperAscii(tabela)] = {std::move(colunas), std::move(documentos), fechadaPeloLancamento};
  });
}

void RegistrarLinhasLancadas(std::string_view tabela, std::string_view coluna, int origem,
                             std::vector<std::string> livres) {
  const std::string nome = UpperAscii(coluna);
  for (const TabelaDeDocumento& t : Lancadas(tabela)) {
    if (t.origem == origem && t.colunas.front() == nome) return;
  }
  TabelaDeDocumento t{{nome}, [origem](RequestContext&, const std::vector<Value>& v) {
                        if (v.empty() || v[0].IsNull()) return std::vector<DocumentoOrigem>();
                        return std::vector<DocumentoOrigem>{{origem, static_cast<int>(v[0].AsInteger())}};
                      }};
  t.lidaPeloLancamento = true;
  t.origem = origem;
  t.nome = UpperAscii(tabela);
  for (std::string& c : livres) c = UpperAscii(c);
  t.livres = std::move(livres);
  Fechados().Registrar([&](Registro& r) { r.lancadas[UpperAscii(tabela)].push_back(std::move(t)); });
}

std::vector<std::string> TabelasLancadas() {
  const Registro& r = Fechados().Ler();
  std::vector<std::string> nomes;
  for (const auto& [nome, t] : r.lancadas) nomes.push_back(nome);
  return nomes;
}

std::vector<std::string> TabelasDeDocumento() {
  const Registro& r = Fechados().Ler();
  std::vector<std::string> nomes;
  for (const auto& [nome, t] : r.tabelas) nomes.push_back(nome);
  return nomes;
}

void ExigirDocumentoAberto(RequestContext& ctx, int origem, int chave) {
  if (chave == 0 || ctx.EscritaDeEstadoAberta()) return;
  // The kind's own sentence first: a finished order says it is finished.
  ExigirNaoFinalizado(ctx, origem, chave);
  ExigirLancamentoDesfeito(ctx, origem, chave);
}

void ExigirLinhaDeDocumentoAberto(RequestContext& ctx, std::string_view tabela, int chave) {
  if (ctx.EscritaDeEstadoAberta()) return;
  const TabelaDeDocumento* t = Tabela(tabela);
  const std::vector<TabelaDeDocumento>& lancadas = Lancadas(tabela);
  if (!t && lancadas.empty()) return;
  std::vector<const TabelaDeDocumento*> todas;
  for (const TabelaDeDocumento& l : lancadas) todas.push_back(&l);
  const db::RowSet linha = LerLinha(ctx, tabela, chave, ColunasRegistradas(t, todas), nullptr);
  if (linha.IsEmpty()) return;
  if (t) ExigirAbertos(ctx, *t, ValoresGuardados(*t, linha));
  for (const TabelaDeDocumento& l : lancadas) ExigirAbertos(ctx, l, ValoresGuardados(l, linha));
}

void ConferirDocumentoDaEscrita(RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& campos, std::vector<DocumentoOrigem>* aConfirmar) {
  if (ctx.EscritaDeEstadoAberta() || !campos.is_object()) return;
  const TabelaDeDocumento* t = Tabela(tabela);
  const std::vector<TabelaDeDocumento>& lancadas = Lancadas(tabela);
  if (!t && lancadas.empty()) return;
  Parametros novos;
  CamposJSonToParametros(campos, novos);
  LerComoAEscrita(ctx, tabela, novos);
  std::vector<const TabelaDeDocumento*> lidas;
  for (const TabelaDeDocumento& l : lancadas) {
    if (chave == 0 || !SoColunasLivres(l, novos)) lidas.push_back(&l);
  }
  if (!t && lidas.empty()) return;
  if (chave != 0 && SoLinhaPropria(t, lidas, novos, chave) &&
      AbertosSemLerALinha(ctx, tabela, chave, lidas, aConfirmar)) {
    return;
  }
  const db::RowSet linha =
      chave == 0 ? db::RowSet() : LerLinha(ctx, tabela, chave, ColunasRegistradas(t, lidas), &novos);
  if (t) ConferirEscritaDaTabela(ctx, *t, linha, novos);
  for (const TabelaDeDocumento* l : lidas) ConferirEscritaDaTabela(ctx, *l, linha, novos);
}

void ConfirmarLancamentosDaEscrita(RequestContext& ctx, const std::vector<DocumentoOrigem>& documentos) {
  for (const DocumentoOrigem& d : documentos) {
    try {
      ExigirLancamentoDesfeito(ctx, d.origem, d.chave);
    } catch (const TExcecaoConflito&) {
      throw;
    } catch (const TExcecoesWebService& e) {
      AddLog("Documento %d (origem %d) lançado no financeiro entre a conferência e a gravação: %s", d.chave, d.origem,
             e.what());
      throw TExcecaoConflito("%s", kMensagemRegistroEmAlteracao);
    }
  }
}

}  // namespace kvt::core
