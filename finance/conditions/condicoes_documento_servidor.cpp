// The payment condition of a document as the finance module writes and
// reads it: the condition document, its instalments with their fees, the
// card data and pre-dated cheques kept on them, and the document's link.

#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/enums/tipos_financeiro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/dataset_json.h"
#include "core/money/currency.h"
#include "core/money/divisao.h"
#include "core/money/moeda.h"
#include "core/params/parametros.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "finance/accounts/textos_financeiro.h"
#include "finance/cheques/cheques.h"
#include "finance/conditions/condicao_documento.h"
#include "finance/conditions/limites_parcelas.h"
#include "finance/conditions/vencimentos.h"
#include "finance/origins/origens_documento.h"
#include "finance/payments/tipos_pagamento.h"
#include "finance/posting/quitacao.h"
#include "finance/posting/server_financeiro.h"

namespace kvt::finance {
namespace {

using core::Parametros;
using Json = nlohmann::ordered_json;

constexpr const char* kErroCondicao = "Não foi possível lançar a condição de pagamento do documento.";
constexpr const char* kErroCheque = "Ocorreu um erro ao lançar os dados de pagamento de cheque.";
constexpr const char* kSemDadosCartao = "Os dados de pagamento de cartão não foram informados.";
constexpr const char* kSemDadosCheque = "Os dados de pagamento de cheque não foram informados.";

// Refuses anything but a JSON array, null included, with the general condition error. Whether the
// array must hold rows is left to the caller.
core::TKVTClientDataSet LerDataset(const Json& dados) {
  if (!dados.is_array()) throw core::TExcecoesWebService("%s", kErroCondicao);
  core::TKVTClientDataSet cds;
  core::JSonToKVTClientDataSet(dados, cds.Linhas());
  return cds;
}

// Callers take 0 as a document without a linked condition.
int CondicaoDoDocumento(core::RequestContext& ctx, int tipoDocumento, int documento) {
  Parametros p;
  p.ParamByName("TIPODOC").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento",
                                        &p);
}

// The payment type of an instalment; an unknown key reads as cash without fee.
struct TipoPagamentoParcela {
  // These defaults are what an unknown type yields. With taxa at 0 the fee comes out as zero
  // whichever fee rule applies.
  int modalidade = kModalidadeDinheiro;
  int tipoTaxa = 0;
  double taxa = 0;
};

TipoPagamentoParcela LerTipoPagamento(core::RequestContext& ctx, int chave) {
  const auto t = core::AbrirTabela<TBD_TiposPagamento>(ctx, chave);
  // A key without a row can come back as a record being inserted, whose fields describe no payment
  // type, so that state is refused along with key 0 and an empty record.
  if (chave == 0 || t->Vazio() || t->Inserindo()) return {};
  return {t->Modalidade(), t->TipoTaxa(), t->Taxa()};
}

std::string DatasetJson(core::TKVTClientDataSet& cds) { return core::KVTClientDataSetToJson(cds.Linhas()); }

}  // namespace

// The field names each writer reads, in the order of the condition
// document's nine values.
struct CamposCondicaoDocumento {
  // Read by index: 0 is the condition's key, 4 the value, 8 the total. Two names swapped here
  // would store, say, the discount as interest without raising an error.
  const char* condicao[9];
  // The due date is the one instalment column whose name differs between the two formats; the
  // others are spelled out in GravarCondicaoDocumento.
  const char* vencimento;
  bool voucher;
  // The client form: instalments always written to the keys the rows give,
  // cleanup whenever asked, no card-sum check.
  bool formaCliente;
};

// Writes the condition first, since the instalments need its key, then the instalments with their
// fees, and last the document's link. Returns the condition's key, which is a new one when 0 came
// in. Every failure is raised as an exception before Commit, so an error in the third instalment
// also abandons the first two and the condition.
int TdmServerFinanceiro::GravarCondicaoDocumento(int chaveCondicaoDoc, int tipoDocumento, int documento,
                                                 bool eliminarParcelasAntigas, const Json& condicaoParcelas,
                                                 const CamposCondicaoDocumento& campos) {
  core::RequestContext& ctx = Contexto();
  // Position 0 is the condition and position 1 its instalments, both required. Position 2, the
  // card data, is optional.
  if (!condicaoParcelas.is_array() || condicaoParcelas.size() < 2) {
    throw core::TExcecoesWebService("%s", kErroCondicao);
  }
  core::TKVTClientDataSet condicao = LerDataset(condicaoParcelas[0]);
  core::TKVTClientDataSet parcelas = LerDataset(condicaoParcelas[1]);
  // A null third element counts as no card data: card instalments then get an operator fee of 0
  // and the sum check is skipped.
  const Json* cartoes = condicaoParcelas.size() > 2 && !condicaoParcelas[2].is_null() ? &condicaoParcelas[2] : nullptr;
  if (cartoes && !cartoes->is_array()) throw core::TExcecoesWebService("%s", kSemDadosCartao);
  if (condicao.IsEmpty()) throw core::TExcecoesWebService("%s", kErroCondicao);
  ExigirQuantidadeParcelas(static_cast<long long>(parcelas.RecordCount()));
  // In the non-client form a rebuild needs an existing condition, since a new one has nothing to
  // clear. The client form clears whenever it is asked to.
  const bool reconstruir = eliminarParcelasAntigas && (campos.formaCliente || chaveCondicaoDoc != 0);
  core::db::TransactionScope transacao(ctx.Conexao());
  // A finished document keeps the condition it was posted with; the
  // cleanup below deletes instalments by its own statements.
  core::ExigirDocumentoAberto(ctx, tipoDocumento, documento);
  // The check above covers the document named by the caller. This one covers the condition's own
  // row, whose key may be linked to a different, closed document.
  core::ExigirLinhaDeDocumentoAberto(ctx, TBD_CondicaoPagamentoDocumento::kTabela, chaveCondicaoDoc);

  condicao.First();
  const auto c = core::AbrirTabela<TBD_CondicaoPagamentoDocumento>(ctx, chaveCondicaoDoc);
  c->SetCondicaoPagamento(condicao.GetInt(campos.condicao[0]));
  c->SetAVista(condicao.GetBln(campos.condicao[1]));
  c->SetTipoCondicao(condicao.GetInt(campos.condicao[2]));
  c->SetQtdParcelas(condicao.GetInt(campos.condicao[3]));
  c->SetValor(condicao.GetExt(campos.condicao[4]));
  c->SetJuros(condicao.GetExt(campos.condicao[5]));
  c->SetAcrescimos(condicao.GetExt(campos.condicao[6]));
  c->SetDesconto(condicao.GetExt(campos.condicao[7]));
  c->SetValorTotal(condicao.GetExt(campos.condicao[8]));
  if (!c->Gravar()) throw core::TExcecoesWebService("%s", kErroCondicao);
  // Read after saving, because a new condition has come in with key 0.
  const int chave = c->Chave();
  // Must precede the loop below, or it would delete the instalments just written.
  if (reconstruir) LimparCondicaoPagamentoDoc(chave);

  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    const int numero = parcelas.GetInt("NPARCELA");
    // After a rebuild in the non-client form the old instalments are gone, so key 0 makes each row
    // a new one. The client form goes on using the keys its rows give, and without a rebuild both
    // forms do, which updates the instalments in place.
    const int chaveParcela = reconstruir && !campos.formaCliente ? 0 : parcelas.GetInt("CHAVE");
    const auto p = core::AbrirTabela<TBD_ParcelasCondicaoPagamentoDoc>(ctx, chaveParcela);
    // A key the client sends rewrites only an instalment of this condition.
    if (chaveParcela != 0 && !p->Vazio() && !p->Inserindo() && p->CondicaoPagamentoDoc() != chave) {
      throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela nº %d.", numero);
    }
    const double total = parcelas.GetExt("NVALORTOTAL");
    const int tipoPagamento = parcelas.GetInt("NCHTIPO_PAGAMENTO");
    p->SetCondicaoPagamentoDoc(chave);
    p->SetParcela(numero);
    p->SetValor(parcelas.GetExt("NVALOR"));
    p->SetJuros(parcelas.GetExt("NJUROS"));
    p->SetAcrescimos(parcelas.GetExt("NACRESCIMOS"));
    p->SetDesconto(parcelas.GetExt("NDESCONTO"));
    p->SetValorTotal(total);
    p->SetDataVencimento(parcelas.GetData(campos.vencimento));
    p->SetTipoPagamento(tipoPagamento);
    if (campos.voucher) p->SetNumeroVoucher(parcelas.GetStr("TNUMERO_VOUCHER"));

    const TipoPagamentoParcela tipo = LerTipoPagamento(ctx, tipoPagamento);
    // Starts at zero and is written either way, so changing an instalment to a payment type
    // without a fee also clears the old fee.
    core::Currency taxaTipo;
    // An instalment of 99.99 at 2.5 percent gives 2.49975, stored as 2.50.
    if (tipo.tipoTaxa == kTaxaPercentual) taxaTipo = (core::Currency(total) * core::Currency(tipo.taxa) / 100).Round(2);
    // A fixed fee is charged per instalment: 1.50 over three instalments adds up to 4.50 for the
    // document.
    if (tipo.tipoTaxa == kTaxaValorFixo) taxaTipo = core::Currency(tipo.taxa);
    p->SetValorTaxaTipoPagamento(taxaTipo.ToDouble());

    core::Currency taxaOperadora;
    if (cartoes && tipo.modalidade == kModalidadeCartao) {
      // The card list is indexed by NPARCELA, not by the position of the row: instalment 3 needs
      // at least three entries and uses index 2. The test for less than 1 also keeps the
      // subtraction below from giving a negative index.
      if (numero < 1 || static_cast<std::size_t>(numero) > cartoes->size()) {
        throw core::TExcecoesWebService("%s", kSemDadosCartao);
      }
      const Json& elemento = (*cartoes)[static_cast<std::size_t>(numero - 1)];
      core::Currency soma;
      // A null entry leaves the sum at zero. The client form accepts that, while the other form
      // then raises unless the instalment's total is practically zero as well.
      if (!elemento.is_null()) {
        core::TKVTClientDataSet linhas = LerDataset(elemento);
        for (linhas.First(); !linhas.Eof(); linhas.Next()) {
          const core::Currency valor(linhas.GetExt("NVALORPARCELA"));
          // The parts are added before rounding. Three parts of 10.10 at 2.5 percent give 0.2525
          // each, 0.7575 together and 0.76 once rounded; rounding each part first would give 0.75.
          taxaOperadora = taxaOperadora + valor * core::Currency(linhas.GetExt("NTAXA_OPERADORA")) / 100;
          soma = soma + valor;
        }
      }
      // Only the non-client form insists that the card parts match the instalment's total.
      if (!campos.formaCliente && !core::IguaisAteUmCentavo(soma, core::Currency(total))) {
        throw core::TExcecoesWebService(
            "A soma dos valores das parcelas de cartão não é igual ao valor total da parcela:\r\nParcela: %d\r\n"
            "Parcelas de cartão: %s %s\r\nValor da parcela: %s %s",
            numero, core::SimboloMoeda(), soma.ToText(2), core::SimboloMoeda(), core::Currency(total).ToText(2));
      }
    }
    // Instalments that are not paid by card store 0 here, replacing any fee from an earlier save.
    p->SetValorTaxaOperadoraCartao(taxaOperadora.Round(2).ToDouble());
    if (!p->Gravar()) throw core::TExcecoesWebService("Ocorreu um erro ao gravar a parcela nº %d.", numero);
  }
  // With either value at 0 the condition is saved without a link and can be tied to a document
  // later. A document already linked to another condition raises here, which abandons everything
  // written above.
  if (tipoDocumento != 0 && documento != 0) VincularCondicaoDocumento(tipoDocumento, documento, chave);
  transacao.Commit();
  return chave;
}

namespace {

// The format that uses the database's own column names. The last two values are voucher and
// formaCliente, in that order: vouchers are stored and the card sum is checked. Being static, the
// object outlives the call that returns its address.
const CamposCondicaoDocumento* CamposDoc() {
  static const CamposCondicaoDocumento campos{{"NCHCONDICAO_PAGAMENTO", "LAVISTA", "NTIPO_CONDICAO", "NQTD_PARCELAS",
                                               "NVALOR", "NJUROS", "NACRESCIMOS", "NDESCONTO", "NVALORTOTAL"},
                                              "DDATA_VENCIMENTO",
                                              true,
                                              false};
  return &campos;
}

// The client format, with unprefixed names for the condition's values. It carries no voucher and
// switches on the client rules for keys, cleanup and card sums.
const CamposCondicaoDocumento* CamposDocumento() {
  static const CamposCondicaoDocumento campos{{"CONDICAO_PAGAMENTO", "AVISTA", "TIPO_CONDICAO", "QTD_PARCELAS", "VALOR",
                                               "JUROS", "ACRESCIMOS", "DESCONTO", "VALORTOTAL"},
                                              "DATA_VENCIMENTO",
                                              false,
                                              true};
  return &campos;
}

}  // namespace

int TdmServerFinanceiro::UpdateLancarCondicaoPagtoDoc(int chaveCondicaoDoc, int tipoDocumento, int documento,
                                                      bool eliminarParcelasAntigas, const Json& condicaoParcelas) {
  return GravarCondicaoDocumento(chaveCondicaoDoc, tipoDocumento, documento, eliminarParcelasAntigas, condicaoParcelas,
                                 *CamposDoc());
}

int TdmServerFinanceiro::UpdateLancarCondicaoPagtoDocumento(int chaveCondicaoDoc, int tipoDocumento, int documento,
                                                            bool eliminarParcelasAntigas,
                                                            const Json& condicaoParcelas) {
  return GravarCondicaoDocumento(chaveCondicaoDoc, tipoDocumento, documento, eliminarParcelasAntigas, condicaoParcelas,
                                 *CamposDocumento());
}

// The order matters: cards and cheques are found through the instalments, so the instalments go
// last. It opens no transaction of its own; GravarCondicaoDocumento calls it inside its own, so
// the cleanup and the rewrite stand or fall together.
void TdmServerFinanceiro::LimparCondicaoPagamentoDoc(int condicaoDoc) {
  core::RequestContext& ctx = Contexto();
  Parametros p;
  p.ParamByName("COND_PAG_DOC").SetInteger(condicaoDoc);
  for (const char* sql : {"TBD_ParcelasCondicaoPagamentoDoc.SQLLimparCartoesParcelasCondicaoDoc",
                          "TBD_ParcelasCondicaoPagamentoDoc.SQLLimparChequesParcelasCondicaoDoc",
                          "TBD_ParcelasCondicaoPagamentoDoc.SQLLimparParcelasCondicaoDoc"}) {
    core::ExecutarClasseMetodo(ctx, sql, &p);
  }
}

// Saves the condition through UpdateLancarCondicaoPagtoDoc, then reads the instalments back and
// attaches a card receipt or a pre-dated cheque to those whose payment type asks for it. Data of
// the wrong shape returns false before anything is written; later problems are raised as
// exceptions.
bool TdmServerFinanceiro::UpdateLancarCondicaoPagtoDocPre(int tipoDoc, int chaveDocumento, const Json& dados) {
  if (!dados.is_object() || dados.size() != 4) return false;
  core::RequestContext& ctx = Contexto();
  // Other document kinds end with a null handler and so get the same "not implemented" error as a
  // kind whose handler cannot give a company.
  const ManipuladorOrigem* origem =
      tipoDoc == core::tdPedidoVenda || tipoDoc == core::tdViagemPlanilha ? Origens().Encontrar(tipoDoc) : nullptr;
  if (!origem || !origem->Empresa) throw core::TExcecoesWebService("%s", kNaoImplementadoTipoDocumento);
  std::vector<const Json*> pares;
  // The four members are taken by position, not by name: condition, instalments, cards, cheques.
  // This relies on ordered_json keeping the order in which they arrived; a sorted object type
  // would mix them up. The pointers refer into dados, which must stay unchanged while they are
  // used.
  for (const auto& par : dados.items()) pares.push_back(&par.value());
  const int empresa = origem->Empresa(ctx, chaveDocumento);

  core::db::TransactionScope transacao(ctx.Conexao());
  // An existing condition is rewritten under its own key; 0 makes the call below create one and
  // link it.
  const int atual = CondicaoDoDocumento(ctx, tipoDoc, chaveDocumento);
  // The rebuild is always requested, so the cards and cheques of an earlier save are gone before
  // the new ones are attached.
  const int condicao = UpdateLancarCondicaoPagtoDoc(atual, tipoDoc, chaveDocumento, true,
                                                    Json::array({*pares[0], *pares[1], *pares[2]}));
  if (condicao == 0) throw core::TExcecoesWebService("%s", kErroCondicao);

  Parametros p;
  p.ParamByName("COND_PAG_DOC").SetInteger(condicao);
  // Read back from the database because the rebuild gave the instalments new keys, which the cards
  // and cheques below must refer to.
  core::TKVTClientDataSet parcelas =
      core::ConsultarClasseMetodo(ctx, "TBD_ParcelasCondicaoPagamentoDoc.SQLParcelasCondicaoPagamentoDoc", &p);
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    const int parcela = parcelas.GetInt("CHAVE");
    const int numero = parcelas.GetInt("NPARCELA");
    // Instalments that are neither card nor cheque need no further data and pass through the loop
    // untouched.
    const int modalidade = LerTipoPagamento(ctx, parcelas.GetInt("NCHTIPO_PAGAMENTO")).modalidade;
    if (modalidade == kModalidadeCartao) {
      const Json* cartao = DadosDaParcela(*pares[2], numero - 1);
      // Here card data is required, and raising leaves the outer transaction uncommitted, so the
      // condition saved above does not remain without its card.
      if (!cartao) throw core::TExcecoesWebService("%s", kSemDadosCartao);
      LancarRecebimentoCartao(ctx, empresa, parcela, *cartao, true, condicao);
    } else if (modalidade == kModalidadeCheque) {
      const Json* dadosCheque = DadosDaParcela(*pares[3], numero - 1);
      if (!dadosCheque) throw core::TExcecoesWebService("%s", kSemDadosCheque);
      core::TKVTClientDataSet linha = LerDataset(*dadosCheque);
      if (linha.IsEmpty()) throw core::TExcecoesWebService("%s", kSemDadosCheque);
      // One cheque is stored per instalment, taken from the first row of its data.
      linha.First();
      const auto cheque = core::AbrirTabela<TBD_Cheques>(ctx, linha.GetInt("CHAVE"));
      // The condition's own cheques were cleared with it: a key that still
      // has a row is another document's cheque.
      if (linha.GetInt("CHAVE") != 0 && !cheque->Vazio() && !cheque->Inserindo()) {
        throw core::TExcecoesWebService("%s", kErroCheque);
      }
      // The client's fields go in first, so that the kind, instalment and entry date set next
      // replace whatever it sent for them.
      cheque->AlimentarDados(linha);
      cheque->SetTipoLancamento(core::TChequeRecebidoPre);
      cheque->SetChavePagamento(parcela);
      cheque->SetDataLancamento(ctx.Agora());
      if (!cheque->Gravar()) throw core::TExcecoesWebService("%s", kErroCheque);
    }
  }
  transacao.Commit();
  return true;
}

// Links a document that has no condition yet and does nothing when the same link is already there.
// With a current link to 12, asking for 12 returns quietly, asking for 15 raises an error that
// names 12, and a document without a link gets the new row.
void TdmServerFinanceiro::VincularCondicaoDocumento(int tipoDocumento, int documento, int chaveCondicaoDoc) {
  core::RequestContext& ctx = Contexto();
  // The link table has no foreign key to the document (of any kind) nor to
  // the condition: a link to nothing would be stored.
  ExigirDocumentoOrigem(ctx, tipoDocumento, documento);
  core::db::TransactionScope transacao(ctx.Conexao());
  core::ExigirDocumentoAberto(ctx, tipoDocumento, documento);
  const int atual = CondicaoDoDocumento(ctx, tipoDocumento, documento);
  // Also covers key 0 for a document without a link, so the insert below is reached only with a
  // key other than 0.
  if (atual == chaveCondicaoDoc) {
    transacao.Commit();
    return;
  }
  if (atual != 0) {
    throw core::TExcecoesWebService("%s %s já está vinculada a outro pagamento (%d).",
                                    core::UpperAscii(ArtigoOrigem(tipoDocumento)), DescricaoOrigem(tipoDocumento),
                                    atual);
  }
  // Key 0 would pass this check, but it cannot arrive here: the current link is 0 at this point,
  // and an equal key has already returned.
  ExigirCondicaoDocumento(ctx, chaveCondicaoDoc);
  Parametros p;
  p.ParamByName("TIPODOC").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  p.ParamByName("COND_PAG_DOC").SetInteger(chaveCondicaoDoc);
  core::ExecutarClasseMetodo(ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLEfetuarVinculo", &p);
  transacao.Commit();
}

// Gathers the condition, its instalments and the cards and cheques kept on them into one object.
// Key 0 gives an empty object without any of the four members, so a reader must allow for their
// absence.
Json TdmServerFinanceiro::DadosCondicaoDocumento(int condPagamentoDoc) {
  Json resultado = Json::object();
  if (condPagamentoDoc == 0) return resultado;
  core::RequestContext& ctx = Contexto();
  Parametros chave;
  chave.ParamByName("CHAVE").SetInteger(condPagamentoDoc);
  core::TKVTClientDataSet condicao =
      core::ConsultarClasseMetodo(ctx, "TBD_CondicaoPagamentoDocumento.SQLCadastro", &chave);
  resultado["CONDICAO"] = Json::parse(DatasetJson(condicao));
  Parametros p;
  p.ParamByName("COND_PAG_DOC").SetInteger(condPagamentoDoc);
  core::TKVTClientDataSet parcelas =
      core::ConsultarClasseMetodo(ctx, "TBD_ParcelasCondicaoPagamentoDoc.SQLParcelasCondicaoPagamentoDoc", &p);
  resultado["PARCELA"] = Json::parse(DatasetJson(parcelas));
  // Both lists run parallel to PARCELA, with one entry per instalment. Three instalments with a
  // card on the second give null, the card rows, null.
  Json cartoes = Json::array(), cheques = Json::array();
  for (parcelas.First(); !parcelas.Eof(); parcelas.Next()) {
    Parametros daParcela;
    daParcela.ParamByName("PARCELA_PAG_DOC").SetInteger(parcelas.GetInt("CHAVE"));
    // Each pair holds a pointer to its list, so the copy made by the loop still appends to the
    // arrays declared above.
    for (auto [sql, lista] : {std::pair{"TBD_ParcelasCondicaoPagamentoDoc.SQLCartoParcela", &cartoes},
                              std::pair{"TBD_ParcelasCondicaoPagamentoDoc.SQLChequeParcela", &cheques}}) {
      core::TKVTClientDataSet linhas = core::ConsultarClasseMetodo(ctx, sql, &daParcela);
      // An instalment without rows adds a null instead of being skipped, which keeps the index in
      // step with the instalments.
      lista->push_back(linhas.IsEmpty() ? Json() : Json::parse(DatasetJson(linhas)));
    }
  }
  resultado["CARTOES"] = std::move(cartoes);
  resultado["CHEQUES"] = std::move(cheques);
  return resultado;
}

rest::ResultadoRest TdmServerFinanceiro::GetDadosCondPagamentoDocEx(int condPagamentoDoc) {
  return rest::ResultadoRest::Json(DadosCondicaoDocumento(condPagamentoDoc).dump());
}

// A document without a link resolves to key 0 and is answered with an empty object, not an error.
rest::ResultadoRest TdmServerFinanceiro::GetDadosCondPagamentoDoc(int tipoDoc, int chaveDocumento) {
  return GetDadosCondPagamentoDocEx(CondicaoDoDocumento(Contexto(), tipoDoc, chaveDocumento));
}

// Works on the instalments of a payment condition in TPARCELAS_CONDICOES_PAGAMENTO, not on a
// document's copy. Each pass copies the given instalment and then its allowed payment types; a
// count of zero or less changes nothing.
void TdmServerFinanceiro::ClonarParcelaCondicaoPgto(int chaveParcelaCondicao, int qtdParcelas) {
  if (qtdParcelas <= 0) return;
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // The condition's instalments, the copies included, stay within the bound.
  Parametros existentes;
  existentes.ParamByName("PARCELA").SetInteger(chaveParcelaCondicao);
  // Counts all instalments of the condition that owns the given one. With 3 stored and 2 copies
  // asked for, the bound is checked against 5 before the first copy is made.
  const std::int64_t atuais = core::db::ContagemFirme(
      ctx.Conexao(),
      "SELECT COUNT(*) FROM TPARCELAS_CONDICOES_PAGAMENTO T\r\n"
      " WHERE T.NCHCONDICAO_PAGAMENTO = (SELECT P.NCHCONDICAO_PAGAMENTO FROM TPARCELAS_CONDICOES_PAGAMENTO P\r\n"
      "                                   WHERE P.CHAVE = :PARCELA)",
      &existentes);
  ExigirQuantidadeParcelas(atuais + qtdParcelas);
  for (int i = 0; i < qtdParcelas; ++i) {
    // Checked on each pass so that a long run can stop early; an exception here leaves the loop
    // before Commit.
    ctx.ExigirServidorAtivo();
    // The key is drawn beforehand because two statements need it: the copy of the instalment and
    // the copy of its payment types.
    const int nova = core::ObterProximaChave(ctx, "TPARCELAS_CONDICOES_PAGAMENTO");
    Parametros p;
    p.ParamByName("NOVA_CHAVE").SetInteger(nova);
    p.ParamByName("PARCELA_COND_PAGAMENTO").SetInteger(chaveParcelaCondicao);
    core::ExecutarClasseMetodo(ctx, "TBD_ParcelasCondicoesPagamento.SQLClonarParcela", &p);
    Parametros tipos;
    tipos.ParamByName("NOVA_PARCELA_CONDICAO").SetInteger(nova);
    tipos.ParamByName("PARCELA_COND_PAGAMENTO").SetInteger(chaveParcelaCondicao);
    // Runs after the instalment is copied, since the rows it creates refer to the new instalment's
    // key.
    core::ExecutarClasseMetodo(ctx, "TBD_TiposPagamentoCondicao.SQLClonarTiposPagamentoParcela", &tipos);
  }
  transacao.Commit();
}

// The day count is checked first, so a value out of bounds is refused before any date arithmetic.
core::DateTime TdmServerFinanceiro::ProximoVencimento(core::DateTime dataVencimento, int qtdDiasProximoVencimento) {
  ExigirDiasVencimento(qtdDiasProximoVencimento);
  // The namespace is needed: without it the name would resolve to this method, which would call
  // itself.
  return finance::ProximoVencimento(dataVencimento, qtdDiasProximoVencimento);
}

core::DateTime TdmServerFinanceiro::ProximoVencimentoIntervalo(core::DateTime dataVencimento, int intervaloVencimento,
                                                               int diaSugestaoVencimento) {
  ExigirDiasVencimento(diaSugestaoVencimento);
  // Qualified for the same reason as in ProximoVencimento; the interval and the suggested day are
  // handed on unchanged.
  return finance::ProximoVencimentoIntervalo(dataVencimento, intervaloVencimento, diaSugestaoVencimento);
}

core::DateTime TdmServerFinanceiro::ProximoVencimentoTipo(core::DateTime dataVencimento, int tipoVencimento,
                                                          int vencimento) {
  // The bound on days is applied to vencimento whatever the value of tipoVencimento.
  ExigirDiasVencimento(vencimento);
  return finance::ProximoVencimentoTipo(dataVencimento, tipoVencimento, vencimento);
}

}  // namespace kvt::finance
