#pragma once
// The NF-e issuing module: made for one request, it turns stored invoices
// into authorised NF-e documents and keeps what the tax authority answers.
//  - transmission (server_nota_fiscal_transmissao.cpp): assemble, sign,
//    check and send an invoice, or store what a client sent by itself; the
//    next number and new batches;
//  - invoices from sales orders (server_nota_fiscal_pedido.cpp);
//  - events (server_nota_fiscal_eventos.cpp): cancellation, correction
//    letters, number voiding and consultation;
//  - the archive (server_nota_fiscal_arquivo.cpp): the documents' XML files,
//    their queries and the invoice e-mails.
// Once the authority authorised a document it is never lost, its number
// never reused and it is never reported as failed.

#include <string>

#include <nlohmann/json.hpp>

#include "core/types/date_time.h"
#include "rest/registro_modulos.h"
#include "rest/resultado_rest.h"
#include "rest/server_methods.h"

namespace kvt::rest {
struct Registros;
}

namespace kvt::commerce {

class TdmServerNotaFiscal : public rest::TServerMethods {
 public:
  static constexpr const char* kNome = "TdmServerNotaFiscal";
  using rest::TServerMethods::TServerMethods;

  // ---- transmission ----
  bool UpdateTransmitirNotaFiscal(int ANotaFiscal);
  std::string UpdateGerarXMLNFe(int ANotaFiscal);
  bool UpdateGravarDadosTransmissao(int ANotaFiscal, core::DateTime ADataHoraEmissao, int AStatus,
                                    const std::string& AChaveNFe, const std::string& AXMLNFe);
  int UpdateCriarLoteNFe(int ANotaFiscal);
  int ProximoNumeroNFe(int AEmpresa, int AModelo, int ASerie);
  bool AssinarNotaFiscal(int ANotaFiscal);

  // ---- invoice from a sales order ----
  // The items travel as the JSON body, read with its order kept: a
  // dataset's rows follow the order of its columns.
  int UpdateGerarNotaFiscalPedidoVenda(int APedidoVenda, const nlohmann::ordered_json& AItens, bool AAssinar,
                                       bool ATransmitir);

  // ---- events, voiding, consultation ----
  bool UpdateCancelarNotaFiscal(int ANotaFiscal, const std::string& AJustificativa);
  bool UpdateGravarDadosCancelamentoNFe(int ANotaFiscal, core::DateTime ADataHoraCancelamento,
                                        const std::string& AMotivoCancelamento,
                                        const std::string& AProtocolocoCancelamento,
                                        const std::string& AXMLCancelamento, const std::string& AXMLRetorno);
  bool UpdateCartaCorrecaoNotaFiscal(int ANotaFiscal, const std::string& ACorrecao);
  bool UpdateGravarDadosCCe(int ANotaFiscal, core::DateTime ADataHoraEvento, const std::string& ACorrecao,
                            int ASequenciaEvento, const std::string& AXMLCorrecao, const std::string& AXMLRetorno);
  int UpdateInutilizarNumeracaoNFe(int AEmpresa, const std::string& AJustificativa, int AModelo, int ASerie,
                                   int AAno, int ANumeroInicial, int ANumeroFinal);
  std::string ConsultarNFe(int AEmpresa, const std::string& AChaveAcesso);

  // ---- archive, queries, e-mails ----
  std::string XMLNFe(int ANotaFiscal);
  std::string XMLCancelamentoNFe(int ANotaFiscal);
  std::string XMLCCe(int ACartaCorrecao);
  rest::ResultadoRest XMLsNotasFiscaisPeriodo(int AEmpresa, core::DateTime ADataInicial, core::DateTime ADataFinal);
  bool GravarXMLBD(int ANotaFiscal);
  bool EnviarEmailNFe(int ANotaFiscal, const std::string& AEmailDestino);
  bool EnviarEmailCancelamentoNFe(int ANotaFiscal, const std::string& AEmailDestino);
  bool EnviarEmailCCe(int AChaveCCe, const std::string& AEmailDestino);

  static void Registrar(rest::Registros& registros);

 private:
  static void RegistrarTransmissao(rest::ClasseModulo<TdmServerNotaFiscal>& classe);
  static void RegistrarPedido(rest::ClasseModulo<TdmServerNotaFiscal>& classe);
  static void RegistrarEventos(rest::ClasseModulo<TdmServerNotaFiscal>& classe);
  static void RegistrarArquivo(rest::ClasseModulo<TdmServerNotaFiscal>& classe);
};

}  // namespace kvt::commerce
