/*
 * Loads the service-URL table and resolves a service to its address, namespace, SOAP action and
 * version. LerServicoDeParams forms a section name and has LerSecao search it; while no address
 * turns up, it moves to the section named by "Usar" and searches again. Each search ends in
 * LerServicoChaveDeParams, which picks the best versioned key. Carregar has to run first, since
 * the lookups read only what it put in ini_.
 */
#include "nfe/services/endpoints/tabela_servicos.h"

#include <fstream>
#include <set>
#include <sstream>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/endpoints/versao_servico.h"

namespace kvt::nfe {
namespace {

bool ComecaSemCaixa(std::string_view texto, std::string_view prefixo) {
  return texto.size() >= prefixo.size() && core::EqualsIgnoreAsciiCase(texto.substr(0, prefixo.size()), prefixo);
}

std::string Aspas(std::string_view texto) { return "\"" + std::string(texto) + "\""; }

}  // namespace

std::string TextoTabelaServicos(const std::filesystem::path& arquivoServicos) {
  std::error_code erro;
  // The error_code form keeps a path that cannot be examined from throwing; it then counts as no
  // file and the built-in table is used.
  if (arquivoServicos.empty() || !std::filesystem::is_regular_file(arquivoServicos, erro)) {
    return std::string(TextoServicosEmbutido());
  }
  std::ifstream in(arquivoServicos, std::ios::binary);
  std::ostringstream texto;
  texto << in.rdbuf();
  // Catches a file that exists but cannot be opened. An empty file marks only the output stream as
  // failed, so it yields an empty text and no exception.
  if (!in) throw EKVTDFeException("Erro ao ler o arquivo de serviços: " + arquivoServicos.string());
  return texto.str();
}

void TTabelaServicos::Carregar(std::string_view texto) {
  ini_.Carregar(texto);
  // Set after the load, so an exception from it leaves the flag as it was.
  carregada_ = true;
}

void TTabelaServicos::LerServicoChaveDeParams(std::string_view NomeSessao, std::string_view NomeServico,
                                              double& Versao, std::string& URL) const {
  URL.clear();
  const TIniMemoria::Secao* secao = ini_.ProcurarSecao(NomeSessao);
  if (secao == nullptr) return;
  // Keys and versions are compared without regard to case or written form,
  // so "NFeAutorizacao_4.00" and "NfeAutorizacao_4.0" both answer 4.00.
  const std::string prefixo = std::string(NomeServico) + "_";
  // Whole hundredths make the comparisons exact, which doubles would not guarantee: 4.00 is
  // compared as 400.
  const int desejada = VersaoEmCentesimos(Versao);
  const TIniMemoria::Chave* melhor = nullptr;
  int versaoMelhor = 0;
  for (const TIniMemoria::Chave& chave : secao->chaves) {
    // A key left empty offers no address, so it is no candidate either.
    if (chave.valor.empty() || !ComecaSemCaixa(chave.nome, prefixo)) continue;
    const int versao = VersaoEmCentesimos(TextoParaVersao(std::string_view(chave.nome).substr(prefixo.size())));
    if (versao == desejada) {
      melhor = &chave;
      versaoMelhor = versao;
      break;
    }
    // Keeps the highest version not above the wanted one, in whatever order the keys stand. With
    // 400 wanted and keys for 200, 310 and 500, it takes 200, replaces it with 310 and passes over
    // 500.
    if (versao > versaoMelhor && versao <= desejada) {
      melhor = &chave;
      versaoMelhor = versao;
    }
  }
  // Stays 0 when no versioned key fits, which tells the caller that the address, if there is one,
  // came from the key without version.
  Versao = versaoMelhor / 100.0;
  URL = melhor != nullptr ? melhor->valor : ini_.Ler(NomeSessao, NomeServico);
}

void TTabelaServicos::LerDeParams(std::string_view NomeSessao, std::string_view NomeServico, double& Versao,
                                  std::string& Servico) const {
  LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TTabelaServicos::LerSecao(std::string_view secao, std::string_view nomeServico, double& versao,
                               std::string& url, std::string& servico, std::string& soapAction) const {
  LerServicoChaveDeParams(secao, nomeServico, versao, url);
  // Cleared first because the searches below are skipped when the section names no WSDL or
  // SoapAction section, and values from a section visited earlier must not remain.
  servico.clear();
  soapAction.clear();
  // The namespace and the action are looked up for the version the address
  // was found in; a section that lacks them leaves that version standing.
  const std::string secaoWSDL = ini_.Ler(secao, "WSDL");
  double versaoWSDL = versao;
  if (!secaoWSDL.empty()) LerDeParams(secaoWSDL, nomeServico, versaoWSDL, servico);
  const std::string secaoSoap = ini_.Ler(secao, "SoapAction");
  double versaoSoap = versao;
  if (!secaoSoap.empty()) LerDeParams(secaoSoap, nomeServico, versaoSoap, soapAction);
}

void TTabelaServicos::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF,
                                         TnfeTipoAmbiente TipoAmbiente, std::string_view NomeServico,
                                         double& Versao, std::string& URL, std::string& Servico,
                                         std::string& SoapAction, const VersaoDoSchema& versaoDoSchema) const {
  if (ModeloDFe.empty()) throw EKVTDFeException("ModeloDFe não pode ser vazio");
  if (UF.empty()) throw EKVTDFeException("UF não pode ser vazia");
  // Model "NFCe" in state "SP" gives "NFCe_SP_P" for production, and "NFCe_SP_H" for any other
  // environment.
  std::string secao = std::string(ModeloDFe) + "_" + std::string(UF) + "_" + (TipoAmbiente == taProducao ? "P" : "H");
  // The search overwrites its version argument, so it works on a copy and Versao keeps the wanted
  // version for later sections.
  double versao = Versao;
  LerSecao(secao, NomeServico, versao, URL, Servico, SoapAction);
  std::set<std::string> visitadas;
  while (URL.empty()) {
    // Links are compared in upper case, so a loop is noticed even when its sections are spelled in
    // different case. Without this check, two sections naming each other would never end the
    // search.
    if (!visitadas.insert(core::UpperAscii(secao)).second) {
      throw EKVTDFeException("Redirecionamento circular detectado: Sessão " + Aspas(secao) + " no arquivo " +
                             Aspas(nomeRecurso_));
    }
    if (ini_.ProcurarSecao(secao) == nullptr) {
      throw EKVTDFeException("Sessão " + Aspas(secao) + ", não encontrada no arquivo " + Aspas(nomeRecurso_));
    }
    const std::string usar = ini_.Ler(secao, "Usar");
    if (usar.empty()) {
      throw EKVTDFeException("URL para o serviço " + Aspas(NomeServico) + " não encontrada na sessão " +
                             Aspas(secao) + " no arquivo " + Aspas(nomeRecurso_));
    }
    secao = usar;
    // The failed search has set the copy to the version it found, or 0, so the next section must
    // start again from the wanted one.
    versao = Versao;
    LerSecao(secao, NomeServico, versao, URL, Servico, SoapAction);
  }
  if (versaoDoSchema) {
    // The schema is asked about the version wanted by the caller, not the one the address was
    // found under, and its answer takes precedence when above 0.
    const double versaoSchema = versaoDoSchema(NomeServico, Versao);
    if (versaoSchema > 0) versao = versaoSchema;
  }
  // A version of 0 means the address came from a key without version, so the caller's value
  // stands. When an exception is thrown above, Versao is also unchanged, but the output texts may
  // already have been cleared.
  if (versao > 0) Versao = versao;
}

// For callers that need only the address and version; the namespace and action are still looked
// up, then dropped.
void TTabelaServicos::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF,
                                         TnfeTipoAmbiente TipoAmbiente, std::string_view NomeServico,
                                         double& Versao, std::string& URL,
                                         const VersaoDoSchema& versaoDoSchema) const {
  std::string servico;
  std::string soapAction;
  LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction, versaoDoSchema);
}

}  // namespace kvt::nfe
