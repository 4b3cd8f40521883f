#pragma once
// A component set up to talk to the local tax authority: the company's
// test certificate, state SP in homologation, layout 4.00, the authority's
// service table and its CA, and no file saved.

#include "nfe/services/component/kvt_dfe.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pki_teste.h"

namespace kvt::nfe::teste_servico {

inline void PrepararParaAutoridade(TKVTDFe& componente, const teste::AutoridadeFiscalLocal& autoridade,
                                   int timeOut = 1500) {
  const teste::PkiTeste& pki = teste::PkiTeste::Obter();
  TConfiguracoesNFe& c = componente.Configuracoes();
  c.Certificados().SetDadosPFX(pki.empresa.DadosPFX());
  c.Certificados().SetSenha(teste::PkiTeste::kSenhaPFX);
  c.WebServices().SetTimeOut(timeOut);
  c.WebServices().SetUF("SP");
  c.WebServices().SetAmbiente(taHomologacao);
  c.WebServices().SetParams(autoridade.TabelaServicos());
  c.Geral().SetVersaoDF(ve400);
  c.Geral().SetSalvar(false);
  c.Arquivos().SetSalvar(false);
  componente.SSL().SetArquivoCA(pki.autoridade.string());
}

}  // namespace kvt::nfe::teste_servico
