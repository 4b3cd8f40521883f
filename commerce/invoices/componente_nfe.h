#pragma once
// The NF-e component of one issuing request, set up once here for every
// method that generates, sends, cancels, corrects, voids or consults: the
// layout 4.00, the alert format, cancelled documents updated, the waits of
// the batch result and the transport's limit, and the environment of the
// server's settings. The company's certificate is its serial number in the
// certificate store (the request's database, then the token) opened with
// its sealed password; TLS 1.2 is the floor.

#include <memory>
#include <string>

namespace kvt::core {
class RequestContext;
}
namespace kvt::nfe {
class TKVTNFe;
}

namespace kvt::commerce {

// A new component for this request, its certificate not yet chosen. Its
// files are not saved by the component (the archive is the module's), and
// its certificate lookups use the request's connection.
std::unique_ptr<nfe::TKVTNFe> CriarComponenteNFe(core::RequestContext& ctx);

// Chooses the certificate of serial `numeroSerie` with the password kept
// sealed (`senhaSelada`; a clear value left from before sealing is taken
// as it is), only when both are set; the environment follows "BaseTeste".
// The password is never logged.
void ConfigurarCertificadoNFe(nfe::TKVTNFe& componente, const std::string& numeroSerie,
                              const std::string& senhaSelada);

// The same for the company of key `chaveEmpresa` (its TNUMERO_SERIE_CERTIFICADO
// and TSENHA_CERTIFICADO); an unknown company is a REST error.
void ConfigurarCertificadoDaEmpresa(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chaveEmpresa);

}  // namespace kvt::commerce
