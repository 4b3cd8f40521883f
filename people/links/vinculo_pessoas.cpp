/*
 * Holds the queries over links between persons: one counts exact repeats before a new link is
 * saved, the other lists a person's links from both sides. Registrar publishes both by name.
 */
#include "people/links/vinculo_pessoas.h"

#include "core/tables/registro_tabelas.h"

namespace kvt::people {

// The parameter names are those filled in by UpdateVinculaPessoas. The count is 0 when the link is
// free.
std::string TBD_VinculoPessoas::SQLJaExisteVinculo() {
  return "SELECT COUNT(1) FROM TVINCULO_PESSOAS\r\n"
         " WHERE NCHPESSOA = :PESSOA AND NCHTIPO_VINCULO_PESSOA = :TIPO_VINCULO\r\n"
         "   AND NCHPESSOA_VINCULADA = :PESSOA_VINCULADA";
}

// Take a link stored from 1 to 2 with type "parent", whose counterpart is "child". Asked for 1,
// the first half answers "parent"; asked for 2, the second answers "child" with the two names
// swapped, while both key columns stay as stored. VINCULO is null when no counterpart is found
// either way.
std::string TBD_VinculoPessoas::SQLListaPessoasVinculadas() {
  // Seen from the person asked for: links stored from it keep their type;
  // links stored towards it show the counterpart type, named by the type
  // itself or by a type that names it as its own counterpart.
  return "SELECT VP.CHAVE, VP.NCHPESSOA, P.TDESCRICAO, VP.NCHPESSOA_VINCULADA,\r\n"
         "       PV.TDESCRICAO NOME_PESSOA_VINCULADA, TV.TDESCRICAO VINCULO\r\n"
         "  FROM TVINCULO_PESSOAS VP\r\n"
         " INNER JOIN TENTIDADES P ON P.CHAVE = VP.NCHPESSOA\r\n"
         " INNER JOIN TENTIDADES PV ON PV.CHAVE = VP.NCHPESSOA_VINCULADA\r\n"
         " INNER JOIN TTIPOS_VINCULO_PESSOAS TV ON TV.CHAVE = VP.NCHTIPO_VINCULO_PESSOA\r\n"
         " WHERE VP.NCHPESSOA = :CHAVE_PESSOA\r\n"
         "UNION\r\n"
         "SELECT VP.CHAVE, VP.NCHPESSOA, PV.TDESCRICAO, VP.NCHPESSOA_VINCULADA,\r\n"
         "       P.TDESCRICAO NOME_PESSOA_VINCULADA,\r\n"
         "       COALESCE(CRUZADO.TDESCRICAO,\r\n"
         "                (SELECT FIRST 1 INVERSO.TDESCRICAO FROM TTIPOS_VINCULO_PESSOAS INVERSO\r\n"
         "                  WHERE INVERSO.NCHVINCULO_CRUZADO = TV.CHAVE ORDER BY INVERSO.CHAVE)) VINCULO\r\n"
         "  FROM TVINCULO_PESSOAS VP\r\n"
         " INNER JOIN TENTIDADES P ON P.CHAVE = VP.NCHPESSOA\r\n"
         " INNER JOIN TENTIDADES PV ON PV.CHAVE = VP.NCHPESSOA_VINCULADA\r\n"
         " INNER JOIN TTIPOS_VINCULO_PESSOAS TV ON TV.CHAVE = VP.NCHTIPO_VINCULO_PESSOA\r\n"
         "  LEFT JOIN TTIPOS_VINCULO_PESSOAS CRUZADO ON CRUZADO.CHAVE = TV.NCHVINCULO_CRUZADO\r\n"
         " WHERE VP.NCHPESSOA_VINCULADA = :CHAVE_PESSOA";
}

void TBD_VinculoPessoas::Registrar(core::RegistroTabelas& registro) {
  registro.Registrar<TBD_VinculoPessoas>()
      .Sql("SQLJaExisteVinculo", &TBD_VinculoPessoas::SQLJaExisteVinculo)
      .Sql("SQLListaPessoasVinculadas", &TBD_VinculoPessoas::SQLListaPessoasVinculadas);
}

}  // namespace kvt::people
