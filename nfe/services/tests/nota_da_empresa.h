#pragma once
// A valid note issued by the company of the tests' certificate, in
// homologation, with the writer's clock and draw pinned so that the same
// note always gets the same key.

#include "nfe/services/component/notas_fiscais.h"
#include "nfe/writer/nfe_w.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/pki_teste.h"

namespace kvt::nfe::teste_servico {

inline void PreencherNotaDaEmpresa(NotaFiscal& nota, int nNF, int modelo = 55) {
  nota.NFe = teste::NotaValida(4.0, modelo);
  nota.NFe.Ide.nNF = nNF;
  nota.NFe.Ide.tpAmb = taHomologacao;
  nota.NFe.Emit.CNPJCPF = teste::PkiTeste::kCNPJEmpresa;
  const TNFeW pinado = teste::Escritor(nota.NFe);
  nota.Escritor().Agora = pinado.Agora;
  nota.Escritor().Sorteio = pinado.Sorteio;
}

}  // namespace kvt::nfe::teste_servico
