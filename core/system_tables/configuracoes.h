#pragma once
// The company configuration tables, one row per company in each: finance,
// registers, employees, stock, sales, purchases and travel. Fleet and
// printers have headers of their own. Columns that no class maps are read by
// name through "<class>.SQLCadastro" with EMPRESA = the company key.

#include <string>
#include <string_view>

#include "core/system_tables/configuracoes_base.h"

namespace kvt::core {

class RegistroTabelas;

// Finance settings of a company (TCONFIGFINANCEIRO). Also read by name:
// NCHMOEDA_PADRAO, LCP/LCR_CONSIDERAR_CONTA_BANC_CONTA and the bank operations
// of transfers (NCHOP_BANCARIA_TRANSF_CREDITO, _DEBITO, _TAXA).
class TBD_ConfiguracoesFinanceiro : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesFinanceiro";
  static constexpr const char* kTabela = "TCONFIGFINANCEIRO";
  explicit TBD_ConfiguracoesFinanceiro(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NQTDCASASDECIMAIS, 3=NTIPOPAGAMENTOCHEQUESEMITIDOS, "
           "4=NTIPOPAGAMENTOCHEQUESRECEBIDOS, 5=NTIPOPAGAMENTOTAXAOP_BANCARIAS, "
           "6=NTIPOPAGAMENTOPADRAO_COMISSAO, 7=LCR_COMPETENCIA_MES_ANTERIOR, 8=LCP_COMPETENCIA_MES_ANTERIOR, "
           "9=LCR_SELECIONAR_CB_PAGAMENTO, 10=LCP_SELECIONAR_CB_PAGAMENTO, 11=NCHCOND_PAG_PADRAO_RECEBER, "
           "12=NCHCOND_PAG_PADRAO_PAGAR";
  }
  int chaveRegistro() const { return GetInt(0); }
  void set_chaveRegistro(int v) { SetKey(0, v); }
  int empresa() const { return GetInt(1); }
  void set_empresa(int v) { SetFK(1, v); }
  int quantidadeCasasDecimais() const { return GetInt(2); }
  void set_quantidadeCasasDecimais(int v) { SetInt(2, v); }
  int tipoPagamentoChequesEmitidos() const { return GetInt(3); }
  void set_tipoPagamentoChequesEmitidos(int v) { SetFK(3, v); }
  int tipopagamentoChequesRecebidos() const { return GetInt(4); }
  void set_tipopagamentoChequesRecebidos(int v) { SetFK(4, v); }
  int tipoPagamentoTaxaOperacoesBancarias() const { return GetInt(5); }
  void set_tipoPagamentoTaxaOperacoesBancarias(int v) { SetFK(5, v); }
  int tipoPagamentoComissao() const { return GetInt(6); }
  void set_tipoPagamentoComissao(int v) { SetFK(6, v); }
  bool DataCompetenciaMesAnteriorContaReceber() const { return GetBln(7); }
  void set_DataCompetenciaMesAnteriorContaReceber(bool v) { SetBln(7, v); }
  bool DataCompetenciaMesAnteriorContaPagar() const { return GetBln(8); }
  void set_DataCompetenciaMesAnteriorContaPagar(bool v) { SetBln(8, v); }
  bool SelecionarContaBancariaPagamentoContaReceber() const { return GetBln(9); }
  void set_SelecionarContaBancariaPagamentoContaReceber(bool v) { SetBln(9, v); }
  bool SelecionarContaBancariaPagamentoContaPagar() const { return GetBln(10); }
  void set_SelecionarContaBancariaPagamentoContaPagar(bool v) { SetBln(10, v); }
  int CondicaoPagamentoPadraoCredito() const { return GetInt(11); }
  void set_CondicaoPagamentoPadraoCredito(int v) { SetInt(11, v); }
  int CondicaoPagamentoPadraoDebito() const { return GetInt(12); }
  void set_CondicaoPagamentoPadraoDebito(int v) { SetInt(12, v); }

  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  bool CadastroPorEmpresa() const override { return true; }
};

// Register settings of a company (TCONFIGCADASTROS): which person data are
// mandatory. Also read by name: NNCHCONTA_EMAIL_RELAC_CLIENTE and the text of
// the birthday e-mail, MEMAIL_ANIVERSARIO_CLIENTE.
class TBD_ConfiguracoesCadastros : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesCadastros";
  static constexpr const char* kTabela = "TCONFIGCADASTROS";
  explicit TBD_ConfiguracoesCadastros(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=LCPF_CNPJ_OBRIGATORIO, 3=LRG_IE_OBRIGATORIO, 4=LTELEFONE_OBRIGATORIO, "
           "5=LEMAIL_OBRIGATORIO";
  }
  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  int empresa() const { return GetInt(1); }
  void set_empresa(int v) { SetFK(1, v); }
  bool CPF_CNPJ_Obrigatorio() const { return GetBln(2); }
  void set_CPF_CNPJ_Obrigatorio(bool v) { SetBln(2, v); }
  bool RG_IE_Obrigatorio() const { return GetBln(3); }
  void set_RG_IE_Obrigatorio(bool v) { SetBln(3, v); }
  bool Telefone_Obrigatorio() const { return GetBln(4); }
  void set_Telefone_Obrigatorio(bool v) { SetBln(4, v); }
  bool Email_Obrigatorio() const { return GetBln(5); }
  void set_Email_Obrigatorio(bool v) { SetBln(5, v); }

  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  bool CadastroPorEmpresa() const override { return true; }
};

// Employee settings of a company (TCONFIGFUNCIONARIOS). Index 16
// (LUSAR_MARCACAO_PLANILHA_VIAGEM) is mapped without an accessor of its own;
// the hour-bank columns are read by name.
class TBD_ConfiguracoesFuncionarios : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesFuncionarios";
  static constexpr const char* kTabela = "TCONFIGFUNCIONARIOS";
  explicit TBD_ConfiguracoesFuncionarios(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NDIAINICIOPERIODO, 3=NHORA_NOTURNA_EQUIVALENTE, 4=NADICIONAL_HORA_NOTURNA, "
           "5=LFECHAMENTOCOMISSAO_MENSAL, 6=LCOMISSAO_ABATERFALTAS, 7=LCONTROLAR_HORAEXTRA_INTERVALO, "
           "8=NNCHCONTA_EMAIL, 9=TDEST_EMAIL_DOCS_VENC_FUNC, 10=LCOMPENSACAO_HORAS, "
           "11=NSUSPENDER_APOS_ADVERTENCIAS, 12=TMOTIVO_MARCACAO_SAIDA_INT, 13=TMOTIVO_MARCACAO_RETORNO_INT, "
           "14=TMOTIVO_MARCACAO_ENTRADA, 15=TMOTIVO_MARCACAO_SAIDA, 16=LUSAR_MARCACAO_PLANILHA_VIAGEM";
  }
  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  int empresa() const { return GetInt(1); }
  void set_empresa(int v) { SetFK(1, v); }
  int diaInicioPeriodo() const { return GetInt(2); }
  void set_diaInicioPeriodo(int v) { SetInt(2, v); }
  double horaNoturnaEquivalente() const { return GetExt(3); }
  void set_horaNoturnaEquivalente(double v) { SetExt(3, v); }
  double adicionalHoraNoturna() const { return GetExt(4); }
  void set_adicionalHoraNoturna(double v) { SetExt(4, v); }
  bool ComissaoFechamentoMensal() const { return GetBln(5); }
  void set_ComissaoFechamentoMensal(bool v) { SetBln(5, v); }
  bool ComissaoFaixaAbaterFalta() const { return GetBln(6); }
  void set_ComissaoFaixaAbaterFalta(bool v) { SetBln(6, v); }
  bool ControlarHoraExtraIntervalo() const { return GetBln(7); }
  void set_ControlarHoraExtraIntervalo(bool v) { SetBln(7, v); }
  int ContaEmailRemetenteFuncionarios() const { return GetInt(8); }
  void set_ContaEmailRemetenteFuncionarios(int v) { SetFK(8, v); }
  std::string EmailDestinoDocsVencimentoFuncionarios() const { return GetStr(9); }
  void set_EmailDestinoDocsVencimentoFuncionarios(std::string_view v) { SetStr(9, v); }
  bool CompensacaoHoras() const { return GetBln(10); }
  void set_CompensacaoHoras(bool v) { SetBln(10, v); }
  int SuspenderAposAdvertencias() const { return GetInt(11); }
  void set_SuspenderAposAdvertencias(int v) { SetInt(11, v); }
  std::string MotivoMarcacaoSaidaIntervalo() const { return GetStr(12); }
  void set_MotivoMarcacaoSaidaIntervalo(std::string_view v) { SetStr(12, v); }
  std::string MotivoMarcacaoRetornoIntervalo() const { return GetStr(13); }
  void set_MotivoMarcacaoRetornoIntervalo(std::string_view v) { SetStr(13, v); }
  std::string MotivoMarcacaoEntrada() const { return GetStr(14); }
  void set_MotivoMarcacaoEntrada(std::string_view v) { SetStr(14, v); }
  std::string MotivoMarcacaoSaida() const { return GetStr(15); }
  void set_MotivoMarcacaoSaida(std::string_view v) { SetStr(15, v); }

  std::string SQLCadastro() override { return SQLCadastroPorEmpresa(); }

 protected:
  bool CadastroPorEmpresa() const override { return true; }
};

// Stock settings of a company (TCONFIGESTOQUE): the default sub-stock.
class TBD_ConfiguracoesEstoques : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesEstoques";
  static constexpr const char* kTabela = "TCONFIGESTOQUE";
  explicit TBD_ConfiguracoesEstoques(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NCHSUBESTOQUE_PADRAO";
  }
  int Chave() const { return GetInt(0); }
  void set_Chave(int v) { SetKey(0, v); }
  int Empresa() const { return GetInt(1); }
  void set_Empresa(int v) { SetFK(1, v); }
  int SubestoquePadrao() const { return GetInt(2); }
  void set_SubestoquePadrao(int v) { SetFK(2, v); }
};

// Sales settings of a company (TCONFIGVENDAS). Also read by name:
// LDADOS_VEICULO_PEDIDO and LINFORMAR_INSTALADOR_ITEM.
class TBD_ConfiguracoesVendas : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesVendas";
  static constexpr const char* kTabela = "TCONFIGVENDAS";
  explicit TBD_ConfiguracoesVendas(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NCHTABELA_PRECO_PADRAO, 3=NCHGRUPOCONTA_VENDAS, "
           "4=LQUITAR_CONTA_PEDIDO_VENDA, 5=LIMPRIMIR_PEDIDO_IMP_CUPOM";
  }
  int Chave() const { return GetInt(0); }
  void set_Chave(int v) { SetKey(0, v); }
  int Empresa() const { return GetInt(1); }
  void set_Empresa(int v) { SetFK(1, v); }
  int TabelaPrecoPadrao() const { return GetInt(2); }
  void set_TabelaPrecoPadrao(int v) { SetFK(2, v); }
  int GrupoContaVendas() const { return GetInt(3); }
  void set_GrupoContaVendas(int v) { SetFK(3, v); }
  bool QuitarPedidoVendaAutomaticamente() const { return GetBln(4); }
  void set_QuitarPedidoVendaAutomaticamente(bool v) { SetBln(4, v); }
  bool ImprimirPedidoVendaImpressoraCupom() const { return GetBln(5); }
  void set_ImprimirPedidoVendaImpressoraCupom(bool v) { SetBln(5, v); }
};

// Purchase settings of a company (TCONFIGCOMPRAS).
class TBD_ConfiguracoesCompras : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesCompras";
  static constexpr const char* kTabela = "TCONFIGCOMPRAS";
  explicit TBD_ConfiguracoesCompras(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=NCHEMPRESA, 2=NCHGRUPOCONTA_COMPRAS";
  }
  int Chave() const { return GetInt(0); }
  void set_Chave(int v) { SetKey(0, v); }
  int Empresa() const { return GetInt(1); }
  void set_Empresa(int v) { SetFK(1, v); }
  int GrupoContaCompras() const { return GetInt(2); }
  void set_GrupoContaCompras(int v) { SetFK(2, v); }
};
// Travel-package settings of a company (TCONFIGVIAGENS). No column is mapped:
// the table is used through its named SQL only, and the object loads no row.
class TBD_ConfiguracoesViagens : public TBaseConfiguracao {
 public:
  static constexpr const char* kNome = "TBD_ConfiguracoesViagens";
  static constexpr const char* kTabela = "TCONFIGVIAGENS";
  explicit TBD_ConfiguracoesViagens(RequestContext& ctx) : TBaseConfiguracao(ctx, kNome, kTabela) {}
};

// Registers the nine configuration classes and their SQL methods.
void RegistrarConfiguracoesEmpresa(RegistroTabelas& registro);

}  // namespace kvt::core
