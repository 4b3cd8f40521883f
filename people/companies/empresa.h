#pragma once
// The companies the system runs (TEMPRESAS). Almost every other table
// refers to one through NCHEMPRESA. The certificate password is a secret
// column: generic reads and the audit trail never carry it.

#include "core/enums/tipos_cadastro.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Empresa : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Empresa";
  static constexpr const char* kTabela = "TEMPRESAS";
  static constexpr const char* kSenhaCertificado = "TSENHA_CERTIFICADO";

  explicit TBD_Empresa(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=TENDERECO_GOOGLE_MAPS, 2=TDESCRICAO, 3=TNOMEFANTASIA, 4=LPADRAO, 5=TCNPJ, 6=TIE, "
           "7=NTIPOENDERECO, 8=TLOGRADOURO, 9=TNUMERO, 10=TCOMPLEMENTO, 11=NCHBAIRRO, 12=NCHCIDADE, 13=NCHESTADO, "
           "14=NCHPAIS, 15=TTELEFONE, 16=MLOGO, 17=TCEP, 18=TSITE, 19=TIM, 20=NREGIME, 21=LMODULO_FINANCEIRO, "
           "22=LMODULO_FROTA, 23=LMODULO_FUNCIONARIOS, 24=LMODULO_EVENTOS, 25=LMODULO_COMPRAS, 26=LMODULO_VENDAS, "
           "27=LMODULO_ESTOQUE, 28=LMODULO_FISCAL";
  }

  int Chave() const { return GetInt(0); }
  void set_Chave(int v) { SetKey(0, v); }
  std::string EnderecoGoogleMaps() const { return GetStr(1); }
  void set_EnderecoGoogleMaps(std::string_view v) { SetStr(1, v); }
  std::string Descricao() const { return GetStr(2); }
  void set_Descricao(std::string_view v) { SetStr(2, v); }
  std::string NomeFantasia() const { return GetStr(3); }
  void set_NomeFantasia(std::string_view v) { SetStr(3, v); }
  bool EmpresaPadrao() const { return GetBln(4); }
  void set_EmpresaPadrao(bool v) { SetBln(4, v); }
  std::string CNPJ() const { return GetStr(5); }
  void set_CNPJ(std::string_view v) { SetStr(5, v); }
  std::string InscricaoEstadual() const { return GetStr(6); }
  void set_InscricaoEstadual(std::string_view v) { SetStr(6, v); }
  core::TTipoLogradouro TipoEndereco() const { return static_cast<core::TTipoLogradouro>(GetInt(7)); }
  void set_TipoEndereco(core::TTipoLogradouro v) { SetInt(7, static_cast<std::int32_t>(v)); }
  std::string Logradouro() const { return GetStr(8); }
  void set_Logradouro(std::string_view v) { SetStr(8, v); }
  std::string Numero() const { return GetStr(9); }
  void set_Numero(std::string_view v) { SetStr(9, v); }
  std::string Complemento() const { return GetStr(10); }
  void set_Complemento(std::string_view v) { SetStr(10, v); }
  int Bairro() const { return GetInt(11); }
  void set_Bairro(int v) { SetFK(11, v); }
  int Cidade() const { return GetInt(12); }
  void set_Cidade(int v) { SetFK(12, v); }
  int Estado() const { return GetInt(13); }
  void set_Estado(int v) { SetFK(13, v); }
  int Pais() const { return GetInt(14); }
  void set_Pais(int v) { SetFK(14, v); }
  std::string Telefone() const { return GetStr(15); }
  void set_Telefone(std::string_view v) { SetStr(15, v); }
  core::Bytes Logo() const { return GetArq(16); }
  void set_Logo(core::Bytes v) { SetArq(16, std::move(v)); }
  std::string CEP() const { return GetStr(17); }
  void set_CEP(std::string_view v) { SetStr(17, v); }
  std::string Site() const { return GetStr(18); }
  void set_Site(std::string_view v) { SetStr(18, v); }
  std::string InscricaoMunicipal() const { return GetStr(19); }
  void set_InscricaoMunicipal(std::string_view v) { SetStr(19, v); }
  int Regime() const { return GetInt(20); }
  void set_Regime(int v) { SetInt(20, v); }
  bool ModuloFinanceiro() const { return GetBln(21); }
  void set_ModuloFinanceiro(bool v) { SetBln(21, v); }
  bool ModuloFrota() const { return GetBln(22); }
  void set_ModuloFrota(bool v) { SetBln(22, v); }
  bool ModuloFuncionarios() const { return GetBln(23); }
  void set_ModuloFuncionarios(bool v) { SetBln(23, v); }
  bool ModuloEventos() const { return GetBln(24); }
  void set_ModuloEventos(bool v) { SetBln(24, v); }
  bool ModuloCompras() const { return GetBln(25); }
  void set_ModuloCompras(bool v) { SetBln(25, v); }
  bool ModuloVendas() const { return GetBln(26); }
  void set_ModuloVendas(bool v) { SetBln(26, v); }
  bool ModuloEstoque() const { return GetBln(27); }
  void set_ModuloEstoque(bool v) { SetBln(27, v); }
  bool ModuloFiscal() const { return GetBln(28); }
  void set_ModuloFiscal(bool v) { SetBln(28, v); }

  std::string SQLPesquisa() override;
  std::string SQLEmpresaPadrao();
  std::string SQLEnderecoEmpresa();
  std::string SQLCNPJEmpresa();
  std::string SQLListaCRT();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
