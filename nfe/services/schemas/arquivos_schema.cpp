/*
 * Picks the XSD file for a schema name and version out of a cached list of file names.
 * LocalizarArquivoSchema refreshes the list through LerPasta when needed, tries the exact name,
 * and then falls back to the highest version not above the wanted one, read from the names by
 * ExtrairVersaoDoNomeSchema. The list is a member without a lock, so one object serves one thread
 * at a time.
 */
#include "nfe/services/schemas/arquivos_schema.h"

#include <algorithm>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/endpoints/versao_servico.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kExtensao = ".xsd";

bool TerminaSemCaixa(std::string_view texto, std::string_view sufixo) {
  return texto.size() >= sufixo.size() && core::EqualsIgnoreAsciiCase(texto.substr(texto.size() - sufixo.size()), sufixo);
}

bool ComecaSemCaixa(std::string_view texto, std::string_view prefixo) {
  return texto.size() >= prefixo.size() && core::EqualsIgnoreAsciiCase(texto.substr(0, prefixo.size()), prefixo);
}

// The folder as messages and results write it: with a trailing "/".
std::string PastaComBarra(const std::filesystem::path& pasta) {
  std::string texto = pasta.string();
  if (texto.empty() || texto.back() != '/') texto += '/';
  return texto;
}

}  // namespace

double ExtrairVersaoDoNomeSchema(std::string_view nomeArquivo) {
  const std::size_t inicio = nomeArquivo.find(kSeparadorVersaoSchema);
  if (inicio == std::string_view::npos) return 0;
  std::string_view versao = nomeArquivo.substr(inicio + kSeparadorVersaoSchema.size());
  if (TerminaSemCaixa(versao, kExtensao)) versao.remove_suffix(kExtensao.size());
  return TextoParaVersao(versao);
}

void TArquivosSchema::LerPasta(const std::filesystem::path& pasta) {
  pasta_ = pasta;
  nomes_.clear();
  std::error_code erro;
  // The error_code forms keep a missing folder from throwing here; the list stays empty and the
  // caller raises its own exception.
  for (std::filesystem::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
    const std::string nome = it->path().filename().string();
    if (TerminaSemCaixa(nome, kExtensao) && it->is_regular_file(erro)) nomes_.push_back(nome);
  }
  // Directory order is unspecified; sorting makes the choice repeatable when two names carry the
  // same version.
  std::sort(nomes_.begin(), nomes_.end());
}

void TArquivosSchema::LocalizarArquivoSchema(const std::filesystem::path& pasta, std::string_view nomeSchema,
                                             double& versao, std::string& arquivo) {
  // Returns before the clear below, so both output arguments keep what the caller had in them.
  if (nomeSchema.empty()) return;
  arquivo.clear();
  // An empty list is read again even for the same folder, so files put there later are found.
  if (pasta != pasta_ || nomes_.empty()) LerPasta(pasta);
  if (nomes_.empty()) throw EKVTDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + PastaComBarra(pasta));

  const std::string prefixo = std::string(nomeSchema) + std::string(kSeparadorVersaoSchema);
  const std::string desejado =
      versao != 0 ? prefixo + VersaoParaTexto(versao) + std::string(kExtensao) : std::string(nomeSchema) + ".xsd";
  const auto exato = std::find_if(nomes_.begin(), nomes_.end(),
                                  [&](const std::string& n) { return core::EqualsIgnoreAsciiCase(n, desejado); });
  if (exato != nomes_.end()) {
    arquivo = PastaComBarra(pasta) + *exato;
    return;
  }
  if (versao <= 0) return;
  // Whole hundredths avoid comparing doubles: for a wanted 4.00 the limit is 400, and of files at
  // 2.00, 3.10 and 5.00 the one at 310 wins.
  const int limite = VersaoEmCentesimos(versao);
  const std::string* melhor = nullptr;
  int versaoMelhor = 0;
  for (const std::string& nome : nomes_) {
    if (!ComecaSemCaixa(nome, prefixo)) continue;
    const int candidata = VersaoEmCentesimos(ExtrairVersaoDoNomeSchema(nome));
    if (candidata > versaoMelhor && candidata <= limite) {
      melhor = &nome;
      versaoMelhor = candidata;
    }
  }
  // With no candidate this sets 0, and arquivo stays empty from the clear above.
  versao = versaoMelhor / 100.0;
  if (melhor != nullptr) arquivo = PastaComBarra(pasta) + *melhor;
}

}  // namespace kvt::nfe
