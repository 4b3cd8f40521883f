#include "core/tables/protecao_escrita.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/json/leitura_ordenada.h"
#include "core/json/resumo_delta.h"
#include "core/system_tables/protecao_tabelas_acesso.h"
#include "core/tables/coluna_logica.h"
#include "core/tables/colunas_secretas.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/recusa_exclusao.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

std::size_t ColunasDaTabela(RequestContext& ctx, const ClasseTabela& classe) {
  const db::TableInfo* tabela = ctx.Catalogo()->FindTable(classe.NomeTabela());
  if (!tabela) {
    throw TExcecoesWebService("A tabela %s da classe %s não existe no banco de dados.", classe.NomeTabela(),
                              classe.Nome());
  }
  return tabela->columns.size();
}

// A row has at most one value per column: a delta with more fields names
// some twice or names columns that do not exist, and is refused before its
// fields are looked at one by one.
void LimitarCampos(RequestContext& ctx, const ClasseTabela& classe, std::size_t campos) {
  const std::size_t colunas = ColunasDaTabela(ctx, classe);
  if (campos > colunas) {
    throw TExcecoesWebService("O delta tem %d campos, mais do que as %d colunas da tabela %s.",
                              static_cast<long long>(campos), static_cast<long long>(colunas), classe.NomeTabela());
  }
}

// A column holds one plain value. A JSON object or array given for a text
// or a flag would be stored as its JSON text (or read as "false"): a user
// named {"a":1} can never log in. The other codes refuse such a value in
// their own conversion, and a binary field carries its bytes as an array.
void RecusarValoresCompostos(const nlohmann::ordered_json& campos) {
  for (const auto& [nome, par] : campos.items()) {
    if (!par.is_array() || par.size() < 2 || !(par[0].is_object() || par[0].is_array())) continue;
    const std::optional<long long> codigo = InteiroDoJson(par[1]);
    if (codigo != tdpString && codigo != tdpMemo && codigo != tdpBoolean) continue;
    throw TExcecoesWebService("O campo %s recebeu %s JSON; envie um valor simples (texto, número ou data).",
                              TextoParaMensagem(nome), par[0].is_object() ? "um objeto" : "uma lista");
  }
}

}  // namespace

nlohmann::ordered_json LerDelta(RequestContext& ctx, std::string_view texto) {
  const std::optional<ResumoDelta> resumo = ResumirDelta(texto);
  if (!resumo) throw TExcecoesWebService("O delta não é um JSON válido.");
  if (resumo->classe.empty()) throw TExcecoesWebService(kDeltaSemClasse);
  const ClasseTabela& classe = Tabelas().DefineClasse(resumo->classe);
  LimitarCampos(ctx, classe, resumo->campos);
  // A delta's other objects hold one pair, its class; none has a use for
  // more pairs than a row has columns.
  if (resumo->outrasChaves > ColunasDaTabela(ctx, classe)) {
    throw TExcecoesWebService("Delta inválido: objetos com nomes demais fora dos campos.");
  }
  std::optional<nlohmann::ordered_json> delta = LerJsonOrdenado(texto);
  if (!delta) throw TExcecoesWebService("O delta não é um JSON válido.");
  return std::move(*delta);
}

void ConferirDelta(RequestContext& ctx, const ClasseTabela& classe, nlohmann::ordered_json& delta) {
  if (delta.is_array() && delta.size() >= 2 && delta[1].is_object()) {
    LimitarCampos(ctx, classe, delta[1].size());
    // A password's own refusal first: it names what the field must carry.
    RetirarColunasSecretas(classe.NomeTabela(), delta[1]);
    RecusarValoresCompostos(delta[1]);
    if (const db::TableInfo* tabela = ctx.Catalogo()->FindTable(classe.NomeTabela())) {
      FlagsDoDeltaNaFormaDaColuna(*tabela, delta[1]);
    }
  }
  ExigirDireitoTabelaAcesso(ctx, classe.NomeTabela());
}

void ConferirExclusao(RequestContext& ctx, std::string_view tabela, int chave) {
  RecusarExclusaoContaInterna(tabela, chave);
  ExigirDireitoTabelaAcesso(ctx, tabela);
  ConferirRecusaExclusao(ctx, tabela, chave);
  ExigirLinhaDeDocumentoAberto(ctx, tabela, chave);
}

}  // namespace kvt::core
