#include "people/places/lugar_unico.h"

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros.h"

namespace kvt::people {

using core::Parametro;
using core::Parametros;

const ChaveUnicaLugar kChavePais{"TPAISES", {{"TDESCRICAO", true}}, "Já existe um país com o nome %s."};
const ChaveUnicaLugar kChaveEstado{"TESTADOS",
                                   {{"NCHPAIS", false}, {"TDESCRICAO", true}, {"TSIGLA", true}},
                                   "Já existe o estado %s (%s) neste país."};
const ChaveUnicaLugar kChaveCidade{
    "TCIDADES", {{"NCHESTADO", false}, {"TDESCRICAO", true}}, "Já existe uma cidade com o nome %s neste estado."};
const ChaveUnicaLugar kChaveBairro{
    "TBAIRROS", {{"NCHCIDADE", false}, {"TDESCRICAO", true}}, "Já existe um bairro com o nome %s nesta cidade."};

namespace {

// Table and column names below are this file's own constants.
std::string ListaColunas(const ChaveUnicaLugar& k) {
  std::string lista;
  for (const ColunaUnica& c : k.colunas) {
    if (!lista.empty()) lista += ", ";
    lista += c.nome;
  }
  return lista;
}

// The stored values of the key's columns, as parameters V0, V1 ...
Parametros ValoresGravados(core::RequestContext& ctx, const ChaveUnicaLugar& k, int chave) {
  Parametros valores;
  for (std::size_t i = 0; i < k.colunas.size(); ++i) valores.ParamByName("V" + std::to_string(i));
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
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return;
  Parametros campos;
  core::CamposJSonToParametros(delta[1], campos);

  Parametros valores = ValoresGravados(ctx, k, chave);
  bool alterado = false;
  for (std::size_t i = 0; i < k.colunas.size(); ++i) {
    if (const Parametro* campo = campos.FindParam(k.colunas[i].nome)) {
      valores[i].value = campo->value;
      alterado = true;
    }
  }
  if (!alterado) return;

  std::string sql = "SELECT COUNT(*) FROM " + std::string(k.tabela) + " WHERE CHAVE <> :CHAVE";
  for (std::size_t i = 0; i < k.colunas.size(); ++i) {
    if (valores[i].IsNull()) return;
    const std::string nome = std::string(k.colunas[i].nome);
    const std::string parametro = ":V" + std::to_string(i);
    sql += k.colunas[i].texto ? " AND UPPER(" + nome + ") = UPPER(CAST(" + parametro + " AS VARCHAR(255)))"
                              : " AND " + nome + " = " + parametro;
  }
  int chaveDoRegistro = chave;
  if (chave == 0) {
    if (const Parametro* novaChave = campos.FindParam("CHAVE"); novaChave && !novaChave->IsNull()) {
      chaveDoRegistro = static_cast<int>(novaChave->value.AsInteger());
    }
  }
  valores.ParamByName("CHAVE").SetInteger(chaveDoRegistro);
  if (ctx.Conexao().ScalarInteger(sql, &valores) == 0) return;

  std::vector<std::string> textos;
  for (std::size_t i = 0; i < k.colunas.size(); ++i) {
    if (k.colunas[i].texto) textos.push_back(valores[i].value.AsText());
  }
  textos.resize(2);
  throw core::TExcecoesWebService(k.mensagem, textos[0], textos[1]);
}

core::GanchosEscrita GanchosLugarUnico(const ChaveUnicaLugar& k) {
  core::GanchosEscrita ganchos;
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
