#pragma once
// Issuing NF-e in a test: everything of NotaFiscalTeste, plus the local
// tax authority (mutual TLS, the project's schemas) that every component
// the server makes now reaches through its service table and CA, the
// company's test certificate kept in the database under its serial with
// the company's sealed password, an archive folder of the test's own, a
// local SMTP server with the e-mail account the invoice mail goes out
// through, and invoices of the certificate's company that the authority
// authorises.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "commerce/tests/nota_fiscal_teste.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"
#include "testing/rest/cliente_rest.h"
#include "testing/servidor_smtp_local.h"

namespace kvt::commerce::testes {

class EmissaoNFeTeste : public NotaFiscalTeste {
 protected:
  static constexpr const char* kEmailDestinatario = "cliente@kvt.test";
  static constexpr const char* kEmailTeste = "teste@kvt.test";  // "EmailDestinatarioTeste"

  void SetUp() override;
  void TearDown() override;

  // The emitter's state registration of NotaEmissao, valid in SP.
  static constexpr const char* kIEEmitente = "110042490114";

  // An invoice of the certificate's company (homologation, SP) with
  // `itens` items that passes the rules checked before sending and that
  // the authority accepts as it stands; `campos` replace or add header
  // columns.
  int NotaEmissao(int numero, int itens = 1, const nlohmann::json& campos = nlohmann::json::object());

  // An invoice of NotaEmissao transmitted over HTTP and authorised: the
  // server stored its key, emission time and nfeProc (MXML and the
  // archive's "<key>-nfe.xml"). Answers the invoice key; its access key
  // in `chaveAcesso` when given.
  int NotaAutorizada(int numero, std::string* chaveAcesso = nullptr);

  // Invoice `nota` authorised by the authority as a client that sends by
  // itself would have it, nothing stored on the server: its nfeProc, and
  // its access key in `chaveAcesso`. A homologation note unless
  // `baseTeste` is false.
  std::string AutorizadaPeloCliente(int nota, std::string& chaveAcesso, bool baseTeste = true);

  // `xml` with its element `infElement` signed into `docElement` by the test
  // PKI's `certificado`: anyone can sign anything with a certificate of
  // their own.
  static std::string AssinarCom(const kvt::teste::CertificadoPki& certificado, std::string_view xml,
                                std::string_view docElement, std::string_view infElement);

  // The nfeProc of the signed note `assinada` (its NFe element and what
  // comes after) with the protocol `protNFe`.
  static std::string ComProtocolo(const std::string& assinada, const std::string& protNFe);

  // The moment an ISO date-time element of `xml` names (its first), as the
  // database reads it back to the minute ("dd/mm/yyyy hh:nn").
  static std::string MomentoDoXML(const std::string& xml, const std::string& elemento);

  // `xml` with an element named Signature in another namespace, carrying
  // the digest `digest`, before its XML-DSig signature: a decoy for a
  // reader that takes the first element of that name.
  static std::string ComChamariz(const std::string& xml, const std::string& digest);

  // `texto` with its first `de` replaced by `para` (a failure when absent).
  static std::string Trocar(std::string texto, const std::string& de, const std::string& para);

  // An ordinary user: a group without total control and no permission rows.
  kvt::teste::ClienteRest UsuarioComum();

  // The archive folder's file `nome`; empty when missing.
  std::string ArquivoXML(const std::string& nome) const;

  // The e-mail account the invoice mail goes out through (key 1, the
  // local SMTP server), created by SetUp.
  static constexpr int kContaEmail = 1;

  kvt::teste::AutoridadeFiscalLocal autoridade_;
  kvt::teste::ServidorSmtpLocal smtp_;
  kvt::teste::PastaTemporaria pasta_{"kvt-emissao-nfe"};

 private:
  nfe::ConfiguracaoServidorNFe servidorAntes_;
  ConfiguracaoEmissaoNFe emissaoAntes_;
};

}  // namespace kvt::commerce::testes
