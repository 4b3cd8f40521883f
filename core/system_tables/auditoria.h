/*
 * Declares three table objects that tie a class name and a table name to the SQL texts that read
 * that table. Their constructors hand both names to TBaseTabelasBD, and each static Registrar
 * enters its class and named queries in the registry. SQLCadastro and SQLPesquisa are overrides of
 * the base; the other queries are plain methods reached by their registered names.
 */
#pragma once
// The audit trail (TAUDITORIAGERAL and TDETALHES_AUDITORIA): written only by
// the server's own audit writer, read by clients through these SQL texts.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class RegistroTabelas;

class TBD_Auditoria : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Auditoria";
  static constexpr const char* kTabela = "TAUDITORIAGERAL";
  // Passes no column list, unlike TBD_ControleAtualizacao, so the class has no typed columns and
  // serves only its queries.
  explicit TBD_Auditoria(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLListaTabelasAuditoria();
  std::string SQLListaCamposTabelaAuditoria();
  std::string SQLAuditoriaRegistro();

  static void Registrar(RegistroTabelas& registro);
};

class TBD_DetalhesAuditoria : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_DetalhesAuditoria";
  static constexpr const char* kTabela = "TDETALHES_AUDITORIA";
  explicit TBD_DetalhesAuditoria(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLDetalheAuditoriaRegistro();

  static void Registrar(RegistroTabelas& registro);
};

// The schema versions applied (TCONTROLE_ATUALIZACAO).
class TBD_ControleAtualizacao : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ControleAtualizacao";
  static constexpr const char* kTabela = "TCONTROLE_ATUALIZACAO";
  enum class Coluna { Chave };
  // Only the key is mapped; the version number is read through SQLVersaoAtual.
  static constexpr DescricaoColuna kColunas[] = {ColunaChave(Coluna::Chave)};
  static_assert(ColunasEmOrdem(kColunas, Coluna::Chave));

  explicit TBD_ControleAtualizacao(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLVersaoAtual();

  static void Registrar(RegistroTabelas& registro);
};

}  // namespace kvt::core
