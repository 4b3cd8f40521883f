/*
 * Checks where TArquivosConfNFe puts the component's files: the default folders and the levels
 * added by year, month, day, CNPJ, model and document kind. Each test starts from a fresh
 * temporary base folder, with a fixed date and a certificate CNPJ that the test can change. The
 * expected paths are therefore exact strings under that base.
 */
#include <gtest/gtest.h>

#include "nfe/services/settings/configuracoes_nfe.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

namespace fs = std::filesystem;

class PastasNFe : public ::testing::Test {
 protected:
  // The settings get no SSL facade. The CNPJ comes from a callback that reads the member on each
  // call, so a test can change it after construction.
  PastasNFe()
      : conf_(nullptr, pasta_.Caminho(), [this] { return cnpjCertificado_; },
              [] { return core::DateTime::FromDate(2024, 3, 9); }) {}

  std::string Base(const std::string& resto = {}) const { return pasta_.Caminho().string() + "/" + resto; }

  // Declared before conf_, whose construction already asks for this folder's path; members are
  // built in order of declaration.
  teste::PastaTemporaria pasta_{"kvt-pastas-nfe"};
  std::string cnpjCertificado_ = "12.345.678/0001-95";
  TConfiguracoesNFe conf_;
};

TEST_F(PastasNFe, DefaultsUnderTheBaseFolder) {
  EXPECT_EQ(conf_.Arquivos().PathSalvar(), Base("Docs/"));
  EXPECT_EQ(conf_.Arquivos().IniServicos(), Base("KVTNFeServicos.ini"));
  EXPECT_TRUE(fs::exists(fs::path(conf_.Arquivos().PathSchemas()) / "nfe_v4.00.xsd"));
  // Backslashes turn into slashes, the trailing blank goes, a closing slash is added, and a
  // relative path is placed under the base folder.
  conf_.Arquivos().SetPathSalvar("saida\\xml ");
  EXPECT_EQ(conf_.Arquivos().PathSalvar(), Base("saida/xml/"));
  // With nothing to separate by, notes go straight into the save folder.
  conf_.Arquivos().SetPathSalvar("");
  EXPECT_EQ(conf_.Arquivos().GetPathNFe(), Base("Docs/"));
  EXPECT_TRUE(fs::is_directory(Base("Docs")));
}

TEST_F(PastasNFe, DateFolders) {
  TArquivosConfNFe& arquivos = conf_.Arquivos();
  // A day folder needs its month: switching the day on brings the month on, and switching the
  // month off takes the day off.
  arquivos.SetSepararPorDia(true);
  EXPECT_TRUE(arquivos.SepararPorMes());
  arquivos.SetSepararPorMes(false);
  EXPECT_FALSE(arquivos.SepararPorDia());
  arquivos.SetSepararPorMes(true);
  // With no date passed the fixture's clock decides, and month alone gives one level, 202403. Once
  // the year has its own level, the date passed below splits into 2023/12/01.
  EXPECT_EQ(arquivos.GetPath({}, {}, {}, {}, {}), Base("Docs/202403/"));
  arquivos.SetSepararPorAno(true);
  arquivos.SetSepararPorDia(true);
  EXPECT_EQ(arquivos.GetPath({}, {}, {}, core::DateTime::FromDate(2023, 12, 1), {}), Base("Docs/2023/12/01/"));
}

TEST_F(PastasNFe, TheOrderIsTakenOnceAndTheCertificateGivesTheCNPJ) {
  TArquivosConfNFe& arquivos = conf_.Arquivos();
  arquivos.SetSepararPorCNPJ(true);
  EXPECT_EQ(arquivos.GetPathNFe(), Base("Docs/12345678000195/"));
  ASSERT_EQ(arquivos.OrdenacaoPath().size(), 1u);
  // The order of levels was fixed by the first path request, so switching the model on now adds no
  // folder to the next path.
  arquivos.SetSepararPorModelo(true);
  EXPECT_EQ(arquivos.GetPathNFe({}, "99.888.777/0001-66"), Base("Docs/99888777000166/"));
  // With no CNPJ from the caller or the certificate, that level is left out and no empty folder
  // name appears.
  cnpjCertificado_.clear();
  EXPECT_EQ(arquivos.GetPathNFe(), Base("Docs/"));
}

TEST_F(PastasNFe, ModelLiteralAndDownloadFolders) {
  TArquivosConfNFe& arquivos = conf_.Arquivos();
  arquivos.SetSepararPorModelo(true);
  arquivos.SetAdicionarLiteral(true);
  EXPECT_EQ(arquivos.GetPathNFe({}, {}, 65), Base("Docs/NFCe/"));
  conf_.Geral().SetModeloDF(moNFCe);
  EXPECT_EQ(arquivos.GetPathNFe(), Base("Docs/NFCe/"));
  // Without a model text of their own they take the component's.
  EXPECT_EQ(arquivos.GetPathInu(), Base("Docs/NFCe/Inu/"));
  EXPECT_EQ(arquivos.GetPathEvento(teCCe), Base("Docs/NFCe/Evento/CCe/"));
  arquivos.DownloadNFe().SepararPorNome = true;
  // Blanks, accented letters, dots and slashes are dropped from the name, so the "/.." at its end
  // adds no level.
  EXPECT_EQ(arquivos.GetPathDownload("Loja São João Ltda./.."), Base("Docs/LojaSoJooLtda/NFCe/Down/"));
}

}  // namespace
}  // namespace kvt::nfe
