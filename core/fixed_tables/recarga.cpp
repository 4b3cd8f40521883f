/*
 * Rewrites the fixed tables in a set order. PreenchedoresEmOrdem turns the names in kOrdem into
 * pointers to registered fillers and adds the unlisted ones, then RecarregarTabelasFixas passes
 * them one by one to GravarTabelaFixa inside a single transaction scope. Because the list holds
 * pointers, the registry must not change while a reload runs.
 */
#include "core/fixed_tables/recarga.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "core/db/transaction_scope.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

// The order the rows have always been written in (their keys follow it);
// the fuel kinds of the fleet come last.
constexpr std::array<std::string_view, 38> kOrdem{
    "TOrigemDocumento",         "TDiasSemana",          "TTiposFaltaFauncionario",
    "TTipoComissaoCargo",       "TTipoRegistroMarcacao", "TTipoValorDestino",
    "TTipoManutencaoFrota",     "TSituacaoVeiculoFrota", "TStatusAgendamentoPassageiro",
    "TLogAuditoria",            "TTipoFeriado",          "TTipoEstoque",
    "TTipoProduto",             "TTipoOperacao",         "TStatusConta",
    "TIntervaloVencimento",     "TTiposVencimento",      "TMarcasImpressorasNF",
    "TModelosEpsonNF",          "TTiposDocumentosExames", "TMeses",
    "TTipoLogradouro",          "TTipoEndereco",         "TnfeOrigemMercadoria",
    "TnfeCSTIcms",              "TnfeCSOSNIcms",         "TnfeDeterminacaoBaseIcms",
    "TnfeDeterminacaoBaseIcmsST", "TnfeTipoNFe",         "TnfeTipoEmissao",
    "TnfeFinalidadeNFe",        "TnfeCRT",               "TTipoPessoa",
    "TTipoCheque",              "TStatusCheque",         "TEstadoCivil",
    "TBandeirasCartoes",        "TTiposCombustiveis",
};

// A registered name that differs from a listed one only in ASCII case counts as listed, so it is
// not appended at the end.
bool NaOrdem(std::string_view nome) {
  return std::any_of(kOrdem.begin(), kOrdem.end(), [nome](std::string_view n) { return EqualsIgnoreAsciiCase(n, nome); });
}

// With the 38 listed names and two more registered fillers, the result has 40 entries, the extra
// two last.
std::vector<const PreenchedorTabelaFixa*> PreenchedoresEmOrdem(const RegistroTabelasFixas& registro) {
  std::vector<const PreenchedorTabelaFixa*> ordem;
  for (std::string_view nome : kOrdem) {
    const PreenchedorTabelaFixa* p = registro.Encontrar(nome);
    if (!p) throw std::runtime_error(Format("A tabela fixa %s não foi registrada.", nome));
    ordem.push_back(p);
  }
  for (const PreenchedorTabelaFixa& p : registro.Preenchedores()) {
    if (!NaOrdem(p.enumeracao.nome)) ordem.push_back(&p);
  }
  return ordem;
}

}  // namespace

std::span<const std::string_view> OrdemRecargaTabelasFixas() { return kOrdem; }

void RecarregarTabelasFixas(db::Connection& conexao, const RegistroTabelasFixas& registro) {
  // Resolved before the scope opens, so a missing filler raises while the table is still
  // untouched.
  const std::vector<const PreenchedorTabelaFixa*> ordem = PreenchedoresEmOrdem(registro);
  db::TransactionScope scope(conexao);
  bool primeiro = true;
  for (const PreenchedorTabelaFixa* p : ordem) {
    // The flag is true for the first enumeration alone: they all share one table, so later calls
    // must keep the rows already written.
    GravarTabelaFixa(conexao, p->enumeracao, p->descricoes, primeiro);
    primeiro = false;
  }
  // An exception from any GravarTabelaFixa skips this line, and the scope ends without a commit.
  scope.Commit();
}

}  // namespace kvt::core
