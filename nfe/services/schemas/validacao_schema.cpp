/*
 * Validates an XML text against an XSD file with libxml2. ValidarSchemaXML checks that the schema
 * file exists, sets up the library, takes the compiled schema from a process-wide cache, parses
 * the text and collects the validator's complaints. Problems with the schema raise, while a
 * document that cannot be parsed or is invalid comes back as false with a message. The cache is
 * keyed by path and guarded by a reader-writer lock.
 */
#include "nfe/services/schemas/validacao_schema.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <vector>

#include "core/text/ascii.h"
#include "core/text/format.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"

namespace kvt::nfe {
namespace {

namespace fs = std::filesystem;

using EsquemaCompilado = std::shared_ptr<xmlSchema>;

struct EntradaCache {
  fs::file_time_type modificado;
  EsquemaCompilado esquema;
};

// Compiled schemas by file. A validation holds its own reference, so a
// schema compiled again meanwhile does not pull the old one from under it.
class CacheEsquemas {
 public:
  EsquemaCompilado Obter(const fs::path& arquivo) {
    std::error_code erro;
    // Read before compiling: if the file changes meanwhile, the stored time is the older one and
    // the next call compiles again.
    const fs::file_time_type modificado = fs::last_write_time(arquivo, erro);
    const std::string chave = fs::absolute(arquivo, erro).lexically_normal().string();
    {
      std::shared_lock leitura(trava_);
      const auto achado = entradas_.find(chave);
      if (achado != entradas_.end() && achado->second.modificado == modificado) return achado->second.esquema;
    }
    // Done outside the lock, so a slow compilation does not hold up threads using other schemas.
    // Two threads may compile the same file at once; the later store stays in the cache and each
    // caller keeps its own result.
    EsquemaCompilado esquema = Compilar(chave);
    std::unique_lock escrita(trava_);
    entradas_[chave] = EntradaCache{modificado, esquema};
    return esquema;
  }

 private:
  static EsquemaCompilado Compilar(const std::string& arquivo) {
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
        xmlSchemaNewParserCtxt(arquivo.c_str()), &xmlSchemaFreeParserCtxt);
    if (!parser) throw std::bad_alloc();
    // The schema's own complaints (and the parser's, reading its files, which
    // go to this thread's handler) are summed up in the message below.
    const xmlStructuredErrorFunc calar = [](void*, xmlError*) {};
    xmlSchemaSetParserStructuredErrors(parser.get(), calar, nullptr);
    xmlSetStructuredErrorFunc(nullptr, calar);
    xmlSchemaPtr esquema = xmlSchemaParse(parser.get());
    // Cleared before the throw below, otherwise the silent handler would stay on this thread and
    // swallow the errors of later parses.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (esquema == nullptr) throw EKVTDFeException(core::Format("Arquivo de Schema inválido: %s", arquivo));
    // The deleter frees the schema with its last reference, be it the cache's or a running
    // validation's.
    return EsquemaCompilado(esquema, &xmlSchemaFree);
  }

  std::shared_mutex trava_;
  std::map<std::string, EntradaCache> entradas_;
};

CacheEsquemas& Cache() {
  static CacheEsquemas cache;
  return cache;
}

// Schemas include and import others by name: those loads, like every other
// of libxml2 in this process, stay off the network.
void IniciarSemRede() {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] {
    // The entity loader is one setting for the whole process, hence the single call; it must be in
    // place before the first schema is compiled.
    xmlInitParser();
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  });
}

}  // namespace

bool ValidarSchemaXML(std::string_view xml, const fs::path& arquivoSchema, std::string& msgErro) {
  msgErro.clear();
  if (arquivoSchema.empty()) throw EKVTDFeException("Arquivo de Schema não especificado");
  std::error_code erro;
  if (!fs::is_regular_file(arquivoSchema, erro)) {
    throw EKVTDFeException(core::Format("Arquivo \r\n%s\r\nNão encontrado", arquivoSchema.string()));
  }
  IniciarSemRede();
  const EsquemaCompilado esquema = Cache().Obter(arquivoSchema);

  DocumentoXml documento;
  try {
    documento = AnalisarXml(xml);
  } catch (const ErroXml& e) {
    msgErro = core::Format("Não foi possível carregar o arquivo.\r\n%s", e.what());
    return false;
  }
  // Declared after esquema and documento, so it is destroyed before the schema it points to.
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validador(xmlSchemaNewValidCtxt(esquema.get()),
                                                                                   &xmlSchemaFreeValidCtxt);
  if (!validador) throw std::bad_alloc();
  std::vector<std::string> queixas;
  xmlSchemaSetValidStructuredErrors(
      validador.get(),
      [](void* destino, xmlError* e) {
        if (e != nullptr && e->message != nullptr) {
          // libxml2 ends its messages with a line feed; trimming lets them be joined with CR LF
          // below.
          static_cast<std::vector<std::string>*>(destino)->push_back(core::Trim(e->message));
        }
      },
      &queixas);
  const int resultado = xmlSchemaValidateDoc(validador.get(), documento.get());
  if (resultado == 0) return true;
  // A nonzero result can come without a complaint, as on an internal error; this keeps msgErro
  // from being empty when the answer is false.
  if (queixas.empty()) queixas.push_back("Documento inválido para o Schema");
  for (const std::string& q : queixas) {
    if (!msgErro.empty()) msgErro += "\r\n";
    msgErro += q;
  }
  return false;
}

}  // namespace kvt::nfe
