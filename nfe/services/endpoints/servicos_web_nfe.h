#pragma once
// The tax authorities' NF-e web services of layout 4.00: for each key of the
// service-URL table, the service's name (which, after the schema namespace
// and "/wsdl/", makes its namespace), the older names used before 4.00, the
// SOAP operation and the request and answer documents.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kvt::nfe {

inline constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

struct ServicoWebNFe {
  std::string_view chaveTabela;  // key of the service-URL table
  std::string_view servico;      // layout 4.00 name
  std::array<std::string_view, 2> servicosAnteriores;
  std::string_view operacao;  // appended to the namespace for the SOAP action
  std::string_view pedido;
  std::string_view resposta;
};

inline constexpr ServicoWebNFe kServicosWebNFe[] = {
    {"NfeStatusServico", "NFeStatusServico4", {"NfeStatusServico2", ""}, "/nfeStatusServicoNF", "consStatServ",
     "retConsStatServ"},
    {"NfeAutorizacao", "NFeAutorizacao4", {"NfeAutorizacao", "NfeRecepcao2"}, "/nfeAutorizacaoLote", "enviNFe",
     "retEnviNFe"},
    {"NfeRetAutorizacao", "NFeRetAutorizacao4", {"NfeRetAutorizacao", "NfeRetRecepcao2"}, "/nfeRetAutorizacaoLote",
     "consReciNFe", "retConsReciNFe"},
    {"NfeConsultaProtocolo", "NFeConsultaProtocolo4", {"NfeConsulta2", ""}, "/nfeConsultaNF", "consSitNFe",
     "retConsSitNFe"},
    {"NfeInutilizacao", "NFeInutilizacao4", {"NfeInutilizacao2", ""}, "/nfeInutilizacaoNF", "inutNFe", "retInutNFe"},
    {"NfeConsultaCadastro", "CadConsultaCadastro4", {"CadConsultaCadastro2", ""}, "/consultaCadastro", "ConsCad",
     "retConsCad"},
    {"RecepcaoEvento", "NFeRecepcaoEvento4", {"RecepcaoEvento", ""}, "/nfeRecepcaoEvento", "envEvento",
     "retEnvEvento"},
    {"NfeConsultaDest", "NfeConsultaDest", {"", ""}, "/nfeConsultaNFDest", "consNFeDest", "retConsNFeDest"},
    {"NfeDownloadNF", "NfeDownloadNF", {"", ""}, "/nfeDownloadNF", "downloadNFe", "retDownloadNFe"},
    {"AdministrarCSCNFCe", "CscNFCe", {"", ""}, "/admCscNFCe", "admCscNFCe", "retAdmCscNFCe"},
    {"NFeDistribuicaoDFe", "NFeDistribuicaoDFe", {"", ""}, "/nfeDistDFeInteresse", "distDFeInt", "retDistDFeInt"},
};

// The authorisation's operation when the batch travels compressed.
inline constexpr std::string_view kSufixoOperacaoCompactada = "ZIP";

// The entry of a key of the service-URL table (ASCII case ignored).
std::optional<ServicoWebNFe> ServicoWebDaChave(std::string_view chaveTabela);

// The service's namespace: the schema namespace + "/wsdl/" + the name.
std::string NamespaceServico(std::string_view servico);
// The SOAP action: the namespace followed by the operation.
std::string SoapActionServico(const ServicoWebNFe& servico);

// The name of the request schema of a service of the URL table ("Nfe",
// "consSitNFe", "envEvento"); empty when the name is no known service.
std::string NomeServicoParaSchemaNFe(std::string_view nomeServico);

}  // namespace kvt::nfe
