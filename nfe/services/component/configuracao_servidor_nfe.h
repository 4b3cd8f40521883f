#pragma once
// What the server's settings file says of the NF-e web services, set once
// at start and read by every component made afterwards as its defaults:
// the schema folder, the operator's service-URL table, the documents'
// folder, the authorities trusted for the tax authorities' servers and for
// the signers of suppliers' notes, the proxy and the token's module.

#include <string>

#include "nfe/services/ssl/senha_protegida.h"

namespace kvt::nfe {

struct ConfiguracaoServidorNFe {
  std::string pastaSchemas;  // empty: the official schemas shipped
  std::string moduloPKCS11;
  std::string arquivoCA;        // empty: the system's store
  // The hierarchy the signer of a supplier's note must chain through (PEM:
  // roots and intermediate authorities); empty: none is configured, and
  // suppliers' notes are refused (never the system's store).
  std::string arquivoCAAssinantes;
  std::string arquivoServicos;  // empty: "KVTNFeServicos.ini" in the component's base folder
  std::string pastaDocumentos;  // empty: "Docs" in the component's base folder
  std::string proxyHost, proxyPort, proxyUsuario;
  TSenhaProtegida proxySenha;
};

void DefinirConfiguracaoServidorNFe(ConfiguracaoServidorNFe configuracao);
ConfiguracaoServidorNFe ConfiguracaoServidorNFeAtual();

// "host:port" split at its last colon; a text without a port gives the host alone.
void SepararProxy(const std::string& proxy, std::string& host, std::string& porta);

}  // namespace kvt::nfe
