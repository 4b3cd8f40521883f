/*
 * Declares two table classes: the document kinds, used through the base class alone, and the links
 * that make a kind compulsory for a category. The links have typed accessors over a column list,
 * plus queries that work on a kind and category pair without loading a row.
 */
#pragma once
// Kinds of personal document (TTIPOS_DOC_PESSOA) and the kinds each
// category of person must present (TTIPOS_DOC_PESSOA_OBRIGATORIOS).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

// Passes no column list to the base class, hence no typed accessors.
class TBD_TiposDocPessoa : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposDocPessoa";
  static constexpr const char* kTabela = "TTIPOS_DOC_PESSOA";

  explicit TBD_TiposDocPessoa(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  static void Registrar(core::RegistroTabelas& registro);
};

// A row's existence is the whole answer: present means required, absent means not required.
class TBD_TiposDocPessoaObrigatorios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposDocPessoaObrigatorios";
  static constexpr const char* kTabela = "TTIPOS_DOC_PESSOA_OBRIGATORIOS";

  enum class Coluna { Chave, ChaveTipoDocPessoas, TipoEntidade };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ChaveTipoDocPessoas, "NCHTIPO_DOC_PESSOA", core::DataType::Integer},
      {Coluna::TipoEntidade, "NTIPOENTIDADE", core::DataType::Integer},
  };
  // The build fails if kColunas leaves the order of Coluna; a new last column must be named here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TipoEntidade));

  explicit TBD_TiposDocPessoaObrigatorios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int ChaveTipoDocPessoas() const { return GetInt(Coluna::ChaveTipoDocPessoas); }
  // Holds the CHAVE of a TTIPOS_DOC_PESSOA row, which the query for missing documents joins on.
  void SetChaveTipoDocPessoas(int v) { SetFK(Coluna::ChaveTipoDocPessoas, v); }
  int TipoEntidade() const { return GetInt(Coluna::TipoEntidade); }
  void SetTipoEntidade(int v) { SetInt(Coluna::TipoEntidade, v); }

  std::string SQLDocsObrigatorioCategoria();
  std::string SQLRelacionarDocumentoCategoriaEntidade();
  std::string SQLDesfazerRelacaoDocumentoCategoriaEntidade();
  // Takes CATEGORIA and ENTIDADE, not the parameter names of the three above.
  std::string SQLVerificarDocsObrigatorioEntidade();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
