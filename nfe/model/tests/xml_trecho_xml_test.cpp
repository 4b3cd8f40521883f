// The original text of one element, found in the document's bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "nfe/model/xml/trecho_xml.h"

namespace kvt::nfe {
namespace {

struct CasoTrecho {
  std::string_view documento;
  std::string_view nome;
  std::string_view esperado;  // empty: no element of that name
};

// Names that end like the one sought, attributes holding ">" or "/>", and
// markup that only looks like a tag must not move where the element starts
// or ends.
constexpr CasoTrecho kTrechos[] = {
    {"<a><NFe x=\"1\"><b/></NFe></a>", "NFe", "<NFe x=\"1\"><b/></NFe>"},
    {"<a><ns:NFe><b/></ns:NFe></a>", "NFe", "<ns:NFe><b/></ns:NFe>"},
    {"<a><xNFe>1</xNFe><NFe>2</NFe></a>", "NFe", "<NFe>2</NFe>"},
    {"<a><ns:xNFe>1</ns:xNFe></a>", "NFe", ""},
    {"<a><NFe t=\"a>b\" u='/>'>2</NFe></a>", "NFe", "<NFe t=\"a>b\" u='/>'>2</NFe>"},
    {"<a><!-- <NFe> --><![CDATA[</NFe>]]><NFe>1</NFe></a>", "NFe", "<NFe>1</NFe>"},
    {"<a><g><g>1</g></g></a>", "g", "<g><g>1</g></g>"},
    {"<a><b/></a>", "NFe", ""},
};

TEST(TrechoXml, AchaOElementoComoODocumentoOTraz) {
  for (const CasoTrecho& caso : kTrechos) {
    SCOPED_TRACE(std::string(caso.documento));
    const auto trecho = LocalizarElemento(caso.documento, caso.nome);
    if (caso.esperado.empty()) {
      EXPECT_FALSE(trecho.has_value());
      continue;
    }
    ASSERT_TRUE(trecho.has_value());
    EXPECT_EQ(caso.documento.substr(trecho->inicio, trecho->tamanho), caso.esperado);
  }
}

}  // namespace
}  // namespace kvt::nfe
