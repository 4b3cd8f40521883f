/*
 * Gives typed access to company settings kept in database tables. Each class with mapped columns
 * pairs an enum with a constexpr list of column names and types and hands that list to
 * TBaseConfiguracao; its accessors then name a column by enumerator and leave reading and writing
 * to the base. Flags are SmallInt columns used as bool, and most references to other records are
 * written through SetFK. Three classes also answer SQLCadastro by company.
 * RegistrarConfiguracoesEmpresa makes the classes and their queries known to the registry.
 */
#pragma once
// The company configuration tables, one row per company in each: finance,
// registers, employees, stock, sales, purchases and travel. Fleet and
// printers have headers of their own. Columns that no class maps are read by
// name through "<class>.SQLCadastro" with EMPRESA = the company key.

#include <string>
#include <string_view>

#include "core/system_tables/configuracoes_base.h"

namespace kvt::core {

// A forward declaration is enough, since the registry is only taken by reference here.
class RegistroTabelas;

// Finance settings of a company (TCONFIGFINANCEIRO). Also read by name:
// NCHMOEDA_PADRAO, LCP/LCR_CONSIDERAR_CONTA_BANC_CONTA and the bank operations
// of transfers (NCHOP_BANCARIA_TRANSF_CREDITO, _DEBITO, _TAXA).
class TBD_ConfiguracoesFinanceiro : public TBaseConfiguracao {
 public:
  // The class name under which requests reach the queries, as in
  // "TBD_ConfiguracoesFinanceiro.SQLCadastro". Renaming it breaks callers that use the text.
  static constexpr const char* kNome = "TBD_ConfiguracoesFinanceiro";
  // Goes to the base and, at registration, also selects the hooks attached to the class, so both
  // work on the same table.
  static constexpr const char* kTabela = "TCONFIGFINANCEIRO";
  // The enumerators stand in the same order as the entries of kColunas. Chave and Empresa come
  // first in each class that maps columns, which registration checks while compiling. A new
  // setting goes at the end of both lists, and the assertion below them must then name it as the
  // last one.
  enum class Coluna {
    Chave,
    Empresa,
    QuantidadeCasasDecimais,
    TipoPagamentoChequesEmitidos,
    TipoPagamentoChequesRecebidos,
    TipoPagamentoTaxaOperacoesBancarias,
    TipoPagamentoComissao,
    DataCompetenciaMesAnteriorContaReceber,
    DataCompetenciaMesAnteriorContaPagar,
    SelecionarContaBancariaPagamentoContaReceber,
    SelecionarContaBancariaPagamentoContaPagar,
    CondicaoPagamentoPadraoCredito,
    CondicaoPagamentoPadraoDebito,
  };
  // The only place that ties an enumerator to its database name, and the two often differ:
  // DataCompetenciaMesAnteriorContaReceber is LCR_COMPETENCIA_MES_ANTERIOR. In these names LCR
  // goes with ContaReceber and LCP with ContaPagar. Swapping two such names would still compile
  // and would silently exchange the settings, so check each pair when editing.
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::QuantidadeCasasDecimais, "NQTDCASASDECIMAIS", DataType::Integer},
      {Coluna::TipoPagamentoChequesEmitidos, "NTIPOPAGAMENTOCHEQUESEMITIDOS", DataType::Integer},
      {Coluna::TipoPagamentoChequesRecebidos, "NTIPOPAGAMENTOCHEQUESRECEBIDOS", DataType::Integer},
      {Coluna::TipoPagamentoTaxaOperacoesBancarias, "NTIPOPAGAMENTOTAXAOP_BANCARIAS", DataType::Integer},
      {Coluna::TipoPagamentoComissao, "NTIPOPAGAMENTOPADRAO_COMISSAO", DataType::Integer},
      {Coluna::DataCompetenciaMesAnteriorContaReceber, "LCR_COMPETENCIA_MES_ANTERIOR", DataType::SmallInt},
      {Coluna::DataCompetenciaMesAnteriorContaPagar, "LCP_COMPETENCIA_MES_ANTERIOR", DataType::SmallInt},
      {Coluna::SelecionarContaBancariaPagamentoContaReceber, "LCR_SELECIONAR_CB_PAGAMENTO", DataType::SmallInt},
      {Coluna::SelecionarContaBancariaPagamentoContaPagar, "LCP_SELECIONAR_CB_PAGAMENTO", DataType::SmallInt},
      {Coluna::CondicaoPagamentoPadraoCredito, "NCHCOND_PAG_PADRAO_RECEBER", DataType::Integer},
      {Coluna::CondicaoPagamentoPadraoDebito, "NCHCOND_PAG_PADRAO_PAGAR", DataType::Integer},
  };
  // Stops the build when the list and the enum drift apart. The second argument is the last
  // enumerator, here the thirteenth of thirteen.
  static_assert(ColunasEmOrdem(kColunas, Coluna::CondicaoPagamentoPadraoDebito));

  // kColunas is static, so the list handed to the base stays valid for as long as any object
  // exists.
  explicit TBD_ConfiguracoesFinanceiro(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  int QuantidadeCasasDecimais() const { return GetInt(Coluna::QuantidadeCasasDecimais); }
  void SetQuantidadeCasasDecimais(int v) { SetInt(Coluna::QuantidadeCasasDecimais, v); }
  int TipoPagamentoChequesEmitidos() const { return GetInt(Coluna::TipoPagamentoChequesEmitidos); }
  // The payment types are read as plain integers but written through SetFK, the base's setter for
  // references. Keep that pairing when adding another reference, so that it is stored in the same
  // way as these.
  void SetTipoPagamentoChequesEmitidos(int v) { SetFK(Coluna::TipoPagamentoChequesEmitidos, v); }
  int TipoPagamentoChequesRecebidos() const { return GetInt(Coluna::TipoPagamentoChequesRecebidos); }
  void SetTipoPagamentoChequesRecebidos(int v) { SetFK(Coluna::TipoPagamentoChequesRecebidos, v); }
  int TipoPagamentoTaxaOperacoesBancarias() const { return GetInt(Coluna::TipoPagamentoTaxaOperacoesBancarias); }
  void SetTipoPagamentoTaxaOperacoesBancarias(int v) { SetFK(Coluna::TipoPagamentoTaxaOperacoesBancarias, v); }
  int TipoPagamentoComissao() const { return GetInt(Coluna::TipoPagamentoComissao); }
  void SetTipoPagamentoComissao(int v) { SetFK(Coluna::TipoPagamentoComissao, v); }
  // The column is a SmallInt; GetBln and SetBln convert between it and bool, so callers never
  // handle the stored number.
  bool DataCompetenciaMesAnteriorContaReceber() const { return GetBln(Coluna::DataCompetenciaMesAnteriorContaReceber); }
  void SetDataCompetenciaMesAnteriorContaReceber(bool v) { SetBln(Coluna::DataCompetenciaMesAnteriorContaReceber, v); }
  bool DataCompetenciaMesAnteriorContaPagar() const { return GetBln(Coluna::DataCompetenciaMesAnteriorContaPagar); }
  void SetDataCompetenciaMesAnteriorContaPagar(bool v) { SetBln(Coluna::DataCompetenciaMesAnteriorContaPagar, v); }
  bool SelecionarContaBancariaPagamentoContaReceber() const {
    return GetBln(Coluna::SelecionarContaBancariaPagamentoContaReceber);
  }
  void SetSelecionarContaBancariaPagamentoContaReceber(bool v) {
    SetBln(Coluna::SelecionarContaBancariaPagamentoContaReceber, v);
  }
  bool SelecionarContaBancariaPagamentoContaPagar() const {
    return GetBln(Coluna::SelecionarContaBancariaPagamentoContaPagar);
  }
  void SetSelecionarContaBancariaPagamentoContaPagar(bool v) {
    SetBln(Coluna::SelecionarContaBancariaPagamentoContaPagar, v);
  }
  // In the database names, Credito is the condition for receivables (NCHCOND_PAG_PADRAO_RECEBER)
  // and Debito the one for payables (NCHCOND_PAG_PADRAO_PAGAR).
  int CondicaoPagamentoPadraoCredito() const { return GetInt(Coluna::CondicaoPagamentoPadraoCredito); }
  void SetCondicaoPagamentoPadraoCredito(int v) { SetInt(Coluna::CondicaoPagamentoPadraoCredito, v); }
  int CondicaoPagamentoPadraoDebito() const { return GetInt(Coluna::CondicaoPagamentoPadraoDebito); }
  void SetCondicaoPagamentoPadraoDebito(int v) { SetInt(Coluna::CondicaoPagamentoPadraoDebito, v); }

  // Replaces the general register query with the one that selects by company. It belongs together
  // with CadastroPorEmpresa below: a class that overrides one here overrides the other too.
  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  // Tells the base that this class is looked up by company. Financeiro, Cadastros and Funcionarios
  // answer true; the other classes in this header keep the base's answer.
  bool CadastroPorEmpresa() const override { return true; }
};

// Register settings of a company (TCONFIGCADASTROS): which person data are
// mandatory. Also read by name: NNCHCONTA_EMAIL_RELAC_CLIENTE and the text of
// the birthday e-mail, MEMAIL_ANIVERSARIO_CLIENTE.
class TBD_ConfiguracoesCadastros : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesCadastros";
  static constexpr const char* kTabela = "TCONFIGCADASTROS";
  // Each class has its own scoped Coluna, so Coluna::Chave here is a different type from the one
  // in the finance class and the two cannot be mixed by mistake.
  enum class Coluna {
    Chave,
    Empresa,
    CPF_CNPJ_Obrigatorio,
    RG_IE_Obrigatorio,
    Telefone_Obrigatorio,
    Email_Obrigatorio
  };
  // After the key and the company, every entry is a flag, so each is a SmallInt used through
  // GetBln and SetBln.
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::CPF_CNPJ_Obrigatorio, "LCPF_CNPJ_OBRIGATORIO", DataType::SmallInt},
      {Coluna::RG_IE_Obrigatorio, "LRG_IE_OBRIGATORIO", DataType::SmallInt},
      {Coluna::Telefone_Obrigatorio, "LTELEFONE_OBRIGATORIO", DataType::SmallInt},
      {Coluna::Email_Obrigatorio, "LEMAIL_OBRIGATORIO", DataType::SmallInt},
  };
  // Email_Obrigatorio must stay the last enumerator, or this argument must change with it.
  static_assert(ColunasEmOrdem(kColunas, Coluna::Email_Obrigatorio));

  explicit TBD_ConfiguracoesCadastros(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  // The class only stores the four flags. Nothing in it checks a person's data, so whoever saves a
  // person has to read them and apply the rule.
  bool CPF_CNPJ_Obrigatorio() const { return GetBln(Coluna::CPF_CNPJ_Obrigatorio); }
  void SetCPF_CNPJ_Obrigatorio(bool v) { SetBln(Coluna::CPF_CNPJ_Obrigatorio, v); }
  bool RG_IE_Obrigatorio() const { return GetBln(Coluna::RG_IE_Obrigatorio); }
  void SetRG_IE_Obrigatorio(bool v) { SetBln(Coluna::RG_IE_Obrigatorio, v); }
  bool Telefone_Obrigatorio() const { return GetBln(Coluna::Telefone_Obrigatorio); }
  void SetTelefone_Obrigatorio(bool v) { SetBln(Coluna::Telefone_Obrigatorio, v); }
  bool Email_Obrigatorio() const { return GetBln(Coluna::Email_Obrigatorio); }
  void SetEmail_Obrigatorio(bool v) { SetBln(Coluna::Email_Obrigatorio, v); }

  // Selecting by company also returns the columns that the enum leaves out, such as the text of
  // the birthday e-mail.
  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  bool CadastroPorEmpresa() const override { return true; }
};

// Employee settings of a company (TCONFIGFUNCIONARIOS). The column
// LUSAR_MARCACAO_PLANILHA_VIAGEM is mapped without an accessor of its own;
// the hour-bank columns are read by name.
class TBD_ConfiguracoesFuncionarios : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesFuncionarios";
  static constexpr const char* kTabela = "TCONFIGFUNCIONARIOS";
  // Seventeen columns of mixed kinds: integers, reals, flags and texts. The kind given in kColunas
  // decides which accessor pair fits: GetInt, GetExt, GetBln or GetStr with its matching setter.
  enum class Coluna {
    Chave,
    Empresa,
    DiaInicioPeriodo,
    HoraNoturnaEquivalente,
    AdicionalHoraNoturna,
    ComissaoFechamentoMensal,
    ComissaoFaixaAbaterFalta,
    ControlarHoraExtraIntervalo,
    ContaEmailRemetenteFuncionarios,
    EmailDestinoDocsVencimentoFuncionarios,
    CompensacaoHoras,
    SuspenderAposAdvertencias,
    MotivoMarcacaoSaidaIntervalo,
    MotivoMarcacaoRetornoIntervalo,
    MotivoMarcacaoEntrada,
    MotivoMarcacaoSaida,
    UsarMarcacaoPlanilhaViagem,
  };
  // Text entries carry a fourth value, 255 for the e-mail destination and 100 for the four marking
  // reasons, which the numeric entries leave out. When a text column is resized in the database,
  // its entry here has to be looked at too.
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::DiaInicioPeriodo, "NDIAINICIOPERIODO", DataType::Integer},
      {Coluna::HoraNoturnaEquivalente, "NHORA_NOTURNA_EQUIVALENTE", DataType::Real},
      {Coluna::AdicionalHoraNoturna, "NADICIONAL_HORA_NOTURNA", DataType::Real},
      {Coluna::ComissaoFechamentoMensal, "LFECHAMENTOCOMISSAO_MENSAL", DataType::SmallInt},
      {Coluna::ComissaoFaixaAbaterFalta, "LCOMISSAO_ABATERFALTAS", DataType::SmallInt},
      {Coluna::ControlarHoraExtraIntervalo, "LCONTROLAR_HORAEXTRA_INTERVALO", DataType::SmallInt},
      {Coluna::ContaEmailRemetenteFuncionarios, "NNCHCONTA_EMAIL", DataType::Integer},
      {Coluna::EmailDestinoDocsVencimentoFuncionarios, "TDEST_EMAIL_DOCS_VENC_FUNC", DataType::Text, 255},
      {Coluna::CompensacaoHoras, "LCOMPENSACAO_HORAS", DataType::SmallInt},
      {Coluna::SuspenderAposAdvertencias, "NSUSPENDER_APOS_ADVERTENCIAS", DataType::Integer},
      {Coluna::MotivoMarcacaoSaidaIntervalo, "TMOTIVO_MARCACAO_SAIDA_INT", DataType::Text, 100},
      {Coluna::MotivoMarcacaoRetornoIntervalo, "TMOTIVO_MARCACAO_RETORNO_INT", DataType::Text, 100},
      {Coluna::MotivoMarcacaoEntrada, "TMOTIVO_MARCACAO_ENTRADA", DataType::Text, 100},
      {Coluna::MotivoMarcacaoSaida, "TMOTIVO_MARCACAO_SAIDA", DataType::Text, 100},
      {Coluna::UsarMarcacaoPlanilhaViagem, "LUSAR_MARCACAO_PLANILHA_VIAGEM", DataType::SmallInt},
  };
  // Names the column that has no accessor, because the check follows the position in the enum and
  // not the use. Removing that column means naming MotivoMarcacaoSaida here.
  static_assert(ColunasEmOrdem(kColunas, Coluna::UsarMarcacaoPlanilhaViagem));

  explicit TBD_ConfiguracoesFuncionarios(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  int DiaInicioPeriodo() const { return GetInt(Coluna::DiaInicioPeriodo); }
  void SetDiaInicioPeriodo(int v) { SetInt(Coluna::DiaInicioPeriodo, v); }
  // A Real column, read and written as double through GetExt and SetExt. The night-hour values can
  // therefore hold fractions, which an int accessor would cut off.
  double HoraNoturnaEquivalente() const { return GetExt(Coluna::HoraNoturnaEquivalente); }
  void SetHoraNoturnaEquivalente(double v) { SetExt(Coluna::HoraNoturnaEquivalente, v); }
  double AdicionalHoraNoturna() const { return GetExt(Coluna::AdicionalHoraNoturna); }
  void SetAdicionalHoraNoturna(double v) { SetExt(Coluna::AdicionalHoraNoturna, v); }
  bool ComissaoFechamentoMensal() const { return GetBln(Coluna::ComissaoFechamentoMensal); }
  void SetComissaoFechamentoMensal(bool v) { SetBln(Coluna::ComissaoFechamentoMensal, v); }
  bool ComissaoFaixaAbaterFalta() const { return GetBln(Coluna::ComissaoFaixaAbaterFalta); }
  void SetComissaoFaixaAbaterFalta(bool v) { SetBln(Coluna::ComissaoFaixaAbaterFalta, v); }
  bool ControlarHoraExtraIntervalo() const { return GetBln(Coluna::ControlarHoraExtraIntervalo); }
  void SetControlarHoraExtraIntervalo(bool v) { SetBln(Coluna::ControlarHoraExtraIntervalo, v); }
  int ContaEmailRemetenteFuncionarios() const { return GetInt(Coluna::ContaEmailRemetenteFuncionarios); }
  // The sender account is a reference to another record, so it is written through SetFK, while the
  // plain numbers around it, such as DiaInicioPeriodo, use SetInt.
  void SetContaEmailRemetenteFuncionarios(int v) { SetFK(Coluna::ContaEmailRemetenteFuncionarios, v); }
  // Returns a string of its own, so the result stays valid after the object changes or is gone.
  // The setter takes a view and so accepts literals and strings alike.
  std::string EmailDestinoDocsVencimentoFuncionarios() const {
    return GetStr(Coluna::EmailDestinoDocsVencimentoFuncionarios);
  }
  void SetEmailDestinoDocsVencimentoFuncionarios(std::string_view v) {
    SetStr(Coluna::EmailDestinoDocsVencimentoFuncionarios, v);
  }
  bool CompensacaoHoras() const { return GetBln(Coluna::CompensacaoHoras); }
  void SetCompensacaoHoras(bool v) { SetBln(Coluna::CompensacaoHoras, v); }
  int SuspenderAposAdvertencias() const { return GetInt(Coluna::SuspenderAposAdvertencias); }
  void SetSuspenderAposAdvertencias(int v) { SetInt(Coluna::SuspenderAposAdvertencias, v); }
  // The four marking reasons differ only in the enumerator. Going out and coming back for the
  // break end in Intervalo; the start and the end of the day are Entrada and Saida. A wrong
  // enumerator in one of them would compile and overwrite another reason.
  std::string MotivoMarcacaoSaidaIntervalo() const { return GetStr(Coluna::MotivoMarcacaoSaidaIntervalo); }
  void SetMotivoMarcacaoSaidaIntervalo(std::string_view v) { SetStr(Coluna::MotivoMarcacaoSaidaIntervalo, v); }
  std::string MotivoMarcacaoRetornoIntervalo() const { return GetStr(Coluna::MotivoMarcacaoRetornoIntervalo); }
  void SetMotivoMarcacaoRetornoIntervalo(std::string_view v) { SetStr(Coluna::MotivoMarcacaoRetornoIntervalo, v); }
  std::string MotivoMarcacaoEntrada() const { return GetStr(Coluna::MotivoMarcacaoEntrada); }
  void SetMotivoMarcacaoEntrada(std::string_view v) { SetStr(Coluna::MotivoMarcacaoEntrada, v); }
  std::string MotivoMarcacaoSaida() const { return GetStr(Coluna::MotivoMarcacaoSaida); }
  void SetMotivoMarcacaoSaida(std::string_view v) { SetStr(Coluna::MotivoMarcacaoSaida, v); }

  // The hour-bank columns, which have no enumerator, reach their readers through this query.
  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  bool CadastroPorEmpresa() const override { return true; }
};

// Stock settings of a company (TCONFIGESTOQUE): the default sub-stock.
class TBD_ConfiguracoesEstoques : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesEstoques";
  static constexpr const char* kTabela = "TCONFIGESTOQUE";
  // Three columns, of which only the last is a setting; the first two are the key and the company
  // that each class with mapped columns begins with.
  enum class Coluna { Chave, Empresa, SubestoquePadrao };
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::SubestoquePadrao, "NCHSUBESTOQUE_PADRAO", DataType::Integer},
  };
  static_assert(ColunasEmOrdem(kColunas, Coluna::SubestoquePadrao));

  explicit TBD_ConfiguracoesEstoques(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  int SubestoquePadrao() const { return GetInt(Coluna::SubestoquePadrao); }
  // The last member of the class: it overrides neither SQLCadastro nor CadastroPorEmpresa, so both
  // behave as TBaseConfiguracao defines them. The sales, purchase and travel classes do the same.
  void SetSubestoquePadrao(int v) { SetFK(Coluna::SubestoquePadrao, v); }
};

// Sales settings of a company (TCONFIGVENDAS). Also read by name:
// LDADOS_VEICULO_PEDIDO and LINFORMAR_INSTALADOR_ITEM.
class TBD_ConfiguracoesVendas : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesVendas";
  static constexpr const char* kTabela = "TCONFIGVENDAS";
  // Two references followed by two flags, after the key and the company. The references are
  // Integer columns and the flags SmallInt, so the type in kColunas shows which setter each one
  // needs.
  enum class Coluna {
    Chave,
    Empresa,
    TabelaPrecoPadrao,
    GrupoContaVendas,
    QuitarPedidoVendaAutomaticamente,
    ImprimirPedidoVendaImpressoraCupom,
  };
  // QuitarPedidoVendaAutomaticamente maps to LQUITAR_CONTA_PEDIDO_VENDA: the database name speaks
  // of the account of the sales order, which the accessor's name leaves out.
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::TabelaPrecoPadrao, "NCHTABELA_PRECO_PADRAO", DataType::Integer},
      {Coluna::GrupoContaVendas, "NCHGRUPOCONTA_VENDAS", DataType::Integer},
      {Coluna::QuitarPedidoVendaAutomaticamente, "LQUITAR_CONTA_PEDIDO_VENDA", DataType::SmallInt},
      {Coluna::ImprimirPedidoVendaImpressoraCupom, "LIMPRIMIR_PEDIDO_IMP_CUPOM", DataType::SmallInt},
  };
  static_assert(ColunasEmOrdem(kColunas, Coluna::ImprimirPedidoVendaImpressoraCupom));

  explicit TBD_ConfiguracoesVendas(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  int TabelaPrecoPadrao() const { return GetInt(Coluna::TabelaPrecoPadrao); }
  // The price table and the account group are keys of other records, hence SetFK here and in
  // SetGrupoContaVendas.
  void SetTabelaPrecoPadrao(int v) { SetFK(Coluna::TabelaPrecoPadrao, v); }
  int GrupoContaVendas() const { return GetInt(Coluna::GrupoContaVendas); }
  void SetGrupoContaVendas(int v) { SetFK(Coluna::GrupoContaVendas, v); }
  // Only holds the choice; no order is settled here. The code that handles sales orders has to
  // read the flag and act on it.
  bool QuitarPedidoVendaAutomaticamente() const { return GetBln(Coluna::QuitarPedidoVendaAutomaticamente); }
  void SetQuitarPedidoVendaAutomaticamente(bool v) { SetBln(Coluna::QuitarPedidoVendaAutomaticamente, v); }
  bool ImprimirPedidoVendaImpressoraCupom() const { return GetBln(Coluna::ImprimirPedidoVendaImpressoraCupom); }
  void SetImprimirPedidoVendaImpressoraCupom(bool v) { SetBln(Coluna::ImprimirPedidoVendaImpressoraCupom, v); }
};

// Purchase settings of a company (TCONFIGCOMPRAS).
class TBD_ConfiguracoesCompras : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesCompras";
  static constexpr const char* kTabela = "TCONFIGCOMPRAS";
  // The purchase counterpart of GrupoContaVendas: a single account group, kept in a table of its
  // own with the same two leading columns.
  enum class Coluna { Chave, Empresa, GrupoContaCompras };
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Empresa, "NCHEMPRESA", DataType::Integer},
      {Coluna::GrupoContaCompras, "NCHGRUPOCONTA_COMPRAS", DataType::Integer},
  };
  static_assert(ColunasEmOrdem(kColunas, Coluna::GrupoContaCompras));

  explicit TBD_ConfiguracoesCompras(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela, kColunas) {}

  int GrupoContaCompras() const { return GetInt(Coluna::GrupoContaCompras); }
  // Written through SetFK like the sales group, so the two references are stored in the same way.
  void SetGrupoContaCompras(int v) { SetFK(Coluna::GrupoContaCompras, v); }
};
// Travel-package settings of a company (TCONFIGVIAGENS). No column is mapped:
// the table is used through its named SQL only, and the object loads no row.
class TBD_ConfiguracoesViagens : public TBaseConfiguracao {
 public:
  // Used by the registry although no column is mapped: the name identifies the class and the table
  // selects its hooks.
  static constexpr const char* kNome = "TBD_ConfiguracoesViagens";
  static constexpr const char* kTabela = "TCONFIGVIAGENS";
  // Calls the base without a column list. With no kColunas declared, registration skips the layout
  // check for this class; mapping a column later means adding the enum, the list with CHAVE and
  // NCHEMPRESA first, the order assertion and the fourth argument here.
  explicit TBD_ConfiguracoesViagens(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
};

// Registers the nine configuration classes and their SQL methods.
void RegistrarConfiguracoesEmpresa(RegistroTabelas& registro);

}  // namespace kvt::core
