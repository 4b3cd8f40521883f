/*
 * Feeds a file to OpenSSL's MD5 in blocks of 64 KiB, so memory use does not grow with the file,
 * and writes the digest as text. The file and the digest context are held by unique_ptr with the
 * deleters below, so a throw at any step releases both.
 */
#include "core/files/arquivos.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/text/format.h"

namespace kvt::core {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::runtime_error ReadError(const std::string& file, int error) {
  return std::runtime_error(Format("Não foi possível ler o arquivo %s: %s", file, std::strerror(error)));
}

}  // namespace

std::string MD5Arquivo(const std::string& arquivo) {
  // Opened read-only, so others may read the file at the same time.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(arquivo.c_str(), "rb"));
  if (!file) {
    // ENOTDIR means that a part of the path used as a folder is not one, so the file cannot exist
    // either.
    if (errno == ENOENT || errno == ENOTDIR) return "";
    throw ReadError(arquivo, errno);
  }
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("Não foi possível iniciar o cálculo MD5.");
  }
  unsigned char buffer[64 * 1024];
  while (true) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
    if (count > 0) EVP_DigestUpdate(context.get(), buffer, count);
    // A short count means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes takes a second pass that reads 0.
    if (count < sizeof buffer) {
      if (std::ferror(file.get())) throw ReadError(arquivo, errno);
      break;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xA5 is written as "A5".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace kvt::core
