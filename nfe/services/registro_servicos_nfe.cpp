/*
 * Passes the caller's table registry to TBD_CertificadosNFe, which registers the certificates
 * table.
 */
#include "nfe/services/registro_servicos_nfe.h"

#include "nfe/services/certificates/tabela_certificados.h"

namespace kvt::nfe {

void RegistrarServicosNFe(core::RegistroTabelas& tabelas) { TBD_CertificadosNFe::Registrar(tabelas); }

}  // namespace kvt::nfe
