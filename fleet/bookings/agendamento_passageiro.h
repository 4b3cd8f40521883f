/*
 * Maps one row of TAGENDAMENTO_PASSAGEIRO to typed C++ accessors and declares the SQL texts that
 * go with it. The enum names each column, the table of descriptions gives it a database name and
 * type, and the constructor hands both the table and its description to the base class. From then
 * on a getter or setter is a thin call into the base, which takes the enumerator to find the
 * column. The accessors add no checks across columns, so rules that tie several fields together
 * belong to the calling code.
 */
#pragma once
// Passenger bookings: a trip ordered in advance for a passenger, with its
// status, the fixed-price legs it uses and the quote e-mailed to the
// passenger.

#include <string>
#include <string_view>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
// A forward declaration is enough here because the registry is only taken by reference in a
// function declaration.
class RegistroTabelas;
}

namespace kvt::fleet {

// Holds no data members of its own: values are read and written through the base class, keyed by
// Coluna. To add a column, extend the enum, kColunas, the assertion that checks them and the
// accessor pair together.
class TBD_AgendamentoPassagerio : public core::TBaseTabelasBD {
 public:
  // Passed to the base next to the table name. The spelling matches the class name, so a change
  // here has to be matched wherever the string is used.
  static constexpr const char* kNome = "TBD_AgendamentoPassagerio";
  static constexpr const char* kTabela = "TAGENDAMENTO_PASSAGEIRO";

  // The position of each enumerator matters, not just its name: kColunas lists the same columns in
  // the same order. Status, for instance, has the value 3 and is the fourth entry there. Inserting
  // a name in the middle shifts the value of every one after it.
  enum class Coluna {
    Chave,
    CodigoPassageiro,
    Descricao,
    Status,
    ChaveLancamento,
    MotivoCancelamento,
    Empresa,
    Email,
    Telefone,
    DataHora,
    CEPBuscar,
    TipoEnderecoBuscar,
    LogradouroBuscar,
    NumeroBuscar,
    ComplementoBuscar,
    BairroBuscar,
    CidadeBuscar,
    EstadoBuscar,
    PaisBuscar,
    CEPDestino,
    TipoEnderecoDestino,
    LogradouroDestino,
    NumeroDestino,
    ComplementoDestino,
    BairroDestino,
    CidadeDestino,
    EstadoDestino,
    PaisDestino,
    Motorista,
    Veiculo,
    Valor,
    Pago,
    Observacoes,
    EnderecoCadastro,
    EnderecoEmpresa,
    EnderecoCadastroDestino,
    EnderecoEmpresaDestino,
    FuncionarioCaptacao,
    Taximetro,
    ValorFixo,
    Receptivo,
    AgendamentoOrigem,
    EmailOrcamentoEnviado,
    CorpoEmailOrcamento,
    DataEnvioOrcamentoEmail,
    UsuarioEnvioEmailOrcamento,
    ValorComissaoRepasse,
    ViagemTerceiro,
  };
  // Each entry pairs an enumerator with its database name and data type, and Text entries add a
  // maximum width. The type has to suit the accessor used below, for example DateTime with GetDHr
  // and Memo with SetMemo. A width of 9 for the CEP columns leaves room for eight digits and a
  // hyphen.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::CodigoPassageiro, "NCHENTIDADE", core::DataType::Integer},
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 250},
      {Coluna::Status, "NSTATUS", core::DataType::Integer},
      {Coluna::ChaveLancamento, "NCHLANCAMENTO_FROTA", core::DataType::Integer},
      {Coluna::MotivoCancelamento, "TMOTIVO_CANCELAMENTO", core::DataType::Text, 100},
      {Coluna::Empresa, "NCHEMPRESA", core::DataType::Integer},
      {Coluna::Email, "TEMAIL", core::DataType::Text, 80},
      {Coluna::Telefone, "TTELEFONE", core::DataType::Text, 20},
      {Coluna::DataHora, "DDATA_HORA", core::DataType::DateTime},
      {Coluna::CEPBuscar, "TCEP_BUSCAR", core::DataType::Text, 9},
      {Coluna::TipoEnderecoBuscar, "NTIPOENDERECO_BUSCAR", core::DataType::Integer},
      {Coluna::LogradouroBuscar, "TLOGRADOURO_BUSCAR", core::DataType::Text, 80},
      {Coluna::NumeroBuscar, "TNUMERO_BUSCAR", core::DataType::Text, 8},
      {Coluna::ComplementoBuscar, "TCOMPLEMENTO_BUSCAR", core::DataType::Text, 255},
      {Coluna::BairroBuscar, "NCHBAIRRO_BUSCAR", core::DataType::Integer},
      {Coluna::CidadeBuscar, "NCHCIDADE_BUSCAR", core::DataType::Integer},
      {Coluna::EstadoBuscar, "NCHESTADO_BUSCAR", core::DataType::Integer},
      {Coluna::PaisBuscar, "NCHPAIS_BUSCAR", core::DataType::Integer},
      {Coluna::CEPDestino, "TCEP_DESTINO", core::DataType::Text, 9},
      {Coluna::TipoEnderecoDestino, "NTIPOENDERECO_DESTINO", core::DataType::Integer},
      {Coluna::LogradouroDestino, "TLOGRADOURO_DESTINO", core::DataType::Text, 80},
      {Coluna::NumeroDestino, "TNUMERO_DESTINO", core::DataType::Text, 8},
      {Coluna::ComplementoDestino, "TCOMPLEMENTO_DESTINO", core::DataType::Text, 255},
      {Coluna::BairroDestino, "NCHBAIRRO_DESTINO", core::DataType::Integer},
      {Coluna::CidadeDestino, "NCHCIDADE_DESTINO", core::DataType::Integer},
      {Coluna::EstadoDestino, "NCHESTADO_DESTINO", core::DataType::Integer},
      {Coluna::PaisDestino, "NCHPAIS_DESTINO", core::DataType::Integer},
      {Coluna::Motorista, "NCHMOTORISTA", core::DataType::Integer},
      {Coluna::Veiculo, "NCHVEICULO", core::DataType::Integer},
      {Coluna::Valor, "NVALOR", core::DataType::Real},
      {Coluna::Pago, "LPAGO", core::DataType::SmallInt},
      {Coluna::Observacoes, "MOBSERVACOES", core::DataType::Memo},
      {Coluna::EnderecoCadastro, "LENDERECO_CADASTRO", core::DataType::Integer},
      {Coluna::EnderecoEmpresa, "LENDERECO_EMPRESA", core::DataType::SmallInt},
      {Coluna::EnderecoCadastroDestino, "LENDERECO_CADASTRO_DESTINO", core::DataType::SmallInt},
      {Coluna::EnderecoEmpresaDestino, "LENDERECO_EMPRESA_DESTINO", core::DataType::SmallInt},
      {Coluna::FuncionarioCaptacao, "NCHFUNCIONARIO_CAPTACAO", core::DataType::Integer},
      {Coluna::Taximetro, "LTAXIMETRO", core::DataType::SmallInt},
      {Coluna::ValorFixo, "LVALOR_FIXO", core::DataType::SmallInt},
      {Coluna::Receptivo, "LRECEPTIVO", core::DataType::SmallInt},
      {Coluna::AgendamentoOrigem, "NCHAGENDAMENTO_ORIGEM", core::DataType::Integer},
      {Coluna::EmailOrcamentoEnviado, "LEMAIL_ORCAMENTO_ENVIADO", core::DataType::SmallInt},
      {Coluna::CorpoEmailOrcamento, "MCORPO_EMAIL_ORCAMENTO", core::DataType::Memo},
      {Coluna::DataEnvioOrcamentoEmail, "DDT_HORA_ENVIO_EMAIL_ORCAMENTO", core::DataType::DateTime},
      {Coluna::UsuarioEnvioEmailOrcamento, "NCHUSUARIO_ENVIO_EMAIL_ORC", core::DataType::Integer},
      {Coluna::ValorComissaoRepasse, "NVALOR_COMISSAO_REPASSE", core::DataType::Real},
      {Coluna::ViagemTerceiro, "LVIAGEM_TERCEIRO", core::DataType::SmallInt},
  };
  // Stops the build when the descriptions and the enum fall out of step, which would otherwise
  // make an accessor work on the wrong column. The second argument is the last enumerator, so a
  // column appended after ViagemTerceiro has to replace it here.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::ViagemTerceiro));

  // Explicit, so a request context is never turned into a booking by an implicit conversion.
  explicit TBD_AgendamentoPassagerio(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  // The primary key has its own setter, SetKey, and its own description helper, ColunaChave; it
  // does not go through SetInt or SetFK.
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  int CodigoPassageiro() const { return GetInt(Coluna::CodigoPassageiro); }
  // Columns whose database name starts with NCH are written with SetFK, while plain numbers such
  // as Status use SetInt. Reading makes no such difference: both come back through GetInt. Keep to
  // this split when adding a reference to another table.
  void SetCodigoPassageiro(int v) { SetFK(Coluna::CodigoPassageiro, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int Status() const { return GetInt(Coluna::Status); }
  // Takes any integer. Neither the range nor the change from one status to another is checked
  // here, and setting a status does not touch MotivoCancelamento.
  void SetStatus(int v) { SetInt(Coluna::Status, v); }
  int ChaveLancamento() const { return GetInt(Coluna::ChaveLancamento); }
  void SetChaveLancamento(int v) { SetFK(Coluna::ChaveLancamento, v); }
  std::string MotivoCancelamento() const { return GetStr(Coluna::MotivoCancelamento); }
  void SetMotivoCancelamento(std::string_view v) { SetStr(Coluna::MotivoCancelamento, v); }
  int Empresa() const { return GetInt(Coluna::Empresa); }
  void SetEmpresa(int v) { SetFK(Coluna::Empresa, v); }
  std::string Email() const { return GetStr(Coluna::Email); }
  void SetEmail(std::string_view v) { SetStr(Coluna::Email, v); }
  std::string Telefone() const { return GetStr(Coluna::Telefone); }
  void SetTelefone(std::string_view v) { SetStr(Coluna::Telefone, v); }
  core::DateTime DataHora() const { return GetDHr(Coluna::DataHora); }
  void SetDataHora(core::DateTime v) { SetDHr(Coluna::DataHora, v); }
  std::string CEPBuscar() const { return GetStr(Coluna::CEPBuscar); }
  // The pickup address takes nine columns, from CEP to country, and the destination repeats the
  // same nine with the suffix Destino. A change to the form of one side normally needs the same
  // change on the other.
  void SetCEPBuscar(std::string_view v) { SetStr(Coluna::CEPBuscar, v); }
  int TipoEnderecoBuscar() const { return GetInt(Coluna::TipoEnderecoBuscar); }
  void SetTipoEnderecoBuscar(int v) { SetInt(Coluna::TipoEnderecoBuscar, v); }
  std::string LogradouroBuscar() const { return GetStr(Coluna::LogradouroBuscar); }
  void SetLogradouroBuscar(std::string_view v) { SetStr(Coluna::LogradouroBuscar, v); }
  std::string NumeroBuscar() const { return GetStr(Coluna::NumeroBuscar); }
  // The house number is text of up to 8 characters, so values such as 12A can be stored; do not
  // assume that it converts to an integer.
  void SetNumeroBuscar(std::string_view v) { SetStr(Coluna::NumeroBuscar, v); }
  std::string ComplementoBuscar() const { return GetStr(Coluna::ComplementoBuscar); }
  void SetComplementoBuscar(std::string_view v) { SetStr(Coluna::ComplementoBuscar, v); }
  int BairroBuscar() const { return GetInt(Coluna::BairroBuscar); }
  // District, city, state and country are stored as keys, unlike the street, which is free text.
  // Setting one does not adjust the others, so the caller has to supply a set that agrees.
  void SetBairroBuscar(int v) { SetFK(Coluna::BairroBuscar, v); }
  int CidadeBuscar() const { return GetInt(Coluna::CidadeBuscar); }
  void SetCidadeBuscar(int v) { SetFK(Coluna::CidadeBuscar, v); }
  int EstadoBuscar() const { return GetInt(Coluna::EstadoBuscar); }
  void SetEstadoBuscar(int v) { SetFK(Coluna::EstadoBuscar, v); }
  int PaisBuscar() const { return GetInt(Coluna::PaisBuscar); }
  void SetPaisBuscar(int v) { SetFK(Coluna::PaisBuscar, v); }
  std::string CEPDestino() const { return GetStr(Coluna::CEPDestino); }
  void SetCEPDestino(std::string_view v) { SetStr(Coluna::CEPDestino, v); }
  int TipoEnderecoDestino() const { return GetInt(Coluna::TipoEnderecoDestino); }
  void SetTipoEnderecoDestino(int v) { SetInt(Coluna::TipoEnderecoDestino, v); }
  std::string LogradouroDestino() const { return GetStr(Coluna::LogradouroDestino); }
  void SetLogradouroDestino(std::string_view v) { SetStr(Coluna::LogradouroDestino, v); }
  std::string NumeroDestino() const { return GetStr(Coluna::NumeroDestino); }
  void SetNumeroDestino(std::string_view v) { SetStr(Coluna::NumeroDestino, v); }
  std::string ComplementoDestino() const { return GetStr(Coluna::ComplementoDestino); }
  void SetComplementoDestino(std::string_view v) { SetStr(Coluna::ComplementoDestino, v); }
  int BairroDestino() const { return GetInt(Coluna::BairroDestino); }
  void SetBairroDestino(int v) { SetFK(Coluna::BairroDestino, v); }
  int CidadeDestino() const { return GetInt(Coluna::CidadeDestino); }
  void SetCidadeDestino(int v) { SetFK(Coluna::CidadeDestino, v); }
  int EstadoDestino() const { return GetInt(Coluna::EstadoDestino); }
  void SetEstadoDestino(int v) { SetFK(Coluna::EstadoDestino, v); }
  int PaisDestino() const { return GetInt(Coluna::PaisDestino); }
  void SetPaisDestino(int v) { SetFK(Coluna::PaisDestino, v); }
  int Motorista() const { return GetInt(Coluna::Motorista); }
  void SetMotorista(int v) { SetFK(Coluna::Motorista, v); }
  int Veiculo() const { return GetInt(Coluna::Veiculo); }
  void SetVeiculo(int v) { SetFK(Coluna::Veiculo, v); }
  double Valor() const { return GetExt(Coluna::Valor); }
  // The amount travels as a double, so compare amounts with a tolerance or after rounding rather
  // than with plain equality.
  void SetValor(double v) { SetExt(Coluna::Valor, v); }
  bool Pago() const { return GetBln(Coluna::Pago); }
  void SetPago(bool v) { SetBln(Coluna::Pago, v); }
  std::string Observacoes() const { return GetStr(Coluna::Observacoes); }
  // Memo columns are written with SetMemo but read with GetStr, like ordinary text.
  // CorpoEmailOrcamento follows the same pattern.
  void SetObservacoes(std::string_view v) { SetMemo(Coluna::Observacoes, v); }
  bool EnderecoCadastro() const { return GetBln(Coluna::EnderecoCadastro); }
  // Changes this flag alone. No address column is filled or cleared as a result, and the flags for
  // the destination are set separately.
  void SetEnderecoCadastro(bool v) { SetBln(Coluna::EnderecoCadastro, v); }
  bool EnderecoEmpresa() const { return GetBln(Coluna::EnderecoEmpresa); }
  void SetEnderecoEmpresa(bool v) { SetBln(Coluna::EnderecoEmpresa, v); }
  bool EnderecoCadastroDestino() const { return GetBln(Coluna::EnderecoCadastroDestino); }
  void SetEnderecoCadastroDestino(bool v) { SetBln(Coluna::EnderecoCadastroDestino, v); }
  bool EnderecoEmpresaDestino() const { return GetBln(Coluna::EnderecoEmpresaDestino); }
  void SetEnderecoEmpresaDestino(bool v) { SetBln(Coluna::EnderecoEmpresaDestino, v); }
  int FuncionarioCaptacao() const { return GetInt(Coluna::FuncionarioCaptacao); }
  void SetFuncionarioCaptacao(int v) { SetFK(Coluna::FuncionarioCaptacao, v); }
  bool Taximetro() const { return GetBln(Coluna::Taximetro); }
  // Taximetro and ValorFixo are two independent flags: turning one on does not turn the other off,
  // so code that treats them as alternatives must write both.
  void SetTaximetro(bool v) { SetBln(Coluna::Taximetro, v); }
  bool ValorFixo() const { return GetBln(Coluna::ValorFixo); }
  void SetValorFixo(bool v) { SetBln(Coluna::ValorFixo, v); }
  bool Receptivo() const { return GetBln(Coluna::Receptivo); }
  void SetReceptivo(bool v) { SetBln(Coluna::Receptivo, v); }
  int AgendamentoOrigem() const { return GetInt(Coluna::AgendamentoOrigem); }
  void SetAgendamentoOrigem(int v) { SetFK(Coluna::AgendamentoOrigem, v); }
  bool EmailOrcamentoEnviado() const { return GetBln(Coluna::EmailOrcamentoEnviado); }
  // The record of the e-mailed quote is spread over four columns: this flag, the body, the time of
  // sending and the user who sent it. Each setter writes just one of them, so a caller that marks
  // a quote as sent must also fill in the other three to keep the record complete.
  void SetEmailOrcamentoEnviado(bool v) { SetBln(Coluna::EmailOrcamentoEnviado, v); }
  std::string CorpoEmailOrcamento() const { return GetStr(Coluna::CorpoEmailOrcamento); }
  void SetCorpoEmailOrcamento(std::string_view v) { SetMemo(Coluna::CorpoEmailOrcamento, v); }
  core::DateTime DataEnvioOrcamentoEmail() const { return GetDHr(Coluna::DataEnvioOrcamentoEmail); }
  void SetDataEnvioOrcamentoEmail(core::DateTime v) { SetDHr(Coluna::DataEnvioOrcamentoEmail, v); }
  int UsuarioEnvioEmailOrcamento() const { return GetInt(Coluna::UsuarioEnvioEmailOrcamento); }
  void SetUsuarioEnvioEmailOrcamento(int v) { SetFK(Coluna::UsuarioEnvioEmailOrcamento, v); }
  double ValorComissaoRepasse() const { return GetExt(Coluna::ValorComissaoRepasse); }
  void SetValorComissaoRepasse(double v) { SetExt(Coluna::ValorComissaoRepasse, v); }
  bool ViagemTerceiro() const { return GetBln(Coluna::ViagemTerceiro); }
  void SetViagemTerceiro(bool v) { SetBln(Coluna::ViagemTerceiro, v); }

  // The only override in this class. The four methods after it are additions of this class and are
  // not declared virtual here.
  std::string SQLPesquisa() override;
  std::string SQLRelatorioAgendamentoPeriodo();
  std::string SQLRelatorioFinanceiroAgendamento();
  std::string SQLDestinosValorFixo();
  std::string SQLImpressaoAgendamento();
};

void RegistrarAgendamentos(core::RegistroTabelas& registro);

}  // namespace kvt::fleet
