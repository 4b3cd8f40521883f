/*
 * Maps the people table to typed accessors and declares its queries and write hook. The Coluna
 * enum ties everything together: kColunas describes the columns in its order, and each getter and
 * setter names its column by it. The category a person was created in is a column here, but the
 * queries decide membership by the category links, which DepoisInsert starts for a new row.
 */
#pragma once
// The people register (TENTIDADES): every person and firm the business
// deals with. What a row is for (client, supplier, employee ...) is not a
// column of the row but its category links (TRELACOESENTIDADES).

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough, as Registrar only takes a reference.
class RegistroTabelas;
}

namespace kvt::people {

// Categories the server's own texts name; any other integer is the
// clients' business.
inline constexpr int kCategoriaCliente = 0;
// The SQL texts in the .cpp write most of these numbers as literals (1, 3, 6 and 7), so changing a
// constant here does not change the queries.
inline constexpr int kCategoriaFornecedor = 1;
inline constexpr int kCategoriaFuncionario = 3;
inline constexpr int kCategoriaAutonomo = 6;
// SQLListaFuncionarios also uses this value in place of a TERCEIRIZADOS of 2, to add outsourced
// staff to the other two categories.
inline constexpr int kCategoriaTerceirizado = 7;

class TBD_CadastroEntidade : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CadastroEntidade";
  static constexpr const char* kTabela = "TENTIDADES";

  // The order is part of the contract with kColunas: insert a new value at the same position in
  // both.
  enum class Coluna {
    Chave,
    Descricao,
    TipoPessoa,
    Sexo,
    CPF_CNPJ,
    RG_IE,
    DataNascimento,
    Bloqueado,
    EMail,
    Telefone,
    NumeroPIS,
    NumeroCTPS,
    SerieCTPS,
    DataAdmissao,
    ChaveCargo,
    CondPagamentoPagarPadrao,
    CondPagamentoReceberPadrao,
    Site,
    NomeFantasia,
    TipoEntidadeCadastro,
    EnderecoPadrao,
  };
  // The number after a text type is the column's length, for example 250 for the description.
  // TCPF_CNPJ_NUMEROS and TPIS_NUMEROS, which the queries compare, are not described here, so this
  // class has no accessor for them.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::TipoPessoa, "NTIPOPESSOA", core::DataType::Integer},
      {Coluna::Sexo, "NSEXO", core::DataType::Integer},
      {Coluna::CPF_CNPJ, "TCPF_CNPJ", core::DataType::Text, 20},
      {Coluna::RG_IE, "TRG_IE", core::DataType::Text, 20},
      {Coluna::DataNascimento, "DDATANASCIMENTO", core::DataType::DateTime},
      {Coluna::Bloqueado, "LBLOQUEADO", core::DataType::Text, 1},
      {Coluna::EMail, "TEMAIL", core::DataType::Text, 80},
      {Coluna::Telefone, "TTELEFONE", core::DataType::Text, 20},
      {Coluna::NumeroPIS, "TNUMERO_PIS", core::DataType::Text, 12},
      {Coluna::NumeroCTPS, "TNUMERO_CTPS", core::DataType::Text, 10},
      {Coluna::SerieCTPS, "TSERIE_CTPS", core::DataType::Text, 10},
      {Coluna::DataAdmissao, "DDATA_ADMISSAO_FUNCIONARIO", core::DataType::DateTime},
      {Coluna::ChaveCargo, "NCHCARGO_FUNCIONARIO", core::DataType::Integer},
      {Coluna::CondPagamentoPagarPadrao, "NCHCOND_PAG_PADRAO_PAGAR", core::DataType::Integer},
      {Coluna::CondPagamentoReceberPadrao, "NCHCOND_PAG_PADRAO_RECEBER", core::DataType::Integer},
      {Coluna::Site, "TSITE", core::DataType::Text, 200},
      {Coluna::NomeFantasia, "TNOMEFANTASIA", core::DataType::Text, 255},
      {Coluna::TipoEntidadeCadastro, "NTIPOENTIDADE_CADASTRO", core::DataType::Integer},
      {Coluna::EnderecoPadrao, "NCHENDERECO_PADRAO", core::DataType::Integer},
  };
  // Must name the last value of Coluna; adding a column after EnderecoPadrao means changing it
  // here too.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::EnderecoPadrao));

  explicit TBD_CadastroEntidade(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int TipoPessoa() const { return GetInt(Coluna::TipoPessoa); }
  void SetTipoPessoa(int v) { SetInt(Coluna::TipoPessoa, v); }
  int Sexo() const { return GetInt(Coluna::Sexo); }
  void SetSexo(int v) { SetInt(Coluna::Sexo, v); }
  // Holds the number with whatever punctuation it was given; the check for repeated numbers
  // compares digits only.
  std::string CPF_CNPJ() const { return GetStr(Coluna::CPF_CNPJ); }
  void SetCPF_CNPJ(std::string_view v) { SetStr(Coluna::CPF_CNPJ, v); }
  std::string RG_IE() const { return GetStr(Coluna::RG_IE); }
  void SetRG_IE(std::string_view v) { SetStr(Coluna::RG_IE, v); }
  core::DateTime DataNascimento() const { return GetDat(Coluna::DataNascimento); }
  void SetDataNascimento(core::DateTime v) { SetDat(Coluna::DataNascimento, v); }
  // A bool for callers, but a one-character text in the database; the search compares it with 'F'.
  bool Bloqueado() const { return GetBln(Coluna::Bloqueado); }
  void SetBloqueado(bool v) { SetBln(Coluna::Bloqueado, v); }
  std::string EMail() const { return GetStr(Coluna::EMail); }
  void SetEMail(std::string_view v) { SetStr(Coluna::EMail, v); }
  std::string Telefone() const { return GetStr(Coluna::Telefone); }
  void SetTelefone(std::string_view v) { SetStr(Coluna::Telefone, v); }
  // The stored text, up to 12 characters, which SQLCadastro compares when it filters by PIS.
  std::string NumeroPIS() const { return GetStr(Coluna::NumeroPIS); }
  void SetNumeroPIS(std::string_view v) { SetStr(Coluna::NumeroPIS, v); }
  std::string NumeroCTPS() const { return GetStr(Coluna::NumeroCTPS); }
  void SetNumeroCTPS(std::string_view v) { SetStr(Coluna::NumeroCTPS, v); }
  std::string SerieCTPS() const { return GetStr(Coluna::SerieCTPS); }
  void SetSerieCTPS(std::string_view v) { SetStr(Coluna::SerieCTPS, v); }
  core::DateTime DataAdmissao() const { return GetDat(Coluna::DataAdmissao); }
  void SetDataAdmissao(core::DateTime v) { SetDat(Coluna::DataAdmissao, v); }
  int ChaveCargo() const { return GetInt(Coluna::ChaveCargo); }
  void SetChaveCargo(int v) { SetFK(Coluna::ChaveCargo, v); }
  int CondPagamentoPagarPadrao() const { return GetInt(Coluna::CondPagamentoPagarPadrao); }
  void SetCondPagamentoPagarPadrao(int v) { SetFK(Coluna::CondPagamentoPagarPadrao, v); }
  int CondPagamentoReceberPadrao() const { return GetInt(Coluna::CondPagamentoReceberPadrao); }
  void SetCondPagamentoReceberPadrao(int v) { SetFK(Coluna::CondPagamentoReceberPadrao, v); }
  std::string Site() const { return GetStr(Coluna::Site); }
  void SetSite(std::string_view v) { SetStr(Coluna::Site, v); }
  std::string NomeFantasia() const { return GetStr(Coluna::NomeFantasia); }
  void SetNomeFantasia(std::string_view v) { SetStr(Coluna::NomeFantasia, v); }
  // A category number such as kCategoriaFornecedor, not the key of a row, so it is set with SetInt
  // and 0 is a real value (client). DepoisInsert reads it once, after the insert; setting it on an
  // existing row does not touch the category links.
  int TipoEntidadeCadastro() const { return GetInt(Coluna::TipoEntidadeCadastro); }
  void SetTipoEntidadeCadastro(int v) { SetInt(Coluna::TipoEntidadeCadastro, v); }
  // Key of a row in TENDERECOS_ENTIDADES, the one address that SQLPesquisa shows.
  int EnderecoPadrao() const { return GetInt(Coluna::EnderecoPadrao); }
  void SetEnderecoPadrao(int v) { SetFK(Coluna::EnderecoPadrao, v); }

  // Building a text can change the request's parameters, so these methods are more than plain
  // getters: call them before binding.
  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLDescricao();
  std::string SQLDespesasEntidade();
  // Expects CPF_CNPJ among the parameters and replaces it with its digits.
  std::string SQLChaveByCpfCnpj();
  std::string SQLChaveByPIS();
  std::string SQLEMulher();
  std::string SQLEAutonomo();
  std::string SQLListaEntidades();
  std::string SQLDadosLancamentoFinanceiro();
  std::string SQLListaTipoPessoa();
  std::string SQLListaEstadoCivil();
  std::string SQLListaFornecedores();
  std::string SQLListaEntidadesPorTipo();
  std::string SQLListaFuncionarios();

  // Links a new row to the category it was created in (client when none),
  // inside the insert's transaction: a refused link refuses the insert.
  static bool DepoisInsert(core::RequestContext& ctx, int chaveRegistro);

  // Publishes the named queries and installs the write hooks; without it neither DepoisInsert nor
  // the CPF/CNPJ check would be attached to the table.
  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
