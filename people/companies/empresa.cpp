#include "people/companies/empresa.h"

#include <nlohmann/json.hpp>

#include "core/fixed_tables/tabela_fixa.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/segredos_redirecionados.h"
#include "core/text/ascii.h"

namespace kvt::people {
namespace {

// Generic reads never send the certificate password, so a client that
// saves a company it read sends it empty: an empty one in an update keeps
// the stored password.
void ManterSenhaCertificadoVazia(nlohmann::ordered_json& delta) {
  if (!delta.is_array() || delta.size() < 2 || !delta[1].is_object()) return;
  nlohmann::ordered_json& campos = delta[1];
  for (auto it = campos.begin(); it != campos.end(); ++it) {
    if (!core::EqualsIgnoreAsciiCase(it.key(), TBD_Empresa::kSenhaCertificado)) continue;
    const nlohmann::ordered_json& par = it.value();
    const nlohmann::ordered_json valor = par.is_array() && !par.empty() ? par[0] : par;
    if (valor.is_null() || (valor.is_string() && valor.get<std::string>().empty())) campos.erase(it);
    return;
  }
}

}  // namespace

std::string TBD_Empresa::SQLPesquisa() {
  return "SELECT CHAVE, TCNPJ, TNOMEFANTASIA, TTELEFONE\r\n"
         "  FROM TEMPRESAS\r\n" +
         MontarFiltroPesquisa().ComWhere();
}

std::string TBD_Empresa::SQLEmpresaPadrao() { return "SELECT MAX(CHAVE) FROM TEMPRESAS WHERE LPADRAO = 'T'"; }

std::string TBD_Empresa::SQLEnderecoEmpresa() {
  return "SELECT PE.ENDERECO\r\n"
         "  FROM TEMPRESAS E\r\n"
         "  LEFT JOIN PRC_ENDERECO(E.NTIPOENDERECO, E.TLOGRADOURO, E.TNUMERO, E.TCOMPLEMENTO, E.NCHBAIRRO) PE\r\n"
         "    ON 0=0\r\n"
         " WHERE E.CHAVE = :EMPRESA";
}

std::string TBD_Empresa::SQLCNPJEmpresa() { return "SELECT TCNPJ FROM TEMPRESAS WHERE CHAVE = :EMPRESA"; }

// The tax regimes are an enumeration of the NF-e model, which this area
// cannot see: the fixed table is named by its type name.
std::string TBD_Empresa::SQLListaCRT() { return core::ConsultaTabelaFixa("TnfeCRT", ""); }

void TBD_Empresa::Registrar(core::RegistroTabelas& registro) {
  core::GanchosEscrita ganchos;
  ganchos.ConsistirUpdate = [](core::RequestContext&, int, nlohmann::ordered_json& delta) {
    ManterSenhaCertificadoVazia(delta);
    return true;
  };
  registro.Registrar<TBD_Empresa>()
      .Selada(kSenhaCertificado, 40)  // what a client types; the column holds its sealed form
      .Ganchos(std::move(ganchos))
      .Sql("SQLEmpresaPadrao", &TBD_Empresa::SQLEmpresaPadrao)
      .Sql("SQLEnderecoEmpresa", &TBD_Empresa::SQLEnderecoEmpresa)
      .Sql("SQLCNPJEmpresa", &TBD_Empresa::SQLCNPJEmpresa)
      .Sql("SQLListaCRT", &TBD_Empresa::SQLListaCRT);
  // The password opens the certificate of that serial number only.
  core::DeclararDestinoSegredo(kTabela, kSenhaCertificado, {"TNUMERO_SERIE_CERTIFICADO"});
}

}  // namespace kvt::people
