/*
 * Maps a company row to typed accessors on top of the shared table base class and declares the
 * queries other code runs by name. The enumeration and the column table run in parallel, and the
 * accessors reach a value through its enumerator. The certificate password stands apart: it has a
 * column name but no enumerator and no accessor, and is handled through the registration instead.
 */
#pragma once
// The companies the system runs (TEMPRESAS). Almost every other table
// refers to one through NCHEMPRESA. The certificate password is a secret
// column: generic reads and the audit trail never carry it.

#include "core/enums/tipos_cadastro.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// Enough for the reference that Registrar takes, without pulling in the registry's header.
class RegistroTabelas;
}

namespace kvt::people {

// The address is stored in the company row itself, with keys for district, city, state and
// country, and not in TENDERECOS_ENTIDADES.
class TBD_Empresa : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Empresa";
  static constexpr const char* kTabela = "TEMPRESAS";
  // Left out of Coluna and kColunas on purpose of secrecy: Registrar declares it sealed, with at
  // most 40 typed characters, and a hook there removes it from an update when it arrives null or
  // empty, so the stored password stays.
  static constexpr const char* kSenhaCertificado = "TSENHA_CERTIFICADO";

  // Follows the order of kColunas entry by entry; inserting a name in one of them alone shifts
  // every later column.
  enum class Coluna {
    Chave,
    EnderecoGoogleMaps,
    Descricao,
    NomeFantasia,
    EmpresaPadrao,
    CNPJ,
    InscricaoEstadual,
    TipoEndereco,
    Logradouro,
    Numero,
    Complemento,
    Bairro,
    Cidade,
    Estado,
    Pais,
    Telefone,
    Logo,
    CEP,
    Site,
    InscricaoMunicipal,
    Regime,
    ModuloFinanceiro,
    ModuloFrota,
    ModuloFuncionarios,
    ModuloEventos,
    ModuloCompras,
    ModuloVendas,
    ModuloEstoque,
    ModuloFiscal,
  };
  // The lengths differ from those of the address table: the street holds 255 characters here and
  // 100 there, the house number 8 here and 10 there. Code that copies an address between the two
  // must allow for the shorter side.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::EnderecoGoogleMaps, "TENDERECO_GOOGLE_MAPS", core::DataType::Text, 100},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 255},
      {Coluna::NomeFantasia, "TNOMEFANTASIA", core::DataType::Text, 255},
      {Coluna::EmpresaPadrao, "LPADRAO", core::DataType::Text, 1},
      {Coluna::CNPJ, "TCNPJ", core::DataType::Text, 20},
      {Coluna::InscricaoEstadual, "TIE", core::DataType::Text, 20},
      {Coluna::TipoEndereco, "NTIPOENDERECO", core::DataType::Integer},
      {Coluna::Logradouro, "TLOGRADOURO", core::DataType::Text, 255},
      {Coluna::Numero, "TNUMERO", core::DataType::Text, 8},
      {Coluna::Complemento, "TCOMPLEMENTO", core::DataType::Text, 255},
      {Coluna::Bairro, "NCHBAIRRO", core::DataType::Integer},
      {Coluna::Cidade, "NCHCIDADE", core::DataType::Integer},
      {Coluna::Estado, "NCHESTADO", core::DataType::Integer},
      {Coluna::Pais, "NCHPAIS", core::DataType::Integer},
      {Coluna::Telefone, "TTELEFONE", core::DataType::Text, 20},
      {Coluna::Logo, "MLOGO", core::DataType::Blob},
      {Coluna::CEP, "TCEP", core::DataType::Text, 9},
      {Coluna::Site, "TSITE", core::DataType::Text, 255},
      {Coluna::InscricaoMunicipal, "TIM", core::DataType::Text, 20},
      {Coluna::Regime, "NREGIME", core::DataType::Integer},
      {Coluna::ModuloFinanceiro, "LMODULO_FINANCEIRO", core::DataType::SmallInt},
      {Coluna::ModuloFrota, "LMODULO_FROTA", core::DataType::SmallInt},
      {Coluna::ModuloFuncionarios, "LMODULO_FUNCIONARIOS", core::DataType::SmallInt},
      {Coluna::ModuloEventos, "LMODULO_EVENTOS", core::DataType::SmallInt},
      {Coluna::ModuloCompras, "LMODULO_COMPRAS", core::DataType::SmallInt},
      {Coluna::ModuloVendas, "LMODULO_VENDAS", core::DataType::SmallInt},
      {Coluna::ModuloEstoque, "LMODULO_ESTOQUE", core::DataType::SmallInt},
      {Coluna::ModuloFiscal, "LMODULO_FISCAL", core::DataType::SmallInt},
  };
  // Checks the parallel order at build time, up to the last enumerator; a column added after
  // ModuloFiscal must take its place here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ModuloFiscal));

  explicit TBD_Empresa(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string EnderecoGoogleMaps() const { return GetStr(Coluna::EnderecoGoogleMaps); }
  void SetEnderecoGoogleMaps(std::string_view v) { SetStr(Coluna::EnderecoGoogleMaps, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string NomeFantasia() const { return GetStr(Coluna::NomeFantasia); }
  void SetNomeFantasia(std::string_view v) { SetStr(Coluna::NomeFantasia, v); }
  // The flag lives in a one-character text column, and SQLEmpresaPadrao looks for the letter 'T'
  // in it. The module flags further down are SmallInt columns, yet go through the same GetBln and
  // SetBln.
  bool EmpresaPadrao() const { return GetBln(Coluna::EmpresaPadrao); }
  void SetEmpresaPadrao(bool v) { SetBln(Coluna::EmpresaPadrao, v); }
  // Twenty characters hold a CNPJ with its punctuation, which takes 18; nothing here adds or
  // strips it.
  std::string CNPJ() const { return GetStr(Coluna::CNPJ); }
  void SetCNPJ(std::string_view v) { SetStr(Coluna::CNPJ, v); }
  std::string InscricaoEstadual() const { return GetStr(Coluna::InscricaoEstadual); }
  void SetInscricaoEstadual(std::string_view v) { SetStr(Coluna::InscricaoEstadual, v); }
  // In spite of its name this is the kind of street, not the kind of address that
  // TBD_EnderecosEntidades keeps under the same name. SQLEnderecoEmpresa passes its column as the
  // first argument of PRC_ENDERECO.
  core::TTipoLogradouro TipoEndereco() const {
    return static_cast<core::TTipoLogradouro>(GetInt(Coluna::TipoEndereco));
  }
  void SetTipoEndereco(core::TTipoLogradouro v) { SetInt(Coluna::TipoEndereco, static_cast<std::int32_t>(v)); }
  std::string Logradouro() const { return GetStr(Coluna::Logradouro); }
  void SetLogradouro(std::string_view v) { SetStr(Coluna::Logradouro, v); }
  std::string Numero() const { return GetStr(Coluna::Numero); }
  void SetNumero(std::string_view v) { SetStr(Coluna::Numero, v); }
  std::string Complemento() const { return GetStr(Coluna::Complemento); }
  void SetComplemento(std::string_view v) { SetStr(Coluna::Complemento, v); }
  // Place keys are set through SetFK, one by one; choosing a district does not fill in the city,
  // state or country.
  int Bairro() const { return GetInt(Coluna::Bairro); }
  void SetBairro(int v) { SetFK(Coluna::Bairro, v); }
  int Cidade() const { return GetInt(Coluna::Cidade); }
  void SetCidade(int v) { SetFK(Coluna::Cidade, v); }
  int Estado() const { return GetInt(Coluna::Estado); }
  void SetEstado(int v) { SetFK(Coluna::Estado, v); }
  int Pais() const { return GetInt(Coluna::Pais); }
  void SetPais(int v) { SetFK(Coluna::Pais, v); }
  std::string Telefone() const { return GetStr(Coluna::Telefone); }
  void SetTelefone(std::string_view v) { SetStr(Coluna::Telefone, v); }
  core::Bytes Logo() const { return GetArq(Coluna::Logo); }
  // Takes the image by value and moves it on, so a caller that no longer needs its buffer can move
  // it in and avoid a copy.
  void SetLogo(core::Bytes v) { SetArq(Coluna::Logo, std::move(v)); }
  std::string CEP() const { return GetStr(Coluna::CEP); }
  void SetCEP(std::string_view v) { SetStr(Coluna::CEP, v); }
  std::string Site() const { return GetStr(Coluna::Site); }
  void SetSite(std::string_view v) { SetStr(Coluna::Site, v); }
  std::string InscricaoMunicipal() const { return GetStr(Coluna::InscricaoMunicipal); }
  void SetInscricaoMunicipal(std::string_view v) { SetStr(Coluna::InscricaoMunicipal, v); }
  // A plain number, because the enumeration of tax regimes belongs to the NF-e model; SQLListaCRT
  // lists the values to choose from.
  int Regime() const { return GetInt(Coluna::Regime); }
  void SetRegime(int v) { SetInt(Coluna::Regime, v); }
  // Each module has a flag of its own and the setters do not touch one another; this class stores
  // them without acting on them.
  bool ModuloFinanceiro() const { return GetBln(Coluna::ModuloFinanceiro); }
  void SetModuloFinanceiro(bool v) { SetBln(Coluna::ModuloFinanceiro, v); }
  bool ModuloFrota() const { return GetBln(Coluna::ModuloFrota); }
  void SetModuloFrota(bool v) { SetBln(Coluna::ModuloFrota, v); }
  bool ModuloFuncionarios() const { return GetBln(Coluna::ModuloFuncionarios); }
  void SetModuloFuncionarios(bool v) { SetBln(Coluna::ModuloFuncionarios, v); }
  bool ModuloEventos() const { return GetBln(Coluna::ModuloEventos); }
  void SetModuloEventos(bool v) { SetBln(Coluna::ModuloEventos, v); }
  bool ModuloCompras() const { return GetBln(Coluna::ModuloCompras); }
  void SetModuloCompras(bool v) { SetBln(Coluna::ModuloCompras, v); }
  bool ModuloVendas() const { return GetBln(Coluna::ModuloVendas); }
  void SetModuloVendas(bool v) { SetBln(Coluna::ModuloVendas, v); }
  bool ModuloEstoque() const { return GetBln(Coluna::ModuloEstoque); }
  void SetModuloEstoque(bool v) { SetBln(Coluna::ModuloEstoque, v); }
  bool ModuloFiscal() const { return GetBln(Coluna::ModuloFiscal); }
  void SetModuloFiscal(bool v) { SetBln(Coluna::ModuloFiscal, v); }

  // Has no condition of its own, so the search filter opens the WHERE clause, unlike the address
  // search, where it is joined with AND.
  std::string SQLPesquisa() override;
  // MAX makes the query return a single row: if companies 2 and 5 are both marked as default the
  // answer is 5, and if none is marked it is null.
  std::string SQLEmpresaPadrao();
  // Needs :EMPRESA. The left join on an always true condition keeps the company's row even when
  // the procedure yields nothing, and the address is then null.
  std::string SQLEnderecoEmpresa();
  // Also needs :EMPRESA, and returns the CNPJ as stored.
  std::string SQLCNPJEmpresa();
  std::string SQLListaCRT();

  // Makes the four queries above that are not overrides available by name, and sets up the
  // password rules. A query added to this class can be asked for by name only after it is listed
  // there.
  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
