/*
 * Builds the SQL for the addresses of a person and opens a single address through its owner. Abrir
 * binds :ENTIDADE, which SQLCadastro adds to the base query, so the two must change together.
 */
#include "people/addresses/enderecos_entidades.h"

#include "core/sql/montagem_sql.h"
#include "core/tables/registro_tabelas.h"

namespace kvt::people {

void TBD_EnderecosEntidades::Abrir(int chaveEndereco, int chaveEntidade) {
  chaveCreate_ = chaveEndereco;
  // The key alone is not enough: an address key paired with another person's key matches no row.
  core::Parametros entidade;
  entidade.ParamByName("ENTIDADE").SetInteger(chaveEntidade);
  ObterCampos(chaveEndereco, &entidade);
}

std::string TBD_EnderecosEntidades::SQLCadastro() {
  std::string sql = TBaseTabelasBD::SQLCadastro();
  core::AdicionarCondicaoSQL(sql, "NCHENTIDADE = :ENTIDADE");
  return sql;
}

// Lists one person's addresses with the place and kind names in place of keys. The left joins keep
// an address whose district, city, state or country is not set.
std::string TBD_EnderecosEntidades::SQLPesquisa() {
  const core::FiltroPesquisa pesquisa = MontarFiltroPesquisa();
  std::string sql =
      "SELECT EE.CHAVE, TE.TDESCRICAO TIPO_ENDERECO, TL.TDESCRICAO || ' ' || EE.TLOGRADOURO LOGRADOURO,\r\n"
      "       EE.TNUMERO, EE.TCOMPLEMENTO, B.TDESCRICAO BAIRRO, C.TDESCRICAO CIDADE, E.TSIGLA ESTADO,\r\n"
      "       P.TDESCRICAO PAIS, EE.TCEP, EE.TENDERECO_MAPA, EE.NVALOR_DESTINO_VIAGEM\r\n"
      "  FROM TENDERECOS_ENTIDADES EE\r\n"
      "  LEFT JOIN TBAIRROS B ON B.CHAVE = EE.NCHBAIRRO\r\n"
      "  LEFT JOIN TCIDADES C ON C.CHAVE = EE.NCHCIDADE\r\n"
      "  LEFT JOIN TESTADOS E ON E.CHAVE = EE.NCHESTADO\r\n"
      "  LEFT JOIN TPAISES P ON P.CHAVE = EE.NCHPAIS\r\n"
      "  LEFT JOIN TTABELAS_FIXAS TL ON TL.TTABELA = 'TTipoLogradouro' AND TL.IINDICE_ITEM = EE.NTIPO_LOGRADOURO\r\n"
      "  LEFT JOIN TTABELAS_FIXAS TE ON TE.TTABELA = 'TTipoEndereco' AND TE.IINDICE_ITEM = EE.NTIPO_ENDERECO\r\n"
      " WHERE EE.NCHENTIDADE = :ENTIDADE\r\n" +
      pesquisa.ComAnd();
  // The key condition is added only when the caller supplied CHAVE, so the same query serves the
  // whole list and a single row.
  if (ParametrosSql().FindParam("CHAVE")) core::AdicionarCondicaoSQL(sql, "EE.CHAVE = :CHAVE");
  return sql;
}

// The address kind is fixed in the text, here 1 and below 2, so the caller binds just :ENTIDADE.
std::string TBD_EnderecosEntidades::SQLEnderecoResidencialEntidade() {
  return "SELECT * FROM TENDERECOS_ENTIDADES WHERE NCHENTIDADE = :ENTIDADE AND NTIPO_ENDERECO = 1";
}

std::string TBD_EnderecosEntidades::SQLEnderecoComercialEntidade() {
  return "SELECT * FROM TENDERECOS_ENTIDADES WHERE NCHENTIDADE = :ENTIDADE AND NTIPO_ENDERECO = 2";
}

// Publishes the two kind queries under the names callers ask for.
void TBD_EnderecosEntidades::Registrar(core::RegistroTabelas& registro) {
  using T = TBD_EnderecosEntidades;
  registro.Registrar<T>()
      .Sql("SQLEnderecoResidencialEntidade", &T::SQLEnderecoResidencialEntidade)
      .Sql("SQLEnderecoComercialEntidade", &T::SQLEnderecoComercialEntidade);
}

}  // namespace kvt::people
