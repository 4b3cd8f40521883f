/*
 * Maps one address row to typed accessors on top of the shared table base class. The Coluna
 * enumeration and the kColunas table describe the same columns in the same order, and the
 * accessors reach a value by its enumerator. Abrir loads a row or prepares a new one, the setters
 * fill it, and the overridden queries replace the generic ones of the base class.
 */
#pragma once
// The addresses of a register row (TENDERECOS_ENTIDADES), each of a kind
// (residential, commercial, billing ...); one of them is the row's default.

#include "core/enums/tipos_cadastro.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// Named here without its header, as Registrar takes it only by reference.
class RegistroTabelas;
}

namespace kvt::people {

// Reading through the owner is part of the contract: SQLCadastro expects :ENTIDADE, which Abrir
// supplies, so a row is opened with Abrir and both keys.
class TBD_EnderecosEntidades : public core::TBaseTabelasBD {
 public:
  // The registered class name and the table name, both handed to the base class by the
  // constructor.
  static constexpr const char* kNome = "TBD_EnderecosEntidades";
  static constexpr const char* kTabela = "TENDERECOS_ENTIDADES";

  // The position of each enumerator must match its entry in kColunas; a new column goes into both
  // at the same place.
  enum class Coluna {
    Chave,
    Entidade,
    TipoEndereco,
    TipoLogradouro,
    Logradouro,
    Numero,
    Complemento,
    CEP,
    Pais,
    Estado,
    Cidade,
    Bairro,
    EnderecoGoogleMaps,
    Contato,
    ValorDestinoViagem,
  };
  // Gives each enumerator its database name, type and, for text, its maximum length. TCEP has room
  // for 9 characters, which fits a code with its hyphen such as "01310-100".
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Entidade, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::TipoEndereco, "NTIPO_ENDERECO", core::DataType::Integer},
      {Coluna::TipoLogradouro, "NTIPO_LOGRADOURO", core::DataType::Integer},
      {Coluna::Logradouro, "TLOGRADOURO", core::DataType::Text, 100},
      {Coluna::Numero, "TNUMERO", core::DataType::Text, 10},
      {Coluna::Complemento, "TCOMPLEMENTO", core::DataType::Text, 80},
      {Coluna::CEP, "TCEP", core::DataType::Text, 9},
      {Coluna::Pais, "NCHPAIS", core::DataType::Integer},
      {Coluna::Estado, "NCHESTADO", core::DataType::Integer},
      {Coluna::Cidade, "NCHCIDADE", core::DataType::Integer},
      {Coluna::Bairro, "NCHBAIRRO", core::DataType::Integer},
      {Coluna::EnderecoGoogleMaps, "TENDERECO_MAPA", core::DataType::Text, 255},
      {Coluna::Contato, "NCHCONTATO", core::DataType::Integer},
      {Coluna::ValorDestinoViagem, "NVALOR_DESTINO_VIAGEM", core::DataType::Real},
  };
  // Stops the build when the table and the enumeration disagree. It names the last enumerator, so
  // a column added at the end must be named here too.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ValorDestinoViagem));

  explicit TBD_EnderecosEntidades(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  // The address of that key read through its person (addresses are read
  // only through their person); key 0 prepares a new address.
  void Abrir(int chaveEndereco, int chaveEntidade);

  int Chave() const { return GetInt(Coluna::Chave); }
  // The row's own key goes through SetKey and keys of other tables through SetFK, not through
  // SetInt as the kinds do.
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int Entidade() const { return GetInt(Coluna::Entidade); }
  void SetEntidade(int v) { SetFK(Coluna::Entidade, v); }
  // The stored number is cast as it is, with no range check here, so a value outside the
  // enumeration passes through to the caller.
  core::TTipoEndereco TipoEndereco() const { return static_cast<core::TTipoEndereco>(GetInt(Coluna::TipoEndereco)); }
  void SetTipoEndereco(core::TTipoEndereco v) { SetInt(Coluna::TipoEndereco, static_cast<int>(v)); }
  core::TTipoLogradouro TipoLogradouro() const {
    return static_cast<core::TTipoLogradouro>(GetInt(Coluna::TipoLogradouro));
  }
  void SetTipoLogradouro(core::TTipoLogradouro v) { SetInt(Coluna::TipoLogradouro, static_cast<int>(v)); }
  std::string Logradouro() const { return GetStr(Coluna::Logradouro); }
  void SetLogradouro(std::string_view v) { SetStr(Coluna::Logradouro, v); }
  std::string Numero() const { return GetStr(Coluna::Numero); }
  void SetNumero(std::string_view v) { SetStr(Coluna::Numero, v); }
  std::string Complemento() const { return GetStr(Coluna::Complemento); }
  void SetComplemento(std::string_view v) { SetStr(Coluna::Complemento, v); }
  std::string CEP() const { return GetStr(Coluna::CEP); }
  void SetCEP(std::string_view v) { SetStr(Coluna::CEP, v); }
  // Country, state, city and district are stored as separate keys and set one by one; nothing here
  // checks that the city belongs to the state.
  int Pais() const { return GetInt(Coluna::Pais); }
  void SetPais(int v) { SetFK(Coluna::Pais, v); }
  int Estado() const { return GetInt(Coluna::Estado); }
  void SetEstado(int v) { SetFK(Coluna::Estado, v); }
  int Cidade() const { return GetInt(Coluna::Cidade); }
  void SetCidade(int v) { SetFK(Coluna::Cidade, v); }
  int Bairro() const { return GetInt(Coluna::Bairro); }
  void SetBairro(int v) { SetFK(Coluna::Bairro, v); }
  std::string EnderecoGoogleMaps() const { return GetStr(Coluna::EnderecoGoogleMaps); }
  void SetEnderecoGoogleMaps(std::string_view v) { SetStr(Coluna::EnderecoGoogleMaps, v); }
  int Contato() const { return GetInt(Coluna::Contato); }
  void SetContato(int v) { SetFK(Coluna::Contato, v); }
  double ValorDestinoViagem() const { return GetExt(Coluna::ValorDestinoViagem); }
  void SetValorDestinoViagem(double v) { SetExt(Coluna::ValorDestinoViagem, v); }

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  // These two are not overrides: they are reached by the names given in Registrar, with the
  // person's key in :ENTIDADE.
  std::string SQLEnderecoResidencialEntidade();
  std::string SQLEnderecoComercialEntidade();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
