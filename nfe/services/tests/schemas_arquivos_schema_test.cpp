/*
 * Checks how a schema file is chosen from a folder by name and version, against temporary folders
 * and the schemas in the source tree. The version goes in as a wish and comes back as the one
 * found, so callers must set it again before the next search. Versions are compared in hundredths,
 * which keeps floating-point noise out of the results.
 */
#include <gtest/gtest.h>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/endpoints/versao_servico.h"
#include "nfe/services/schemas/arquivos_schema.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

struct CasoEsquema {
  const char* schema;
  double versao;
  const char* arquivo;  // empty: none found
  double versaoFinal;
};

// The search takes the highest version not above the one asked for: 5.00 finds 4.00 and 3.50 finds
// 3.10, but 3.10 finds nothing where 4.00 is the lowest. Case is ignored in the name, and a wish
// of 0 settles on the file without a version.
TEST(ArquivosSchema, VersionsFoundInTheFolder) {
  teste::PastaTemporaria pasta("kvt-schemas");
  for (const char* nome : {"nfe_v4.00.xsd", "consStatServ_v3.10.xsd", "consStatServ_v4.00.xsd", "consCad_v2.00.xsd",
                           "consCad.xsd", "leiaMe.txt"}) {
    pasta.Gravar(nome, "<xs:schema/>");
  }
  const CasoEsquema casos[] = {
      {"nfe", 4.00, "nfe_v4.00.xsd", 4.00},
      {"Nfe", 4.00, "nfe_v4.00.xsd", 4.00},
      {"nfe", 3.10, "", 0},
      {"consStatServ", 5.00, "consStatServ_v4.00.xsd", 4.00},
      {"consStatServ", 3.50, "consStatServ_v3.10.xsd", 3.10},
      {"consCad", 0, "consCad.xsd", 0},
      {"consCad", 2.0, "consCad_v2.00.xsd", 2.00},
      {"inutNFe", 4.00, "", 0},
  };
  TArquivosSchema schemas;
  for (const CasoEsquema& caso : casos) {
    double versao = caso.versao;
    // A leftover value, so the rows that find nothing prove that the output is cleared.
    std::string arquivo = "antes";
    schemas.LocalizarArquivoSchema(pasta.Caminho(), caso.schema, versao, arquivo);
    const std::string esperado = *caso.arquivo ? (pasta.Caminho() / caso.arquivo).string() : "";
    EXPECT_EQ(arquivo, esperado) << caso.schema << " " << caso.versao;
    EXPECT_EQ(VersaoEmCentesimos(versao), VersaoEmCentesimos(caso.versaoFinal)) << caso.schema << " " << caso.versao;
  }
}

// One object is used throughout, so a folder listing it keeps must not be reused for another
// folder.
TEST(ArquivosSchema, AFolderWithoutSchemasFailsAndAChangedFolderIsReadAgain) {
  teste::PastaTemporaria vazia("kvt-schemas");
  teste::PastaTemporaria cheia("kvt-schemas");
  cheia.Gravar("consSitNFe_v4.00.xsd", "<xs:schema/>");
  TArquivosSchema schemas;
  double versao = 4.00;
  std::string arquivo;
  try {
    schemas.LocalizarArquivoSchema(vazia.Caminho(), "consSitNFe", versao, arquivo);
    // Reached if no exception came. A folder without schemas is an error, while a folder that
    // merely lacks the wanted one gives an empty name.
    FAIL() << "no error";
  } catch (const EKVTDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.Caminho().string() + "/");
  }
  schemas.LocalizarArquivoSchema(cheia.Caminho(), "consSitNFe", versao, arquivo);
  EXPECT_EQ(arquivo, (cheia.Caminho() / "consSitNFe_v4.00.xsd").string());
  // An empty name asks for nothing and changes nothing.
  schemas.LocalizarArquivoSchema(vazia.Caminho(), "", versao, arquivo);
  EXPECT_EQ(arquivo, (cheia.Caminho() / "consSitNFe_v4.00.xsd").string());
}

// Guards the schema folder itself: each message must find a file of exactly 4.00, since an older
// one would be accepted silently by the search.
TEST(ArquivosSchema, TheShippedSchemasSettleTheLayout400Messages) {
  const std::filesystem::path pasta = std::filesystem::path(KVT_SOURCE_DIR) / "nfe/schemas/PL_009_V4";
  TArquivosSchema schemas;
  for (const char* schema : {"consStatServ", "consSitNFe", "consReciNFe", "inutNFe", "enviNFe", "nfe"}) {
    double versao = 4.00;
    std::string arquivo;
    schemas.LocalizarArquivoSchema(pasta, schema, versao, arquivo);
    EXPECT_FALSE(arquivo.empty()) << schema;
    EXPECT_EQ(VersaoEmCentesimos(versao), 400) << schema;
  }
  EXPECT_EQ(VersaoEmCentesimos(ExtrairVersaoDoNomeSchema("envEvento_v1.00.xsd")), 100);
  // A name without a version gives 0 rather than an error.
  EXPECT_EQ(ExtrairVersaoDoNomeSchema("tiposBasico.xsd"), 0);
}

}  // namespace
}  // namespace kvt::nfe
