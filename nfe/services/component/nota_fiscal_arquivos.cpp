// Where a note's files go and how they are written: always through the
// component, whose writer takes a plain file name under a folder.

#include <filesystem>

#include "core/text/ascii.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/gravacao_documento.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/notas_fiscais.h"

namespace kvt::nfe {
namespace {

// Both separators count on every platform, so a Windows-style path is recognised anywhere.
bool TemPasta(const std::string& nome) { return nome.find_first_of("/\\") != std::string::npos; }

// An empty folder stays empty; adding a slash would turn it into the root. For example, notas
// becomes notas/ and notas/ is unchanged.
std::string ComBarra(std::string pasta) {
  if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
  return pasta;
}

// Writes `conteudo` as the file `caminho` names, through the component.
void GravarNoCaminho(TKVTDFe& componente, const std::string& caminho, const std::string& conteudo) {
  // For xml/a.xml the name is a.xml and the folder xml. A bare name gives an empty folder, which
  // GravarArquivo replaces with PathSalvar.
  const std::filesystem::path p(caminho);
  componente.GravarArquivo(p.filename().string(), conteudo, p.parent_path().string());
}

// A TXT file: the text as it is, no XML declaration put in front.
void GravarTextoNoCaminho(TKVTDFe& componente, const std::string& caminho, const std::string& conteudo) {
  const std::filesystem::path p(caminho);
  // This path bypasses GravarArquivo, so it repeats the name check, the default folder and the
  // error text. The check is outside the try, so a bad name raises as it comes, without the saving
  // prefix.
  ValidarNomeArquivoDocumento(p.filename().string());
  const std::string pasta =
      p.parent_path().empty() ? componente.Configuracoes().Arquivos().PathSalvar() : p.parent_path().string();
  try {
    GravarDocumento(pasta, p.filename().string(), conteudo, true);
  } catch (const std::exception& e) {
    componente.GerarException("Erro ao salvar.", &e);
  }
}

}  // namespace

// An empty name becomes the 44-character key plus -nfe.xml, and any other key length raises. A
// name that already holds a folder wins over PathArquivo. With neither folder given, the settings
// choose one from the date, issuer and model.
std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
  if (NomeArquivo.empty()) {
    const std::string chave = NumID();
    if (chave.size() != 44) throw EKVTNFeException("ID Inválido. Impossível Salvar XML");
    NomeArquivo = chave + "-nfe.xml";
  }
  if (TemPasta(NomeArquivo)) return NomeArquivo;
  if (PathArquivo.empty()) {
    TConfiguracoesNFe& c = Configuracoes();
    TArquivosConfNFe& arquivos = c.Arquivos();
    // With EmissaoPathNFe on, a note issued on 31 January and saved on 1 February is filed by the
    // January date; otherwise by the clock's.
    const core::DateTime data = arquivos.EmissaoPathNFe() ? NFe.Ide.dEmi : Componente().Agora();
    PathArquivo = arquivos.GetPathNFe(data, NFe.Emit.CNPJCPF, NFe.Ide.modelo);
  }
  return ComBarra(PathArquivo) + NomeArquivo;
}

// Existing XML is written as it stands, and is generated only when there is none. NomeArq is set
// after the write, so a failed one leaves the former name.
bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
  if (xmlOriginal_.empty()) GerarXML();
  const std::string nome = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  GravarNoCaminho(Componente(), nome, xmlOriginal_);
  NomeArq = nome;
  return true;
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
  const std::string nome = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  const std::string txt = GerarTXT();
  // The calculated name ends in .xml by default, so the extension is replaced: key-nfe.xml is
  // written as key-nfe.txt.
  GravarTextoNoCaminho(Componente(), std::filesystem::path(nome).replace_extension(".txt").string(), txt);
  NomeArq = nome;
  return true;
}

bool NotaFiscal::GravarStream(std::string& AStream) {
  if (xmlOriginal_.empty()) GerarXML();
  AStream = xmlOriginal_;
  return true;
}

// A path ending in a separator has an empty file name, so each note is named after its own key.
// Files written before an exception stay on disk.
bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo) {
  const std::filesystem::path p(APathNomeArquivo);
  for (auto& nota : notas_) {
    if (!nota->GravarXML(p.filename().string(), p.parent_path().string())) return false;
  }
  return true;
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
  std::vector<std::string> linhas;
  for (auto& nota : notas_) {
    std::string txt = nota->GerarTXT();
    if (!txt.empty()) linhas.push_back(std::move(txt));
  }
  // Returns before the component is needed, so no file is created when no note yields text.
  if (linhas.empty()) return false;
  std::string texto = "NOTA FISCAL|" + std::to_string(Count());
  for (const std::string& linha : linhas) {
    // Each note starts on a new line, and its trailing line breaks are then trimmed, so a text
    // ending in two breaks leaves no blank line before the next note.
    texto += "\r\n";
    texto += linha;
    while (texto.ends_with("\r\n")) texto.resize(texto.size() - 2);
  }
  texto += "\r\n";
  TKVTDFe& componente = ComponenteObrigatorio();
  const std::string caminho = APathNomeArquivo.empty()
                                  ? ComBarra(componente.Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT"
                                  : APathNomeArquivo;
  GravarTextoNoCaminho(componente, caminho, texto);
  return true;
}

}  // namespace kvt::nfe
