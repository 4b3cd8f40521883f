#include "server/attachments/arquivo_anexo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "core/errors/excecoes_web_service.h"
#include "core/files/arquivo_comum.h"
#include "core/files/arquivos_privados.h"
#include "core/files/gravacao_arquivo.h"
#include "core/log/server_log.h"
#include "core/tables/tamanho_resposta.h"
#include "server/attachments/texto_base64.h"
#include "server/settings/configuracoes_globais.h"

namespace kvt::server {
namespace {

constexpr const char kFalhaLeitura[] = "Não foi possível ler o arquivo do anexo no servidor.";

void RemoverSeExistir(const std::filesystem::path& arquivo) {
  std::error_code erro;
  std::filesystem::remove(arquivo, erro);
}

}  // namespace

std::filesystem::path PastaAnexos() { return INIWS()->PastaAnexos; }

// Attachments are the company's documents: the folder is the server's
// alone, as its backups are.
void CriarPastaAnexos(const std::filesystem::path& pasta) {
  if (pasta.empty()) throw core::TExcecoesWebService(kFalhaPastaAnexos);
  try {
    core::CriarPastaPrivada(pasta);
  } catch (const core::ErroGravacaoArquivo& e) {
    // The folder is named to the operator, in the log; the client is told
    // the attachment cannot be kept.
    core::AddLog("%s", e.what());
    throw core::TExcecoesWebService(kFalhaPastaAnexos);
  }
}

std::filesystem::path CaminhoAnexo(const std::filesystem::path& pasta, int chave) {
  return pasta / (std::to_string(chave) + ".att");
}

namespace {

// The reply of RespostaArquivoAnexo, a piece per block of the file read.
class PedacosArquivoAnexo : public rest::CorpoEmPedacos {
 public:
  explicit PedacosArquivoAnexo(std::FILE* arquivo) : arquivo_(arquivo, &std::fclose), bloco_(kBlocoLeituraAnexo) {
    // Each Base64 line of 76 characters gains its break as the four characters \r\n.
    pedaco_.reserve(kBlocoLeituraAnexo + kBlocoLeituraAnexo / 16 + 8);
  }

  std::string_view Proximo() override {
    pedaco_.clear();
    if (fim_) return {};
    if (!comecou_) {
      pedaco_ += "[\"";
      comecou_ = true;
    }
    // A block that gives nothing yet (a break cut at its end) is followed by the next one.
    while (!fim_ && pedaco_.size() <= 2) {
      const std::size_t lidos = std::fread(bloco_.data() + guardados_, 1, bloco_.size() - guardados_, arquivo_.get());
      if (lidos == 0) {
        if (std::ferror(arquivo_.get())) throw core::TExcecoesWebService(kFalhaLeitura);
        AcrescentarLinhasJson(pedaco_, std::string_view(bloco_.data(), guardados_));
        pedaco_ += "\"]";
        fim_ = true;
        break;
      }
      const std::size_t cheio = guardados_ + lidos;
      const std::size_t tomados = AcrescentarPedacoLinhasJson(pedaco_, std::string_view(bloco_.data(), cheio));
      guardados_ = cheio - tomados;
      std::memmove(bloco_.data(), bloco_.data() + tomados, guardados_);
    }
    return pedaco_;
  }

  // Back to the file's first byte, as if nothing had been read: the reply
  // measured is then sent from the same opening. (An attachment's file is
  // never written in place, only replaced by a rename.)
  void Recomecar() {
    if (std::fseek(arquivo_.get(), 0, SEEK_SET) != 0) throw core::TExcecoesWebService(kFalhaLeitura);
    guardados_ = 0;
    comecou_ = false;
    fim_ = false;
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> arquivo_;
  // The file is read in blocks that stay in the cache while they are turned
  // into the reply.
  std::vector<char> bloco_;
  std::size_t guardados_ = 0;  // bytes of the last block that start the next one
  std::string pedaco_;
  bool comecou_ = false;
  bool fim_ = false;
};

constexpr char kRespostaAnexo[] = "TdmServerAnexos.GetAnexoBase64";
constexpr char kAnexoInteiro[] =
    "Um anexo vai inteiro numa resposta: este só pode ser lido com um TamanhoMaximoRespostaMB maior nas "
    "configurações do servidor.";

// The file opened once, never through a link: what is measured is what is
// sent, even when the file is replaced meanwhile. Null when it is missing.
std::unique_ptr<PedacosArquivoAnexo> AbrirPedacos(const std::filesystem::path& caminho, std::uintmax_t& bytes) {
  int descritor = -1;
  try {
    descritor = core::AbrirArquivoComum(caminho, core::ModoAbertura::Leitura);
  } catch (const core::ErroArquivoNaoComum& e) {
    core::AddLog("%s", e.what());
    throw core::TExcecoesWebService(kFalhaLeitura);
  } catch (const std::system_error&) {
    throw core::TExcecoesWebService(kFalhaLeitura);
  }
  if (descritor < 0) return nullptr;
  struct stat estado {};
  if (::fstat(descritor, &estado) != 0) {
    ::close(descritor);
    throw core::TExcecoesWebService(kFalhaLeitura);
  }
  std::FILE* arquivo = ::fdopen(descritor, "rb");
  if (!arquivo) {
    ::close(descritor);
    throw core::TExcecoesWebService(kFalhaLeitura);
  }
  bytes = static_cast<std::uintmax_t>(estado.st_size);
  return std::make_unique<PedacosArquivoAnexo>(arquivo);
}

// The reply is held to the answer bound before its first byte leaves. The
// file's size settles most files at once (a byte of it takes one to six on
// the wire); only a file between the two bounds is read once more, without
// being kept, to count what its reply sends, and then read again from its
// start to be sent.
void ConferirTamanhoAnexo(PedacosArquivoAnexo& pedacos, std::uintmax_t bytes) {
  const std::size_t limite = core::TamanhoMaximoResposta();
  constexpr std::uintmax_t kMoldura = 4;  // ["..."]
  if (bytes + kMoldura > limite) core::RecusarRespostaGrande(kRespostaAnexo, kAnexoInteiro);
  if (6 * bytes + kMoldura <= limite) return;
  std::size_t enviados = 0;
  for (std::string_view pedaco = pedacos.Proximo(); !pedaco.empty(); pedaco = pedacos.Proximo()) {
    enviados += pedaco.size();
    core::ConferirTamanhoResposta(enviados, kRespostaAnexo, kAnexoInteiro);
  }
  pedacos.Recomecar();
}

}  // namespace

std::unique_ptr<rest::CorpoEmPedacos> RespostaArquivoAnexo(const std::filesystem::path& pasta, int chave) {
  std::uintmax_t bytes = 0;
  std::unique_ptr<PedacosArquivoAnexo> pedacos = AbrirPedacos(CaminhoAnexo(pasta, chave), bytes);
  if (pedacos) ConferirTamanhoAnexo(*pedacos, bytes);
  return pedacos;
}

GravacaoAnexo::GravacaoAnexo(const std::filesystem::path& pasta, int chave, std::string_view base64, bool emLinhasCRLF)
    : destino_(CaminhoAnexo(pasta, chave)) {
  // Clients send the lines as they are kept: such a text is written as it came.
  std::string normalizadas;
  if (!emLinhasCRLF) normalizadas = LinhasComCRLF(base64);
  const std::string_view linhas = normalizadas.empty() ? base64 : std::string_view(normalizadas);
  try {
    gravacao_ = std::make_unique<core::GravacaoArquivo>(destino_);
    gravacao_->Escrever(linhas);
  } catch (const core::ErroGravacaoArquivo& e) {
    throw core::TExcecoesWebService("%s", e.what());
  }
}

GravacaoAnexo::~GravacaoAnexo() {
  if (mantido_ || !publicado_) return;  // an unpublished file goes with its GravacaoArquivo
  RemoverSeExistir(destino_);
}

void GravacaoAnexo::Publicar() {
  try {
    gravacao_->Publicar();
  } catch (const core::ErroGravacaoArquivo& e) {
    throw core::TExcecoesWebService("%s", e.what());
  }
  publicado_ = true;
}

}  // namespace kvt::server
