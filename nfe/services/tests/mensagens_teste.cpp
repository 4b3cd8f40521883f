/*
 * Builds and takes apart the texts that the message tests exchange with the code they test.
 * Elemento and TemAlerta search by plain text, with no XML parser, while the compressed forms come
 * from the local authority double or, for zip, from minizip through a temporary file.
 */
#include "nfe/services/tests/mensagens_teste.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe::teste_mensagens {
std::string Elemento(const std::string& texto, std::string_view nome) {
  const std::size_t inicio = texto.find("<" + std::string(nome));
  const std::string fim = "</" + std::string(nome) + ">";
  const std::size_t final = texto.find(fim, inicio);
  // A start that was not found also makes the second search fail, so one check after both is
  // enough. With two characters before <a x="1">b</a>, inicio is 2 and final 12, and 12 + 4 - 2
  // cuts 14 characters.
  if (inicio == std::string::npos || final == std::string::npos) return {};
  return texto.substr(inicio, final + fim.size() - inicio);
}

std::string NoEnvelope(std::string_view resposta) {
  // The answer goes in unescaped as child elements, so it must not carry an XML declaration of its
  // own.
  return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">)"
         R"(<soap:Body><nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">)" +
         std::string(resposta) + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

std::string Gzip(std::string_view dados) { return kvt::teste::AutoridadeFiscalLocal::Gzip(dados); }
std::string Zlib(std::string_view dados) { return kvt::teste::AutoridadeFiscalLocal::Zlib(dados); }

std::string Zip(std::string_view dados) {
  const teste::PastaTemporaria pasta("kvt-zip");
  const std::string caminho = (pasta / "doc.zip").string();
  zipFile zip = zipOpen(caminho.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) throw std::runtime_error("zipOpen");
  zip_fileinfo info{};
  zipOpenNewFileInZip(zip, "doc.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
  zipWriteInFileInZip(zip, dados.data(), static_cast<unsigned>(dados.size()));
  zipCloseFileInZip(zip);
  // Closing writes the archive's central directory; the file must not be read before that.
  zipClose(zip, nullptr);
  std::ifstream arquivo(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

bool TemAlerta(const TGerador& g, std::string_view id, std::string_view mensagem) {
  for (const std::string& linha : g.ListaDeAlertas) {
    // The slash ends the id, so HP1 does not match a line of HP10.
    if (linha.find("ID:" + std::string(id) + "/") != std::string::npos && linha.find(mensagem) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void PreencherInutilizacao(TinutNFe& inut) {
  inut.tpAmb = taHomologacao;
  inut.cUF = 35;
  inut.ano = 2024;
  inut.CNPJ = "11.222.333/0001-81";
  inut.modelo = 55;
  inut.serie = 1;
  inut.nNFIni = 10;
  inut.nNFFin = 12;
  inut.xJust = "Numeracao pulada por falha do sistema";
  inut.Versao = "4.00";
  // Spells out the fields above: 35, 24, the CNPJ's digits, 55, 001, 000000010 and 000000012.
  // Change them together.
  inut.signature.SetURI("ID35241122233300018155001000000010000000012");
  inut.signature.DigestValue = "q83vEjRWeJCgt1XKlbPqAAAAAAA=";
  inut.signature.SignatureValue = "c2lnbmF0dXJl";
  inut.signature.X509Certificate = "Y2VydGlmaWNhdGU=";
}

}  // namespace kvt::nfe::teste_mensagens
