#pragma once
// The finance module: turns documents of every area into receivable and
// payable accounts. These methods are also finance's posting API inside
// the process: another area's module creates this one with its own request
// context, so that the posting joins the transaction the caller opened (or
// owns one of its own when none is open) and is written all or nothing.

#include <nlohmann/json.hpp>

#include <string>

#include "core/types/date_time.h"
#include "finance/origins/origens_documento.h"
#include "rest/registro_modulos.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::finance {

// The field names a condition writer reads from the client's rows.
struct CamposCondicaoDocumento;

class TdmServerFinanceiro : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerFinanceiro";
  using rest::TServerMethods::TServerMethods;

  // ---- posting a document ----
  // In process, before a posting: the caller's open transaction holds the
  // origin document's row locked and read it under that lock (a finish
  // posting its own document). A posting of that document then neither
  // locks the row again nor looks it up; any other is locked and checked.
  TdmServerFinanceiro& ComDocumentoOrigemTravado(int tipoDocumento, int documento);
  // The entry other areas post through: the document's condition (looked
  // up by its link when 0) posted with its kept card and cheque data.
  bool LancarDocumentoFinanceiroEX2(int empresa, int chaveCondPagamentoDoc, int tipoConta, int tipoDocumentoOrigem,
                                    int chaveDocumentoOrigem, int chaveEntidade, int grupoConta, int contaBancaria,
                                    core::DateTime dataCompetencia, bool quitar);
  // One account per instalment of the condition; with `quitar`, each
  // instalment already due is settled at once (its payment row, card or
  // cheque data, bank movements). Stops at the first account not saved.
  bool AcceptLancarDocumentoFinanceiroEX(int empresa, int condicaoPagamentoDoc, int tipoConta, int tipoDocumentoOrigem,
                                         int chaveDocumentoOrigem, int chaveEntidade, int grupoConta, int contaBancaria,
                                         core::DateTime dataCompetencia, bool quitar,
                                         const nlohmann::ordered_json& dadosCartao,
                                         const nlohmann::ordered_json& dadosCheque);
  // The same over REST: the card and the cheque data travel in one body,
  // [card data, cheque data] (or an object holding them as its first two
  // pairs).
  bool AcceptLancarDocumentoFinanceiroEXRest(int empresa, int condicaoPagamentoDoc, int tipoConta,
                                             int tipoDocumentoOrigem, int chaveDocumentoOrigem, int chaveEntidade,
                                             int grupoConta, int contaBancaria, core::DateTime dataCompetencia,
                                             bool quitar, const nlohmann::ordered_json& dadosCartaoCheque);
  // Creates documents of the kind (fleet postings), each with its
  // condition, and posts and settles them in one transaction.
  bool UpdateInserirLancarEQuitarDocumentos(int tipoDocumento, const nlohmann::ordered_json& dados);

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
  // Settles, each in a transaction of its own, the open one-instalment card
  // receivables of fleet postings: a card instalment of the type's operator
  // and the account paid by itself. The accounts that could not be settled
  // are named in the error raised after the others were.
  void QuitarContasCartao();

  // ---- undoing (finance/reversal/) ----
  // Removes the accounts of the type a document created and turns the
  // document back to not posted, by the rules of its origin kind.
  bool DesfazerLancamentoFinanceiro(int tipoDocumento, int chaveDocumento, int tipoConta, bool erroSeNaoLancado);
  // Undoes the payment held by the payment account: its movements, card and
  // cheque rows and payment rows go, and every account it settled is open.
  bool DesfazerPagamento(int tipoConta, int conta);
  // ---- a document's payment condition ----
  // Writes the condition document (key 0: a new one) and its instalments
  // from [condition, instalments, card data?] and links it to the document
  // when one is given; answers the condition's key. With
  // `eliminarParcelasAntigas` an existing condition is rebuilt: its kept
  // card rows, cheques and instalments go first.
  int UpdateLancarCondicaoPagtoDoc(int chaveCondicaoDoc, int tipoDocumento, int documento, bool eliminarParcelasAntigas,
                                   const nlohmann::ordered_json& condicaoParcelas);
  // The same from the client's other field names; instalments are written
  // to the keys the rows give and the card sums are not checked.
  int UpdateLancarCondicaoPagtoDocumento(int chaveCondicaoDoc, int tipoDocumento, int documento,
                                         bool eliminarParcelasAntigas, const nlohmann::ordered_json& condicaoParcelas);
  // A condition agreed in advance for a sales order or a trip, with its
  // card data and pre-dated cheques kept on the instalments.
  bool UpdateLancarCondicaoPagtoDocPre(int tipoDoc, int chaveDocumento, const nlohmann::ordered_json& dados);
  void VincularCondicaoDocumento(int tipoDocumento, int documento, int chaveCondicaoDoc);
  rest::ResultadoRest GetDadosCondPagamentoDoc(int tipoDoc, int chaveDocumento);
  rest::ResultadoRest GetDadosCondPagamentoDocEx(int condPagamentoDoc);
  // {"CONDICAO", "PARCELA", "CARTOES", "CHEQUES"} of a condition document;
  // an empty object for key 0.
  nlohmann::ordered_json DadosCondicaoDocumento(int condPagamentoDoc);
  void ClonarParcelaCondicaoPgto(int chaveParcelaCondicao, int qtdParcelas);

  // ---- due dates (no data) ----
  core::DateTime ProximoVencimento(core::DateTime dataVencimento, int qtdDiasProximoVencimento);
  core::DateTime ProximoVencimentoIntervalo(core::DateTime dataVencimento, int intervaloVencimento,
                                            int diaSugestaoVencimento);
  core::DateTime ProximoVencimentoTipo(core::DateTime dataVencimento, int tipoVencimento, int vencimento);

  static void Registrar(rest::Registros& registros);

 private:
  static void RegistrarPagamentos(rest::ClasseModulo<TdmServerFinanceiro>& classe);
  int GravarCondicaoDocumento(int chaveCondicaoDoc, int tipoDocumento, int documento, bool eliminarParcelasAntigas,
                              const nlohmann::ordered_json& condicaoParcelas, const CamposCondicaoDocumento& campos);
  void LimparCondicaoPagamentoDoc(int condicaoDoc);
  bool DocumentoOrigemTravado(int tipoDocumento, int documento) const;

  DocumentoOrigem travado_;
};

}  // namespace kvt::finance
