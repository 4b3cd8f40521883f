#include "core/tables/documentos_fechados.h"

#include <map>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros.h"
#include "core/tables/valor_guardado.h"
#include "core/text/ascii.h"
#include "core/types/registro_de_inicio.h"

namespace kvt::core {
namespace {

struct TabelaDeDocumento {
  std::vector<std::string> colunas;
  DocumentosDaLinha documentos;
  bool fechadaPeloLancamento = false;
};

// Read by every write of a document's rows without a lock.
struct Registro {
  std::map<int, ExigirAberto> documentos;
  ExigirNaoLancado lancamento;
  std::map<std::string, TabelaDeDocumento, std::less<>> tabelas;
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

// The stored row, every column; an empty set when no row has the key.
db::RowSet LerLinha(RequestContext& ctx, std::string_view tabela, int chave) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return ctx.Conexao().Query("SELECT * FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE", &p);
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
    if (t.fechadaPeloLancamento) {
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
      if (!ValorIgualAoGuardado(p.value, ValorGuardado(linha, p.name))) throw;
    }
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
  if (const ExigirNaoLancado& lancamento = Fechados().Ler().lancamento) lancamento(ctx, origem, chave);
}

void ExigirLinhaDeDocumentoAberto(RequestContext& ctx, std::string_view tabela, int chave) {
  if (ctx.EscritaDeEstadoAberta()) return;
  const TabelaDeDocumento* t = Tabela(tabela);
  if (!t) return;
  const db::RowSet linha = LerLinha(ctx, tabela, chave);
  if (!linha.IsEmpty()) ExigirAbertos(ctx, *t, ValoresGuardados(*t, linha));
}

void ConferirDocumentoDaEscrita(RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& campos) {
  if (ctx.EscritaDeEstadoAberta() || !campos.is_object()) return;
  const TabelaDeDocumento* t = Tabela(tabela);
  if (!t) return;
  Parametros novos;
  CamposJSonToParametros(campos, novos);
  const db::RowSet linha = chave == 0 ? db::RowSet() : LerLinha(ctx, tabela, chave);
  if (!linha.IsEmpty()) ExigirAbertosOuIguais(ctx, *t, linha, novos);
  // The documents the row names after the write: its new values over the
  // stored ones.
  std::vector<Value> valores = linha.IsEmpty() ? std::vector<Value>(t->colunas.size()) : ValoresGuardados(*t, linha);
  bool muda = linha.IsEmpty();
  for (std::size_t i = 0; i < t->colunas.size(); ++i) {
    const Parametro* p = novos.FindParam(t->colunas[i]);
    if (!p || (!linha.IsEmpty() && ValorIgualAoGuardado(p->value, valores[i]))) continue;
    valores[i] = p->value;
    muda = true;
  }
  if (muda) ExigirAbertos(ctx, *t, valores);
}

}  // namespace kvt::core
