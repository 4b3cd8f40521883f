#include "nfe/services/certificates/tabela_certificados.h"

#include "core/security/segredos_selados.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::nfe {

// The sealed form of the largest PKCS#12 must fit the column (sealing adds
// the prefix, the nonce and the tag, and Base64 grows by a third).
static_assert(static_cast<int>(core::kPrefixoSelado.size()) + 4 * ((24 + 16 + TBD_CertificadosNFe::kBytesPKCS12 + 2) / 3) <=
              TBD_CertificadosNFe::kCaracteresPKCS12);

void TBD_CertificadosNFe::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_CertificadosNFe>().Selada(kPKCS12, kBytesPKCS12);
}

}  // namespace kvt::nfe
