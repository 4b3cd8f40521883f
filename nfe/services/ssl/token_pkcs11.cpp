#include "nfe/services/ssl/token_pkcs11.h"

#include <libp11.h>
#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <mutex>

#include "core/text/format.h"
#include "nfe/model/fiscal/excecoes_dfe.h"

namespace kvt::nfe {
namespace {

// One module loaded for the process. Loading a module twice, or unloading
// it while another certificate of it still signs, would finalise the token
// library under that certificate's feet: every user shares this one.
class ModuloCarregado {
 public:
  explicit ModuloCarregado(const std::string& caminho) : contexto_(PKCS11_CTX_new()) {
    if (contexto_ == nullptr) throw std::bad_alloc();
    if (PKCS11_CTX_load(contexto_, caminho.c_str()) != 0) {
      PKCS11_CTX_free(contexto_);
      throw EKVTDFeException(core::Format("Não foi possível carregar o módulo PKCS#11: %s", caminho));
    }
    if (PKCS11_enumerate_slots(contexto_, &slots_, &quantidade_) != 0) {
      PKCS11_CTX_unload(contexto_);
      PKCS11_CTX_free(contexto_);
      throw EKVTDFeException(core::Format("Não foi possível ler os slots do módulo PKCS#11: %s", caminho));
    }
  }
  ~ModuloCarregado() {
    PKCS11_release_all_slots(contexto_, slots_, quantidade_);
    PKCS11_CTX_unload(contexto_);
    PKCS11_CTX_free(contexto_);
  }
  ModuloCarregado(const ModuloCarregado&) = delete;
  ModuloCarregado& operator=(const ModuloCarregado&) = delete;

  std::mutex trava;
  PKCS11_SLOT* Slot(unsigned int i) const { return slots_ + i; }
  unsigned int Quantidade() const { return quantidade_; }

 private:
  PKCS11_CTX* contexto_;
  PKCS11_SLOT* slots_ = nullptr;
  unsigned int quantidade_ = 0;
};

std::shared_ptr<ModuloCarregado> Modulo(const std::filesystem::path& caminho) {
  static std::mutex trava;
  static std::map<std::string, std::weak_ptr<ModuloCarregado>> modulos;
  const std::string chave = caminho.lexically_normal().string();
  std::lock_guard guarda(trava);
  if (std::shared_ptr<ModuloCarregado> existente = modulos[chave].lock()) return existente;
  auto novo = std::make_shared<ModuloCarregado>(chave);
  modulos[chave] = novo;
  return novo;
}

// The key's secret exponent stays on the token, and the key object holds
// none: the signature library, which asks for it to tell a private key from
// a public one, would refuse to sign. A placeholder exponent answers it;
// signing never reads it, as the token's own method (libp11's) does every
// private operation, so the key is never usable without the token.
void MarcarChavePrivada(EVP_PKEY* chave) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  RSA* rsa = const_cast<RSA*>(EVP_PKEY_get0_RSA(chave));
  if (rsa == nullptr || RSA_get0_d(rsa) != nullptr) return;
  BIGNUM* marcador = BN_new();
  if (marcador == nullptr || BN_set_word(marcador, 1) != 1 || RSA_set0_key(rsa, nullptr, nullptr, marcador) != 1) {
    BN_free(marcador);
  }
#pragma GCC diagnostic pop
}

}  // namespace

TCertificadoOpenSSL CarregarCertificadoDoToken(const std::filesystem::path& modulo, std::string_view numeroSerie,
                                               const TSenhaProtegida& pin) {
  const std::string serie = NormalizarNumeroSerie(numeroSerie);
  if (serie.empty()) throw EKVTDFeException("Número de Série do Certificado Digital não especificado !");
  std::shared_ptr<ModuloCarregado> carregado = Modulo(modulo);
  std::lock_guard guarda(carregado->trava);
  for (unsigned int s = 0; s < carregado->Quantidade(); ++s) {
    PKCS11_SLOT* slot = carregado->Slot(s);
    if (slot->token == nullptr || !slot->token->initialized) continue;
    PKCS11_CERT* certificados = nullptr;
    unsigned int quantidade = 0;
    if (PKCS11_enumerate_certs(slot->token, &certificados, &quantidade) != 0) continue;
    for (unsigned int c = 0; c < quantidade; ++c) {
      PKCS11_CERT* certificado = certificados + c;
      if (certificado->x509 == nullptr || LerDadosCertificado(certificado->x509).NumeroSerie != serie) continue;
      // The PIN is checked by the token itself, every time a certificate is
      // opened, even when an earlier one left the slot logged in.
      std::string textoPin(pin.Valor());
      const int login = PKCS11_login(slot, 0, textoPin.c_str());
      OPENSSL_cleanse(textoPin.data(), textoPin.size());
      if (login != 0) throw EKVTDFeException("Senha do Certificado Digital inválida");
      PKCS11_KEY* chave = PKCS11_find_key(certificado);
      ChavePtr privada(chave == nullptr ? nullptr : PKCS11_get_private_key(chave));
      if (!privada) throw EKVTDFeExceptionNoPrivateKey("Certificado Digital sem chave privada no token");
      MarcarChavePrivada(privada.get());
      X509Ptr x509(X509_dup(certificado->x509));
      return TCertificadoOpenSSL::DoToken(std::move(x509), std::move(privada), carregado);
    }
  }
  throw EKVTDFeException("Certificado Digital não encontrado!");
}

}  // namespace kvt::nfe
