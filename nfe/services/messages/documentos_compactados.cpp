/*
 * Unpacks one compressed document into its bytes. Descompactar picks zlib or minizip from the
 * first bytes and passes down the room still left. Both paths add their output block by block
 * through Acrescentar, which stops before a limit is passed. The object keeps the running total of
 * its answer, so one object has to serve all documents of that answer.
 */
#include "nfe/services/messages/documentos_compactados.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/ssl/base64_texto.h"

namespace kvt::nfe {
namespace {

constexpr std::size_t kBloco = 64u * 1024u;

[[noreturn]] void Invalido(std::string_view motivo) {
  throw EKVTDFeException("Documento compactado inválido: " + std::string(motivo));
}

[[noreturn]] void ExcedeLimite() { throw EKVTDFeException(std::string(kMsgDocumentoExcedeLimite)); }

void Acrescentar(std::string& saida, const char* dados, std::size_t tamanho, std::size_t limite) {
  // Compared by subtraction, which cannot wrap because saida never grows past limite. With a limit
  // of 100 and 90 bytes held, a block of 10 fits and one of 11 raises.
  if (tamanho > limite - saida.size()) ExcedeLimite();
  saida.append(dados, tamanho);
}

// gzip or zlib: inflate finds out which from the header.
std::string Inflar(std::string_view bytes, std::size_t limite) {
  z_stream z{};
  // 15 is the largest window, and adding 32 makes zlib detect a gzip or zlib header by itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) Invalido("zlib");
  // Frees zlib's state on each way out, including the exceptions raised inside the loop.
  const std::unique_ptr<z_stream, decltype(&inflateEnd)> fim(&z, &inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  std::string saida;
  char bloco[kBloco];
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(bloco);
    z.avail_out = sizeof bloco;
    r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) Invalido(z.msg != nullptr ? z.msg : "dados truncados");
    Acrescentar(saida, bloco, sizeof bloco - z.avail_out, limite);
    // Input used up with room left in the block means nothing more can come, yet the end mark was
    // not seen. A full block may still have output pending, so it gets another round.
    if (r == Z_OK && z.avail_in == 0 && z.avail_out != 0) Invalido("dados truncados");
  }
  return saida;
}

// A zip archive read from memory through minizip's file functions.
struct ArquivoNaMemoria {
  std::string_view dados;
  // Never passes dados.size(); the subtractions in Ler and Mover rely on this.
  std::size_t posicao = 0;
};

// The opaque pointer is the ArquivoNaMemoria itself and becomes the stream handed to the other
// functions.
voidpf Abrir(voidpf opaco, const char*, int) { return opaco; }
uLong Ler(voidpf, voidpf fluxo, void* buf, uLong tamanho) {
  auto* a = static_cast<ArquivoNaMemoria*>(fluxo);
  const std::size_t n = std::min<std::size_t>(tamanho, a->dados.size() - a->posicao);
  std::memcpy(buf, a->dados.data() + a->posicao, n);
  a->posicao += n;
  return static_cast<uLong>(n);
}
uLong Escrever(voidpf, voidpf, const void*, uLong) { return 0; }
long Posicao(voidpf, voidpf fluxo) { return static_cast<long>(static_cast<ArquivoNaMemoria*>(fluxo)->posicao); }
long Mover(voidpf, voidpf fluxo, uLong deslocamento, int origem) {
  auto* a = static_cast<ArquivoNaMemoria*>(fluxo);
  std::size_t base = 0;
  if (origem == ZLIB_FILEFUNC_SEEK_CUR) base = a->posicao;
  if (origem == ZLIB_FILEFUNC_SEEK_END) base = a->dados.size();
  // In 100 bytes at position 40, an offset of 60 reaches the end and 61 is refused, leaving the
  // position unchanged.
  if (deslocamento > a->dados.size() - base) return -1;
  a->posicao = base + deslocamento;
  return 0;
}
int Fechar(voidpf, voidpf) { return 0; }
int Erro(voidpf, voidpf) { return 0; }

std::string PrimeiraEntradaZip(std::string_view bytes, std::size_t limite) {
  ArquivoNaMemoria arquivo{bytes};
  zlib_filefunc_def funcoes{Abrir, Ler, Escrever, Posicao, Mover, Fechar, Erro, &arquivo};
  const std::unique_ptr<void, decltype(&unzClose)> zip(unzOpen2(nullptr, &funcoes), &unzClose);
  if (!zip) Invalido("arquivo zip ilegível");
  if (unzGoToFirstFile(zip.get()) != UNZ_OK || unzOpenCurrentFile(zip.get()) != UNZ_OK) {
    Invalido("arquivo zip sem entrada legível");
  }
  std::string saida;
  char bloco[kBloco];
  int lidos = 0;
  while ((lidos = unzReadCurrentFile(zip.get(), bloco, sizeof bloco)) > 0) {
    Acrescentar(saida, bloco, static_cast<std::size_t>(lidos), limite);
  }
  // Closing reports a checksum mismatch once the entry is fully read, so the result counts before
  // the text is returned.
  const int fechamento = unzCloseCurrentFile(zip.get());
  if (lidos < 0 || fechamento != UNZ_OK) Invalido("entrada zip corrompida");
  return saida;
}

}  // namespace

std::size_t DescompactadorResposta::limiteDoDocumento() const {
  // After 60 MiB of documents the next one may take 4 MiB, not 10.
  return std::min(kLimiteDocumentoDescompactado, kLimiteRespostaDescompactada - total_);
}

std::string DescompactadorResposta::DecodificarBase64(std::string_view base64) {
  const std::optional<std::string> bytes = BytesDeBase64(base64);
  if (!bytes) Invalido("Base64");
  return Descompactar(*bytes);
}

std::string DescompactadorResposta::Descompactar(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::string documento;
  if (bytes.size() >= 2 && byte(0) == 0x1f && byte(1) == 0x8b) {
    documento = Inflar(bytes, limiteDoDocumento());
  } else if (bytes.size() >= 2 && (byte(0) & 0x0f) == 8 && (byte(0) * 256 + byte(1)) % 31 == 0) {
    documento = Inflar(bytes, limiteDoDocumento());
  } else if (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    documento = PrimeiraEntradaZip(bytes, limiteDoDocumento());
  } else {
    Invalido("formato desconhecido");
  }
  // Counted only after success; a document that raises adds nothing.
  total_ += documento.size();
  return documento;
}

}  // namespace kvt::nfe
