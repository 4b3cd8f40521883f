/*
 * Gives companies the configuration rows they lack and reads single settings back as text.
 * Creation takes a process-wide lock, lists the company keys and, for each key, runs CriarSeFaltar
 * over the configuration classes inside one transaction scope, so a failure undoes that company's
 * rows only. Reading resolves the class and the column first, then queries one row and lets
 * TextoValor pick the text form by column type. Refusals and failed saves both surface as
 * TExcecoesWebService.
 */
#include "server/modules/configuracoes_modulo.h"

#include <charconv>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/row_set.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/system_tables/configuracoes.h"
#include "core/system_tables/configuracoes_frota.h"
#include "core/system_tables/configuracoes_impressoras.h"
#include "core/tables/registro_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace kvt::server {
namespace {

using namespace kvt::core;

// Two runs at the same moment (the timed job and a client) would both see a
// company without rows and both insert: one run at a time in this process.
std::mutex& VezCriacao() {
  static std::mutex vez;
  return vez;
}

// For tables whose new row needs nothing beyond the company. A template, so that it fits the
// function pointer CriarSeFaltar expects for each class.
template <typename T>
void SemPadroes(T&) {}

void PadroesFinanceiro(TBD_ConfiguracoesFinanceiro& c) { c.SetQuantidadeCasasDecimais(2); }

void PadroesCadastros(TBD_ConfiguracoesCadastros& c) {
  c.SetCPF_CNPJ_Obrigatorio(true);
  c.SetRG_IE_Obrigatorio(true);
  c.SetTelefone_Obrigatorio(false);
  c.SetEmail_Obrigatorio(false);
}

void PadroesFuncionarios(TBD_ConfiguracoesFuncionarios& c) { c.SetDiaInicioPeriodo(1); }

// Saves a new row of T for the company when it has none.
template <typename T>
void CriarSeFaltar(RequestContext& ctx, int empresa, void (*padroes)(T&), const char* mensagemFalha) {
  const std::unique_ptr<T> config = AbrirTabela<T>(ctx, empresa);
  // Key 0 means the company has no row yet. Any other key ends here, before the defaults are
  // applied, so repeated runs never overwrite settings already chosen.
  if (config->Chave() != 0) return;
  config->SetEmpresa(empresa);
  padroes(*config);
  // A save that answers false and one that throws end in the same message below; the exception's
  // own text goes only to the log.
  bool gravou = false;
  try {
    gravou = config->Gravar();
  } catch (const std::exception& e) {
    AddLog("%s", e.what());
  }
  // Thrown out of CriarConfiguracoesEmpresa before its Commit, which is what drops the rows
  // already saved for this company.
  if (!gravou) throw TExcecoesWebService("%s", mensagemFalha);
}

void CriarConfiguracoesEmpresa(RequestContext& ctx, int empresa) {
  db::TransactionScope escopo(ctx.Conexao());
  CriarSeFaltar<TBD_ConfiguracoesFinanceiro>(ctx, empresa, PadroesFinanceiro,
                                             "Ocorreu um erro ao criar as configurações fianceiras.");
  CriarSeFaltar<TBD_ConfiguracoesCadastros>(ctx, empresa, PadroesCadastros,
                                            "Ocorreu um erro ao criar as configurações cadastrais.");
  CriarSeFaltar<TBD_ConfiguracoesFuncionarios>(ctx, empresa, PadroesFuncionarios,
                                               "Ocorreu um erro ao criar as configurações de funcionários.");
  CriarSeFaltar<TBD_ConfiguracoesFrota>(ctx, empresa, SemPadroes,
                                        "Ocorreu um erro ao criar as configurações da frota.");
  CriarSeFaltar<TBD_ConfiguracoesImpressoras>(ctx, empresa, SemPadroes,
                                              "Ocorreu um erro ao criar as configurações de impressoras.");
  CriarSeFaltar<TBD_ConfiguracoesEstoques>(ctx, empresa, SemPadroes,
                                           "Ocorreu um erro ao criar as configurações de estoque.");
  CriarSeFaltar<TBD_ConfiguracoesVendas>(ctx, empresa, SemPadroes,
                                         "Ocorreu um erro ao criar as configurações de venda.");
  CriarSeFaltar<TBD_ConfiguracoesCompras>(ctx, empresa, SemPadroes,
                                          "Ocorreu um erro ao criar as configurações de compra.");
  escopo.Commit();
}

// The keys are copied out before the first company is handled, so a company added during the run
// waits for the next one. Without companies the list is empty and CriarConfiguracoes simply
// answers true.
std::vector<int> ChavesEmpresas(RequestContext& ctx) {
  const db::RowSet empresas = ctx.Conexao().Query("SELECT CHAVE FROM TEMPRESAS ORDER BY CHAVE");
  std::vector<int> chaves;
  chaves.reserve(empresas.RecordCount());
  for (std::size_t i = 0; i < empresas.RecordCount(); ++i) chaves.push_back(static_cast<int>(empresas.AsInteger(i, 0)));
  return chaves;
}

// A number as plain digits with a point, as short as still reads back the
// same value; never in exponent form.
std::string TextoNumero(double valor) {
  // The longest fixed form of a finite double, a tiny negative one, stays under 330 characters, so
  // the conversion cannot run out of room and its error code is not looked at. 1e21 gives 1 and 21
  // zeros, 2.0 gives "2".
  char texto[400];
  const auto r = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed);
  return std::string(texto, r.ptr);
}

// Reads row 0 without checking that it exists: the caller must rule out an empty result first.
// Decimals pass through a double, so a stored 2.50 comes out as "2.5".
std::string TextoValor(const db::RowSet& linha, std::size_t coluna) {
  if (linha.IsNull(0, coluna)) return {};
  switch (linha.Field(coluna).type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::BigInt:
      return std::to_string(linha.AsInteger(0, coluna));
    case DataType::Real:
    case DataType::Decimal:
      return TextoNumero(linha.AsReal(0, coluna));
    default:
      return linha.AsText(0, coluna);
  }
}

}  // namespace

bool TdmServerConfiguracoes::CriarConfiguracoes() {
  // Held until the last company is committed: released earlier, a second run could still find a
  // row missing that this one is about to commit.
  const std::lock_guard<std::mutex> vez(VezCriacao());
  for (const int empresa : ChavesEmpresas(Contexto())) CriarConfiguracoesEmpresa(Contexto(), empresa);
  return true;
}

std::string TdmServerConfiguracoes::GetConfiguracao(int empresa, const std::string& classeConfig,
                                                   const std::string& nomeConfig) {
  RequestContext& ctx = Contexto();
  const ClasseTabela& classe = Tabelas().DefineClasse(classeConfig);
  // The class decides the table; a table class of another family would
  // turn this into a reader of any table by company.
  if (!dynamic_cast<TBaseConfiguracao*>(classe.InstanciarClasse(ctx).get())) {
    throw TExcecoesWebService("A classe %s não é uma classe de configurações.", core::TextoParaMensagem(classeConfig));
  }
  // The column found below points into this catalogue, so the shared pointer has to live until the
  // SQL text is built.
  const std::shared_ptr<const db::Catalogue> catalogo = ctx.Catalogo();
  const db::ColumnInfo* coluna = catalogo->FindColumn(classe.NomeTabela(), TrimView(nomeConfig));
  if (!coluna) {
    throw TExcecoesWebService("O campo %s não pertence à tabela %s.", core::TextoParaMensagem(nomeConfig),
                              classe.NomeTabela());
  }

  Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  // Both names come from the registry and the catalogue, never from the call.
  const std::string sql =
      Format("SELECT FIRST 1 %s FROM %s WHERE NCHEMPRESA = :EMPRESA ORDER BY CHAVE", coluna->name, classe.NomeTabela());
  db::TransactionScope leitura(ctx.Conexao(), db::TransactionMode::ReadOnly);
  // Should a company have several rows, the one with the lowest key answers.
  const db::RowSet linha = ctx.Conexao().Query(sql, &p);
  leitura.Commit();
  return linha.IsEmpty() ? std::string() : TextoValor(linha, 0);
}

}  // namespace kvt::server
