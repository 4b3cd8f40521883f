#pragma once
// The finance module: turns documents of every area into receivable and
// payable accounts. These methods are also finance's posting API inside
// the process: another area's module creates this one with its own request
// context, so that the posting joins the transaction the caller opened (or
// owns one of its own when none is open) and is written all or nothing.

#include <nlohmann/json.hpp>

#include <string>

#include "core/types/date_time.h"
#include "rest/registro_modulos.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

class TdmServerFinanceiro : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerFinanceiro";
  using rest::TServerMethods::TServerMethods;

  // One account of one instalment of the document; answers its key, 0 when
  // the save was refused.
  int LancarNovaConta(int empresa, int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem, double valor,
                      int chaveEntidade, int grupoConta, int tipoCobranca, int contaBancaria, double dataVencimento);

  // One account per instalment of the document's condition, after checking
  // that the instalments add up to the document's total (to the cent).
  bool LancarDocumentoFinanceiro(int empresa, int condicaoPagamentoDoc, int tipoConta, int tipoDocumentoOrigem,
                                 int chaveDocumentoOrigem, int chaveEntidade, int grupoConta, int contaBancaria,
                                 core::DateTime dataCompetencia, double valorTotal);

  // One account per instalment row the client sends (dataset JSON); answers
  // the new keys in row order.
  rest::ResultadoRest UpdateLancarNovaContaComParcelas(int empresa, int tipoConta, int tipoDocumentoOrigem,
                                                       int chaveDocumentoOrigem, int chaveEntidade,
                                                       const std::string& descricaoEntidade,
                                                       core::DateTime dataCompetencia, bool competenciaMesAnterior,
                                                       bool boletoEmMaos, int grupoConta, int contaBancaria,
                                                       const std::string& observacoes, int condicaoPagamento,
                                                       const nlohmann::ordered_json& dadosParcelas);

  // ---- paying (finance/payments/) ----
  // Records how the account is paid: its payment rows, one per payment
  // type, and the cash part in the user's open cash box when asked.
  bool UpdateCriarParcelasPagamento(int tipoConta, int conta, int contaBancaria,
                                    const nlohmann::ordered_json& jsonPagamentos, bool lancarNoCaixa);
  // Settles the listed payables and receivables with the payment held by
  // the payment account, recomputing the accounts of its own type, and
  // posts the payment's bank movements.
  bool EfetuarPagamento(int tipoContaPagamento, int contaPagamento, core::DateTime dataQuitacao,
                        const std::string& contasPagar, const std::string& contasReceber, double total,
                        double valorPago, double percentualOutros, double percentualRetencaoImpostos, bool renegociar,
                        int contaBancariaCR, int contaBancariaCP);
  rest::ResultadoRest DocumentosOrigemConta(int tipoConta, int chaveConta);
  rest::ResultadoRest ListaContasDocumento(int tipoDocumento, int documento);
  bool UpdateAtualizarCotacaoMoedaContaReceber(int conta, double valorCotacao);

  // ---- undoing (finance/reversal/) ----
  // Removes the accounts of the type a document created and turns the
  // document back to not posted, by the rules of its origin kind.
  bool DesfazerLancamentoFinanceiro(int tipoDocumento, int chaveDocumento, int tipoConta, bool erroSeNaoLancado);
  // Undoes the payment held by the payment account: its movements, card and
  // cheque rows and payment rows go, and every account it settled is open.
  bool DesfazerPagamento(int tipoConta, int conta);

  static void Registrar(rest::Registros& registros);

 private:
  static void RegistrarPagamentos(rest::ClasseModulo<TdmServerFinanceiro>& classe);
};

}  // namespace kvt::finance
