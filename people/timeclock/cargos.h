#pragma once
// Jobs (TCARGOS_FUNCIONARIOS), which say whether an employee works to a
// roster or by the hour, the document types a job requires
// (TTIPOS_DOC_CARGO_OBRIGATORIOS) and employees' documents and exams
// (TDOCS_EXAMES_FUNC).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_CargosFuncionarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CargosFuncionarios";
  static constexpr const char* kTabela = "TCARGOS_FUNCIONARIOS";

  explicit TBD_CargosFuncionarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  // The row is read by column name through CDS().
  void Carregar(int chave) override;

  std::string SQLListaCargos();
  std::string SQLTiposComissoes();
  std::string SQLGrupoContaPadrao();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_TiposDocCargoObrigatorios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TiposDocCargoObrigatorios";
  static constexpr const char* kTabela = "TTIPOS_DOC_CARGO_OBRIGATORIOS";

  enum class Coluna { chave, chaveTipoDocPessoas, chaveCargo };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::chave),
      {Coluna::chaveTipoDocPessoas, "NCHTIPO_DOC_PESSOA", core::DataType::Integer},
      {Coluna::chaveCargo, "NCHCARGO_FUNCIONARIO", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::chaveCargo));

  explicit TBD_TiposDocCargoObrigatorios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int chave() const { return GetInt(Coluna::chave); }
  void Setchave(int v) { SetKey(Coluna::chave, v); }
  int chaveTipoDocPessoas() const { return GetInt(Coluna::chaveTipoDocPessoas); }
  void SetchaveTipoDocPessoas(int v) { SetFK(Coluna::chaveTipoDocPessoas, v); }
  int chaveCargo() const { return GetInt(Coluna::chaveCargo); }
  void SetchaveCargo(int v) { SetFK(Coluna::chaveCargo, v); }

  std::string SQLDocsObrigatorioCargo();
  std::string SQLRelacionarDocumentoCargo();
  std::string SQLDesfazerRelacaoDocumentoCargo();
  std::string SQLVerificarDocsObrigatorioCargo();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_DocsExamesFuncionarios : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_DocsExamesFuncionarios";
  static constexpr const char* kTabela = "TDOCS_EXAMES_FUNC";

  explicit TBD_DocsExamesFuncionarios(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLCadastro() override;

  static void Registrar(core::RegistroTabelas& registro);
};

// The base text of a table with an employee's rows, narrowed to the
// employee when a FUNCIONARIO parameter is given.
std::string CadastroDoFuncionario(core::TBaseTabelasBD& tabela);

}  // namespace kvt::people
