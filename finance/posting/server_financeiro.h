#pragma once
// The finance module: turns documents of every area into receivable and
// payable accounts. These methods are also finance's posting API inside
// the process: another area's module creates this one with its own request
// context, so that the posting joins the transaction the caller opened (or
// owns one of its own when none is open) and is written all or nothing.

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"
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

  static void Registrar(rest::Registros& registros);
};

}  // namespace kvt::finance
