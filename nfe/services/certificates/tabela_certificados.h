#pragma once
// The companies' A1 certificates kept in the database (TCERTIFICADOS_NFE),
// so that the database backup holds them and every server on the same
// database finds one by its serial number. The PKCS#12 is sealed at rest
// (and still under its own password, which is not kept here); generic reads
// never show it, and the generic writes refuse the table: only the import
// (repositorio_certificados.h) writes its rows.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::nfe {

class TBD_CertificadosNFe : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_CertificadosNFe";
  static constexpr const char* kTabela = "TCERTIFICADOS_NFE";
  static constexpr const char* kPKCS12 = "TPKCS12";
  // The largest PKCS#12 kept, in bytes; its sealed form fills the column.
  static constexpr int kBytesPKCS12 = 20000;
  static constexpr int kCaracteresPKCS12 = 26800;

  enum class Coluna { Chave, NumeroSerie, Subject, CNPJ, Validade, PKCS12 };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::NumeroSerie, "TNUMERO_SERIE", core::DataType::Text, 64},
      {Coluna::Subject, "TSUBJECT", core::DataType::Text, 400},
      {Coluna::CNPJ, "TCNPJ", core::DataType::Text, 14},
      {Coluna::Validade, "DVALIDADE", core::DataType::DateTime},
      {Coluna::PKCS12, kPKCS12, core::DataType::Text, kCaracteresPKCS12},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::PKCS12));

  explicit TBD_CertificadosNFe(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::nfe
