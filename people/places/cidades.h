/*
 * Declares the cities table class, with typed accessors that reach each column through its
 * enumerator, and the queries by state. The column list gives each field its database name, type
 * and, for texts, a length. Registrar makes the named queries available to callers that know only
 * their names.
 */
#pragma once
// Cities (TCIDADES) of a state, with their IBGE code and the trip-pricing
// settings the fleet area reads.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Cidades : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Cidades";
  static constexpr const char* kTabela = "TCIDADES";

  // The order must be that of kColunas.
  enum class Coluna { Chave, Descricao, ChaveEstado, CodigoIBGE, ValorPedagio, TaxiAceitaBandeiraI };
  // Texts carry a length: 80 for the name and 10 for the IBGE code, which is kept as text.
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 80},
      {Coluna::ChaveEstado, "NCHESTADO", core::DataType::Integer},
      {Coluna::CodigoIBGE, "TCODIGOIBGE", core::DataType::Text, 10},
      {Coluna::ValorPedagio, "NVALOR_PEDAGIO", core::DataType::Real},
      {Coluna::TaxiAceitaBandeiraI, "LTAXI_ACEITA_BANDEIRAI", core::DataType::SmallInt},
  };
  // Checked at build time up to the last enumerator, so appending a column means changing this
  // argument as well.
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::TaxiAceitaBandeiraI));

  explicit TBD_Cidades(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  int ChaveEstado() const { return GetInt(Coluna::ChaveEstado); }
  // Foreign key to TESTADOS; the queries reach the country through that state.
  void SetChaveEstado(int v) { SetFK(Coluna::ChaveEstado, v); }
  std::string CodigoIBGE() const { return GetStr(Coluna::CodigoIBGE); }
  void SetCodigoIBGE(std::string_view v) { SetStr(Coluna::CodigoIBGE, v); }
  double ValorPedagio() const { return GetExt(Coluna::ValorPedagio); }
  void SetValorPedagio(double v) { SetExt(Coluna::ValorPedagio, v); }
  // A Boolean in code over a SmallInt column.
  bool TaxiAceitaBandeiraI() const { return GetBln(Coluna::TaxiAceitaBandeiraI); }
  void SetTaxiAceitaBandeiraI(bool v) { SetBln(Coluna::TaxiAceitaBandeiraI, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaCidades();
  std::string SQLListaCidadesCompleta();
  // Changes the request's parameters, adding CIDADE2 and, if absent, IBGE.
  std::string SQLLocalizarCidade();
  std::string SQLDescricaoCidade();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
