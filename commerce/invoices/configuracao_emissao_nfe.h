#pragma once
// What the server's settings file says of issuing NF-e, set once when the
// service starts and read by every issuing request: whether the database
// is a test one (documents go to homologation), the archive folder of the
// issued documents' XML ("PastaXMLs") and the e-mail account the invoice
// mail goes out through ("ContaEmailNFe"), and the web-service timing of
// the settings' section "NFE".

#include <filesystem>

#include "nfe/model/codes/documento.h"

namespace kvt::commerce {

struct ConfiguracaoEmissaoNFe {
  bool baseTeste = true;
  std::filesystem::path pastaXMLs = "XLMs";  // the server makes it absolute, under its base folder
  int contaEmailNFe = 1;
  // Milliseconds before the first query of a batch's result (the tests and
  // benchmarks take 0 against the local tax authority), whether the status
  // service's average time may change it, the result queries of a send and
  // the milliseconds between them, and each exchange's time-out.
  unsigned aguardarConsultaRetMs = 15000;
  bool ajustaAguardaConsultaRet = true;
  unsigned intervaloTentativasMs = 2000;
  int tentativas = 3;
  unsigned timeoutMs = 20000;
};

void DefinirConfiguracaoEmissaoNFe(ConfiguracaoEmissaoNFe configuracao);
ConfiguracaoEmissaoNFe ConfiguracaoEmissaoNFeAtual();

// The environment of the documents: homologation on a test database,
// else production.
nfe::TnfeTipoAmbiente AmbienteNFe(bool baseTeste);
// The one the server works in now, and writes into its own documents.
nfe::TnfeTipoAmbiente AmbienteDoServidor();

}  // namespace kvt::commerce
