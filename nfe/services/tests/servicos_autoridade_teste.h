#pragma once
// The NF-e services' fixture against the local tax authority: a component
// with the company's certificate, homologation in São Paulo, every service
// routed to the authority, and the set of services over a note list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/componente_autoridade.h"
#include "nfe/services/tests/nota_da_empresa.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::nfe::teste_servico {

class ServicosNFe : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepararParaAutoridade(componente_, autoridade_);
    componente_.OnGerarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    ws_.Retorno().Dormir = [this](unsigned ms) { esperas_.push_back(ms); };
  }

  // A valid note of number `nNF`, signed with the company's certificate.
  NotaFiscal& Nota(int nNF) {
    NotaFiscal& nota = notas_.Add();
    PreencherNotaDaEmpresa(nota, nNF);
    nota.Assinar();
    return nota;
  }

  // The note carries the authority's protocol and an nfeProc the schema accepts.
  void ExpectAutorizada(const NotaFiscal& nota, int cStat = 100) {
    EXPECT_EQ(nota.cStat(), cStat) << nota.Msg;
    EXPECT_EQ(nota.NFe.procNFe.nProt, autoridade_.Protocolo(nota.NumID()));
    EXPECT_FALSE(nota.NFe.procNFe.nProt.empty());
    EXPECT_EQ(nota.NFe.procNFe.digVal, nota.NFe.signature.DigestValue);
    EXPECT_EQ(teste::QueixasDoEsquema("procNFe_v4.00.xsd", nota.XMLOriginal()), std::vector<std::string>{});
  }

  teste::AutoridadeFiscalLocal autoridade_;
  TKVTDFe componente_;
  TNotasFiscais notas_{&componente_};
  TWebServices ws_{componente_, notas_};
  std::vector<unsigned> esperas_;
  std::vector<std::string> log_;
};

}  // namespace kvt::nfe::teste_servico
