#pragma once
// The service-URL table in memory and its lookup: (model, state,
// environment, service, wanted version) -> endpoint URL, WSDL namespace,
// SOAP action and the version actually offered. States served by a shared
// authoriser name its section with "Usar"; the lookup follows those links.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "nfe/model/codes/documento.h"
#include "nfe/model/ini/ini_memoria.h"

namespace kvt::nfe {

// The name the table travels under; the lookup's messages name it, also
// when the table came from an operator's file.
inline constexpr std::string_view kRecursoServicosNFe = "KVTNFeServicos";

// The table shipped inside the program (UTF-8).
std::string_view TextoServicosEmbutido();

// The text of the table in force: the operator's file when it exists (it
// replaces the shipped table whole, nothing is merged), else the shipped one.
std::string TextoTabelaServicos(const std::filesystem::path& arquivoServicos);

// What a service's schema says of the version: given the service name and
// the wanted version, the version of the schema file found (0: none, or the
// service has no schema). The component answers it from its schema folder.
using VersaoDoSchema = std::function<double(std::string_view nomeServico, double versao)>;

class TTabelaServicos {
 public:
  explicit TTabelaServicos(std::string nomeRecurso = std::string(kRecursoServicosNFe))
      : nomeRecurso_(std::move(nomeRecurso)) {}

  void Carregar(std::string_view texto);
  bool Carregada() const { return carregada_; }
  const TIniMemoria& Ini() const { return ini_; }
  const std::string& NomeRecurso() const { return nomeRecurso_; }

  // One section: the key of the wanted version, else the highest version
  // below it, else the key without version. `Versao` becomes the version
  // found (0: none); a missing section leaves both untouched but `URL` empty.
  void LerServicoChaveDeParams(std::string_view NomeSessao, std::string_view NomeServico, double& Versao,
                               std::string& URL) const;
  // The same search, for the sections of WSDL namespaces and SOAP actions.
  void LerDeParams(std::string_view NomeSessao, std::string_view NomeServico, double& Versao,
                   std::string& Servico) const;

  // The full lookup, following "Usar" links; raises EKVTDFeException when the
  // service cannot be found. `Versao` ends as the version available (the
  // schema's when it names one), or keeps the wanted one when none was found.
  void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                          std::string_view NomeServico, double& Versao, std::string& URL, std::string& Servico,
                          std::string& SoapAction, const VersaoDoSchema& versaoDoSchema = {}) const;
  void LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TnfeTipoAmbiente TipoAmbiente,
                          std::string_view NomeServico, double& Versao, std::string& URL,
                          const VersaoDoSchema& versaoDoSchema = {}) const;

 private:
  // Step of the full lookup inside one section: URL, then namespace and
  // SOAP action from the sections the section names.
  void LerSecao(std::string_view secao, std::string_view nomeServico, double& versao, std::string& url,
                std::string& servico, std::string& soapAction) const;

  std::string nomeRecurso_;
  TIniMemoria ini_;
  bool carregada_ = false;
};

}  // namespace kvt::nfe
