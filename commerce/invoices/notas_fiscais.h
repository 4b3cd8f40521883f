#pragma once
// The company's own invoices as the NF-e needs them: the header holds a copy
// of the emitter's and recipient's data (only the place texts follow the
// place keys, on every write), the items hold the product's fiscal texts.
// Each invoice gets its NF-e batch when it is created. Numbers are unique
// per company, model and series; correction letters are numbered per
// invoice. Once an invoice was transmitted or cancelled only the flags and
// texts of those roads (and the observations) still change.

#include <string>
#include <string_view>

#include "commerce/classe_comercio.h"
#include "core/errors/excecoes_web_service.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

// clang-format off
KVT_CLASSE_COMERCIO(TBD_NotaFiscal, "TNOTA_FISCAL")
  std::string SQLListaTipoNotaFiscal();
  std::string SQLListaTipoEmissao();
  std::string SQLListaFinalidade();
  // The next number of the company (EMPRESA), within MODELO and SERIE when
  // they are given; NULL before the first invoice.
  std::string SQLProximoNumeroNF();
  std::string SQLPesquisa() override;
  // Emitted from DATA_INICIAL up to the whole day DATA_FINAL.
  std::string SQLNotasFiscaisPeriodo();
  // The receivables (and payments received on them) of the sales orders
  // whose items went into the invoice NOTA_FISCAL.
  std::string SQLFinanceiroNF();
};

KVT_CLASSE_COMERCIO(TBD_ItensNotaFiscal, "TITENS_NOTA_FISCAL")
  std::string SQLItensNotaFiscal();
  std::string SQLListaItensNotaFiscal();
  std::string SQLProximoItem();
  // The product's fiscal operations with a rate for the recipient's state.
  std::string SQLDadosFiscaisProduto();
};

KVT_CLASSE_COMERCIO(TBD_ItensPedidoNotaFiscal, "TITENS_PEDIDO_NF")
};

KVT_CLASSE_COMERCIO(TBD_LoteNFE, "TLOTES_NFE")
};

KVT_CLASSE_COMERCIO(TBD_VinculoLoteNFE, "TVINCULO_LOTE_NFE")
  std::string SQLLocalizaLoteNFE();
};

KVT_CLASSE_COMERCIO(TBD_InutilizacaoNumeracaoNFe, "TINUTILIZACAO_NUMERACAO_NFE")
};

KVT_CLASSE_COMERCIO(TBD_CartaCorrecaoNFE, "TCARTAS_CORRECAO_NFE")
  std::string SQLListaCartasCorrecaoNFE();
  std::string SQLNotaFiscalCartaCorrecao();
  std::string SQLPesquisa() override;
  // The highest sequence of the invoice plus 1 (1 for the first letter).
  std::string SQLProximaSequencia();
};
// clang-format on

// The refusal of an invoice whose company, model, series and number another
// invoice has: a writer that took the number itself (under its series'
// lock) tells it apart, as a race with a write that did not.
class NumeroNotaRepetido : public core::TExcecoesWebService {
 public:
  NumeroNotaRepetido();
};

// A new batch linked to the invoice; its key (the batch number sent to the
// tax authority).
int CriarLoteNFe(core::RequestContext& ctx, int chaveNFe);

// The code texts the items store for the ordinals of the ICMS situation
// (CST) and of the Simples Nacional situation (CSOSN). An ordinal outside
// the lists raises the REST error.
std::string TextoCSTIcms(int ordinal);
std::string TextoCSOSN(int ordinal);

void RegistrarNotasFiscais(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
