/*
 * Refuses a write that would give a country, state, city or district the same key as another row.
 * Four constants hold the key columns and message of their tables, and the hooks from
 * GanchosLugarUnico pass inserts and updates to ExigirLugarUnico. That function lays the delta's
 * values over the stored ones, looks for another row with the result and throws the formatted
 * message if one exists.
 */
#include "people/places/lugar_unico.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros.h"
#include "people/places/bairros.h"
#include "people/places/cidades.h"
#include "people/places/estados.h"
#include "people/places/paises.h"

namespace kvt::people {

using core::DescricaoDe;
using core::Parametro;
using core::Parametros;
using Pais = TBD_Paises::Coluna;
using Estado = TBD_Estados::Coluna;
using Cidade = TBD_Cidades::Coluna;
using Bairro = TBD_Bairros::Coluna;

const ChaveUnicaLugar kChavePais{
    TBD_Paises::kTabela, {DescricaoDe<TBD_Paises>(Pais::Descricao)}, "Já existe um país com o nome %s."};
// The three columns are matched together, so the same name with another abbreviation is not a
// repeat. The name comes before the abbreviation because the message takes its texts in this
// order.
const ChaveUnicaLugar kChaveEstado{
    TBD_Estados::kTabela,
    {DescricaoDe<TBD_Estados>(Estado::ChavePais), DescricaoDe<TBD_Estados>(Estado::Descricao),
     DescricaoDe<TBD_Estados>(Estado::Sigla)},
    "Já existe o estado %s (%s) neste país."};
const ChaveUnicaLugar kChaveCidade{
    TBD_Cidades::kTabela,
    {DescricaoDe<TBD_Cidades>(Cidade::ChaveEstado), DescricaoDe<TBD_Cidades>(Cidade::Descricao)},
    "Já existe uma cidade com o nome %s neste estado."};
const ChaveUnicaLugar kChaveBairro{
    TBD_Bairros::kTabela,
    {DescricaoDe<TBD_Bairros>(Bairro::ChaveCidade), DescricaoDe<TBD_Bairros>(Bairro::Descricao)},
    "Já existe um bairro com o nome %s nesta cidade."};

namespace {

bool Texto(const core::DescricaoColuna& coluna) { return coluna.tipo == core::DataType::Text; }

// Table and column names below are the place classes' own constants.
std::string ListaColunas(const ChaveUnicaLugar& k) {
  std::string lista;
  for (const core::DescricaoColuna& c : k.colunas) {
    if (!lista.empty()) lista += ", ";
    lista += c.nome;
  }
  return lista;
}

// The stored values of the key's columns, as parameters named after them,
// so that a value a column cannot hold is reported by the column's name.
Parametros ValoresGravados(core::RequestContext& ctx, const ChaveUnicaLugar& k, int chave) {
  Parametros valores;
  // Creates the parameters in column order; ExigirLugarUnico relies on valores[i] and k.colunas[i]
  // being the same column.
  for (const core::DescricaoColuna& c : k.colunas) valores.ParamByName(c.nome);
  if (chave == 0) return valores;
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT " + ListaColunas(k) + " FROM " + std::string(k.tabela) + " WHERE CHAVE = :CHAVE", &p);
  if (linha.IsEmpty()) return valores;
  for (std::size_t i = 0; i < k.colunas.size(); ++i) valores[i] = linha.GetValue(i);
  return valores;
}

}  // namespace

void ExigirLugarUnico(core::RequestContext& ctx, const ChaveUnicaLugar& k, int chave,
                      const nlohmann::ordered_json& delta) {
  // The written fields are read from element 1 of the delta; any other shape is let through
  // unchecked.
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return;
  Parametros campos;
  core::CamposJSonToParametros(delta[1], campos);

  Parametros valores = ValoresGravados(ctx, k, chave);
  bool alterado = false;
  for (std::size_t i = 0; i < k.colunas.size(); ++i) {
    if (const Parametro* campo = campos.FindParam(k.colunas[i].nome)) {
      // An update that sends just TSIGLA is thus compared with the stored NCHPAIS and TDESCRICAO.
      // Copying the value alone keeps the parameter's name, which the query binds by.
      valores[i].value = campo->value;
      alterado = true;
    }
  }
  // Without a key column in the delta the key stays as it was, so no query is needed.
  if (!alterado) return;

  std::string sql = "SELECT COUNT(*) FROM " + std::string(k.tabela) + " WHERE CHAVE <> :CHAVE";
  for (std::size_t i = 0; i < k.colunas.size(); ++i) {
    if (valores[i].IsNull()) return;
    const std::string nome = std::string(k.colunas[i].nome);
    const std::string parametro = ":" + nome;
    // For a country this adds AND UPPER(TDESCRICAO) = UPPER(CAST(:TDESCRICAO AS VARCHAR(255))).
    // The cast gives the parameter a type inside UPPER.
    sql += Texto(k.colunas[i]) ? " AND UPPER(" + nome + ") = UPPER(CAST(" + parametro + " AS VARCHAR(255)))"
                               : " AND " + nome + " = " + parametro;
  }
  int chaveDoRegistro = chave;
  if (chave == 0) {
    if (const Parametro* novaChave = campos.FindParam("CHAVE"); novaChave && !novaChave->IsNull()) {
      chaveDoRegistro = static_cast<int>(novaChave->value.AsInteger());
    }
  }
  // Added after the key columns, so their indexes in valores do not move.
  valores.ParamByName("CHAVE").SetInteger(chaveDoRegistro);
  if (!core::db::ExisteDecisivo(ctx.Conexao(), sql, &valores)) return;

  std::vector<std::string> textos;
  for (std::size_t i = 0; i < k.colunas.size(); ++i) {
    if (Texto(k.colunas[i])) textos.push_back(valores[i].value.AsText());
  }
  // The message call passes two texts for any table; a country has one, so its second is empty.
  textos.resize(2);
  throw core::TExcecoesWebService(k.mensagem, textos[0], textos[1]);
}

core::GanchosEscrita GanchosLugarUnico(const ChaveUnicaLugar& k) {
  core::GanchosEscrita ganchos;
  // The hooks keep k by reference, so it must outlive them, as the namespace constants do. A
  // refusal leaves as an exception, never as a false result.
  ganchos.ConsistirInsert = [&k](core::RequestContext& ctx, nlohmann::ordered_json& delta) {
    ExigirLugarUnico(ctx, k, 0, delta);
    return true;
  };
  ganchos.ConsistirUpdate = [&k](core::RequestContext& ctx, int chave, nlohmann::ordered_json& delta) {
    ExigirLugarUnico(ctx, k, chave, delta);
    return true;
  };
  return ganchos;
}

}  // namespace kvt::people
