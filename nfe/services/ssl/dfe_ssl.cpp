/*
 * Keeps the certificate settings and the certificate loaded from them in step, and routes signing,
 * checking, schema validation and hashing to the functions that do the work. A setter that changes
 * the source, password or module discards the loaded certificate, and the next use loads it again.
 * Signing and keyed hashing pass through the validity check first, whereas signature checks and
 * schema validation never touch the loaded certificate. The certificate and its extracted data are
 * set and cleared as a pair.
 */
#include "nfe/services/ssl/dfe_ssl.h"

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/certificates/repositorio_certificados.h"
#include "nfe/services/schemas/validacao_schema.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/ssl/token_pkcs11.h"

namespace kvt::nfe {
void TDFeSSL::SetArquivoPFX(const std::string& v) {
  if (v == arquivoPFX_) return;
  arquivoPFX_ = v;
  // Bytes take precedence when loading, so leaving the old ones would hide the new file.
  dadosPFX_.clear();
  DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
  if (v == dadosPFX_) return;
  dadosPFX_ = v;
  DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
  // Normalized before comparing, so that "0a 1f" after "0A1F" counts as no change and keeps the
  // loaded certificate.
  const std::string serie = NormalizarNumeroSerie(v);
  if (serie == numeroSerie_) return;
  numeroSerie_ = serie;
  dadosPFX_.clear();
  DescarregarCertificado();
}

void TDFeSSL::SetSenha(const TSenhaProtegida& v) {
  if (senha_ == v.Valor()) return;
  senha_ = v;
  DescarregarCertificado();
}

void TDFeSSL::SetModuloPKCS11(const std::string& v) {
  if (v == moduloPKCS11_) return;
  moduloPKCS11_ = v;
  DescarregarCertificado();
}

void TDFeSSL::CarregarCertificado() {
  // Unloading first means that an exception from any source below leaves no earlier certificate in
  // use under the new settings.
  DescarregarCertificado();
  std::unique_ptr<TCertificadoOpenSSL> carregado;
  if (!dadosPFX_.empty()) {
    carregado = std::make_unique<TCertificadoOpenSSL>(TCertificadoOpenSSL::DoPKCS12(dadosPFX_, senha_));
  } else if (!arquivoPFX_.empty()) {
    carregado = std::make_unique<TCertificadoOpenSSL>(TCertificadoOpenSSL::DoArquivoPKCS12(arquivoPFX_, senha_));
  } else if (!numeroSerie_.empty()) {
    // Without a connection, or when the database has no match, `carregado` stays null and the
    // token gets its turn. An exception from the lookup ends the load instead of falling through
    // to the token.
    if (conexao_ != nullptr) {
      if (auto guardado = ProcurarCertificadoPorSerie(*conexao_, numeroSerie_, senha_)) {
        carregado = std::make_unique<TCertificadoOpenSSL>(std::move(*guardado));
      }
    }
    if (!carregado && !moduloPKCS11_.empty()) {
      carregado =
          std::make_unique<TCertificadoOpenSSL>(CarregarCertificadoDoToken(moduloPKCS11_, numeroSerie_, senha_));
    }
    if (!carregado) throw EKVTDFeException("Certificado Digital não encontrado!");
  } else {
    throw EKVTDFeException("Número de Série do Certificado Digital não especificado !");
  }
  // The data is read before `certificado_` is set, because CertificadoLido looks at that pointer
  // alone: if reading throws, the object still counts as unloaded.
  dadosCertificado_ = carregado->Dados();
  certificado_ = std::move(carregado);
}

void TDFeSSL::CarregarCertificadoSeNecessario() {
  if (!CertificadoLido()) CarregarCertificado();
}

void TDFeSSL::DescarregarCertificado() {
  certificado_.reset();
  dadosCertificado_.Clear();
}

const TCertificadoOpenSSL& TDFeSSL::Certificado() {
  CarregarCertificadoSeNecessario();
  // The reference lasts until the next unload; changing a certificate setting or reloading leaves
  // it dangling.
  return *certificado_;
}

const TCertificadoOpenSSL& TDFeSSL::CertificadoEmVigor() {
  // Has to come before the check: it is the load that fills `dadosCertificado_`. The check runs on
  // each call, so a certificate that expires while loaded is refused from then on.
  const TCertificadoOpenSSL& certificado = Certificado();
  ExigirCertificadoEmVigor(dadosCertificado_, relogioUtc_ ? relogioUtc_() : AgoraUtc());
  return certificado;
}

const TDadosCertificado& TDFeSSL::DadosCertificado() {
  CarregarCertificadoSeNecessario();
  return dadosCertificado_;
}

void TDFeSSL::ValidarCNPJCertificado(std::string_view cnpjDocumento) {
  // The qualifier is needed because the member of the same name hides the free function. CertCNPJ
  // may load the certificate, and so may raise its errors.
  nfe::ValidarCNPJCertificado(cnpjDocumento, CertCNPJ());
}

std::string TDFeSSL::Assinar(std::string_view conteudoXML, std::string_view docElement, std::string_view infElement,
                             std::string_view signatureNode, std::string_view selectionNamespaces,
                             std::string_view idSignature, std::string_view idAttr) {
  std::string texto(conteudoXML);
  // The hook may prepare the text; what it leaves is signed all the same.
  if (antesDeAssinar_) antesDeAssinar_(texto, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
  // Fetched after the hook, so that a hook which changes a certificate setting neither invalidates
  // this reference nor signs with the former certificate.
  const TCertificadoOpenSSL& certificado = CertificadoEmVigor();
  return AssinarXML(texto, AlvoAssinatura{docElement, infElement, idAttr, idSignature}, sslDgst_,
                    certificado.Certificado(), certificado.Chave());
}

std::string TDFeSSL::AssinarCada(std::string_view conteudoXML, std::string_view docElement,
                                 std::string_view infElement) {
  // The hook of Assinar is not called here; the text is signed as given, with the default Id
  // attribute.
  const TCertificadoOpenSSL& certificado = CertificadoEmVigor();
  return AssinarCadaXML(conteudoXML, AlvoAssinatura{docElement, infElement, {}, {}}, sslDgst_,
                        certificado.Certificado(), certificado.Chave());
}

bool TDFeSSL::VerificarAssinatura(std::string_view conteudoXML, std::string& msgErro, std::string_view infElement,
                                  std::string_view, std::string_view, std::string_view idSignature,
                                  std::string_view idAttr) {
  return VerificarAssinaturaXML(conteudoXML, AlvoAssinatura{{}, infElement, idAttr, idSignature}, msgErro);
}

bool TDFeSSL::Validar(std::string_view conteudoXML, const std::filesystem::path& arqSchema, std::string& msgErro) {
  return ValidarSchemaXML(conteudoXML, arqSchema, msgErro);
}

std::string TDFeSSL::CalcHash(std::string_view dados, TSSLDgst digest, TSSLHashOutput modoSaida, bool assina) {
  // Only a signed digest asks for the certificate; with `assina` false the null key lets hashing
  // work with none configured.
  return nfe::CalcHash(dados, digest, modoSaida, assina ? CertificadoEmVigor().Chave() : nullptr);
}

std::string TDFeSSL::CalcHMAC(std::string_view mensagem, std::string_view chave, TSSLDgst digest) const {
  return nfe::CalcHMAC(mensagem, chave, digest);
}

}  // namespace kvt::nfe
