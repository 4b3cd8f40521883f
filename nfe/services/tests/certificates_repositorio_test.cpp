/*
 * Stores PFX certificates in a real test database and reads them back. Importing opens the file
 * with its password and keeps it sealed in one row per serial number; listing returns the rows'
 * descriptive data; loading finds a row by serial and needs the password again to give a usable
 * certificate and key. The tests follow that path once through, then check the failures at each
 * end of it.
 */
#include <gtest/gtest.h>

#include "core/db/connection.h"
#include "core/security/segredos_selados.h"
#include "core/tables/registro_tabelas.h"
#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/certificates/repositorio_certificados.h"
#include "nfe/services/registro_servicos_nfe.h"
#include "testing/banco_real.h"
#include "testing/pki_teste.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;

class CertificadosNoBanco : public teste::TesteBancoReal {
 protected:
  void SetUp() override {
    TesteBancoReal::SetUp();
    // The initialiser of a local static runs once per process, so the services are registered a
    // single time however many tests use the fixture.
    static const bool registrado = [] {
      RegistrarServicosNFe(core::Tabelas());
      return true;
    }();
    (void)registrado;
  }

  const PkiTeste& pki_ = PkiTeste::Obter();
  const TSenhaProtegida senha_{PkiTeste::kSenhaPFX};
};

TEST_F(CertificadosNoBanco, ImportedSealedThenFoundBySerial) {
  const TDadosCertificado dados = ImportarCertificado(conexao(), pki_.empresa.DadosPFX(), senha_);
  EXPECT_EQ(dados.NumeroSerie, pki_.empresa.numeroSerie);
  // Importing again replaces the row of that serial.
  ImportarCertificado(conexao(), pki_.empresa.DadosPFX(), senha_);
  ImportarCertificado(conexao(), pki_.expirada.DadosPFX(), senha_);

  // Three imports leave two rows, because the second import had the serial of the first.
  const std::vector<CertificadoGuardado> lista = ListarCertificados(conexao());
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].NumeroSerie, pki_.empresa.numeroSerie);
  EXPECT_EQ(lista[0].CNPJ, PkiTeste::kCNPJEmpresa);
  EXPECT_NE(lista[0].Subject.find("CN=EMPRESA TESTE:12345678000195"), std::string::npos);
  EXPECT_LT(lista[1].Validade, lista[0].Validade);

  // The column holds the sealed form only.
  const std::string guardado = conexao().ScalarText(
      "SELECT FIRST 1 TPKCS12 FROM TCERTIFICADOS_NFE ORDER BY TNUMERO_SERIE");
  EXPECT_TRUE(core::ESegredoSelado(guardado));

  // The search must ignore letter case and surrounding blanks. The cast to unsigned char matters
  // because tolower is undefined for negative values.
  std::string serie = pki_.empresa.numeroSerie;
  for (char& c : serie) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const TCertificadoOpenSSL certificado = CarregarCertificadoPorSerie(conexao(), " " + serie + " ", senha_);
  EXPECT_EQ(certificado.Dados().CNPJ(), PkiTeste::kCNPJEmpresa);
  EXPECT_NE(certificado.Chave(), nullptr);
}

TEST_F(CertificadosNoBanco, BadInputStoresNothing) {
  EXPECT_THROW(ImportarCertificado(conexao(), pki_.empresa.DadosPFX(), TSenhaProtegida("errada")), EKVTDFeException);
  EXPECT_THROW(ImportarCertificado(conexao(), "lixo", senha_), EKVTDFeException);
  EXPECT_TRUE(ListarCertificados(conexao()).empty());

  // One certificate is stored first, so the unknown serial fails for not matching and not because
  // the table is empty.
  ImportarCertificado(conexao(), pki_.empresa.DadosPFX(), senha_);
  try {
    CarregarCertificadoPorSerie(conexao(), "ABCDEF", senha_);
    FAIL() << "no error";
  } catch (const EKVTDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Certificado Digital não encontrado!");
  }
  EXPECT_THROW(CarregarCertificadoPorSerie(conexao(), pki_.empresa.numeroSerie, TSenhaProtegida("errada")),
               EKVTDFeException);
}

}  // namespace
}  // namespace kvt::nfe
