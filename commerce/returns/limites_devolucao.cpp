/*
 * Decides what a return may take back and what it is worth: the document it comes from, the
 * quantities still open on each sale line and product, the credit of each line, and how much
 * abatement a document can still take. The kOrigens table holds the names and expressions from
 * which the queries on origin documents are built. A check first finds the document, then compares
 * its customer and company with those of the return, and only then measures quantities or values.
 * Failed checks throw TExcecoesWebService with a message that names the documents and figures
 * involved. Row locks are held while the figures are read, so that concurrent writes on one
 * document do not pass on the same remainder.
 */
#include "commerce/returns/limites_devolucao.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "commerce/products/precos_vigentes.h"
#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/money/validacao_valores.h"
#include "core/params/parametros.h"
#include "core/text/format.h"
#include "core/types/regional.h"

namespace kvt::commerce {
namespace {

// A document a return comes from, or an abatement is made on: what it sold
// (its lines, each with its quantity and what it charged for it), whether
// it was sold (finished), what it comes to before any abatement (from its
// own figures, never from the abated value) and the kind of account its
// finish posts, whose payments count as paid.
struct OrigemDevolucao {
  // Apart from nome, which appears in messages, the strings below are joined into SQL text as
  // identifiers or expressions; values go in as parameters.
  int tipo;
  const char* nome;
  const char* tabela;
  const char* finalizado;
  // A whole SQL expression, not a column name. It is placed first in a select list, so it has to
  // yield a single column.
  const char* totalSemAbatimentos;
  const char* cliente;
  const char* empresa;
  const char* tabelaItens;
  const char* colunaDocumento;
  const char* contas;
};

// The sales order must stay the first row, because OrigemPelasLinhas and VincularDevolucaoAVenda
// take kOrigens[0] directly. For its total, a sale of 100.00 with 10.00 off products, nothing off
// services and 5.00 off the whole comes to 85.00.
constexpr OrigemDevolucao kOrigens[] = {
    {core::tdPedidoVenda, "pedido de venda", "TPEDIDO_VENDA", "LVENDA_FINALIZADA",
     "COALESCE(NVALOR_VENDA, 0) - COALESCE(NVALOR_DESCONTO_PRODUTOS, 0) - COALESCE(NVALOR_DESCONTO_SERVICOS, 0)"
     " - COALESCE(NVALOR_DESCONTO, 0)",
     "NCHCLIENTE", "NCHEMPRESA", "TITENS_PEDIDO_VENDA", "NCHPEDIDO_VENDA", "TCONTASRECEBER"},
};

// Quantities are sums of doubles: a line returned whole still fits.
constexpr double kToleranciaQuantidade = 1e-6;
constexpr double kToleranciaValor = 0.00005;

// Returns a pointer into the static table, valid for the whole run, or null for a type not listed.
// Each caller decides what null means: some refuse the document, others have nothing to check.
const OrigemDevolucao* Origem(int tipo) {
  for (const OrigemDevolucao& o : kOrigens) {
    if (o.tipo == tipo) return &o;
  }
  return nullptr;
}

std::string Quantidade(double q) { return core::Regional().FormatFloat(q); }

// The key alone is returned when the product has no row, so building a refusal does not itself
// fail on an unknown product.
std::string NomeProduto(core::RequestContext& ctx, int produto) {
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(produto);
  const core::db::RowSet linha = ctx.Conexao().Query("SELECT TDESCRICAO FROM TPRODUTOS WHERE CHAVE = :PRODUTO", &p);
  return linha.IsEmpty() ? std::to_string(produto) : std::to_string(produto) + " - " + linha.AsText(0, 0);
}

// "do cliente 2 - Beltrano e da empresa 1", as a refusal names a credit's owner.
std::string NomeTitular(core::RequestContext& ctx, const TitularCredito& titular) {
  std::string cliente = "sem cliente";
  if (titular.cliente != 0) {
    core::Parametros p;
    p.ParamByName("CLIENTE").SetInteger(titular.cliente);
    const core::db::RowSet linha = ctx.Conexao().Query("SELECT TDESCRICAO FROM TENTIDADES WHERE CHAVE = :CLIENTE", &p);
    cliente = "do cliente " + std::to_string(titular.cliente) + (linha.IsEmpty() ? "" : " - " + linha.AsText(0, 0));
  }
  return cliente + (titular.empresa != 0 ? " e da empresa " + std::to_string(titular.empresa) : " e sem empresa");
}

// Both parts must agree, and 0 is no wildcard: a return without a customer matches only a document
// without one.
bool MesmoTitular(const TitularCredito& a, const TitularCredito& b) {
  return a.cliente == b.cliente && a.empresa == b.empresa;
}

// The columns that read a document's customer and company, 0 for none.
std::string ColunasTitular(const OrigemDevolucao& origem) {
  // The order, customer and then company, is what TitularLido expects in two neighbouring columns.
  return std::string("COALESCE(") + origem.cliente + ", 0), COALESCE(" + origem.empresa + ", 0)";
}

// Reads row 0 without checking that it exists, so callers test IsEmpty first. The company is taken
// from the column after `coluna`.
TitularCredito TitularLido(const core::db::RowSet& linha, std::size_t coluna) {
  return {static_cast<int>(linha.AsInteger(0, coluna)), static_cast<int>(linha.AsInteger(0, coluna + 1))};
}

[[noreturn]] void RecusarOutroTitular(core::RequestContext& ctx, const OrigemDevolucao& origem, int documento,
                                      int devolucao, const TitularCredito& daDevolucao,
                                      const TitularCredito& daOrigem) {
  // Key 0 stands for a return that has no number to show yet, so the message leaves the number
  // out.
  const std::string devolucaoNomeada = devolucao != 0 ? core::Format("A devolução Nº %d", devolucao) : "A devolução";
  throw core::TExcecoesWebService(
      "%s é %s, mas o %s Nº %d de que ela é feita é %s: uma devolução e o seu crédito são do cliente e da empresa da "
      "venda.",
      devolucaoNomeada, NomeTitular(ctx, daDevolucao), origem.nome, documento, NomeTitular(ctx, daOrigem));
}

// The origin document, which must exist and have been sold (finished);
// answers its customer and company.
TitularCredito ExigirOrigemVendida(core::RequestContext& ctx, const OrigemDevolucao& origem, int documento,
                                   int devolucao, bool travar) {
  // Column 0 is the finished flag and columns 1 and 2 are the owner, which is why the owner is
  // read from column 1 at the end.
  const std::string situacao = std::string("COALESCE(") + origem.finalizado + ", 0), " + ColunasTitular(origem);
  core::db::RowSet linha;
  // Both branches read the same columns, so the checks below work alike. With the lock, another
  // transaction that wants to lock the same document waits until this one ends.
  if (travar) {
    linha = core::db::TravarLinha(ctx.Conexao(), origem.tabela, situacao, documento);
  } else {
    core::Parametros p;
    p.ParamByName("DOCUMENTO").SetInteger(documento);
    linha = ctx.Conexao().Query("SELECT " + situacao + " FROM " + origem.tabela + " WHERE CHAVE = :DOCUMENTO", &p);
  }
  if (linha.IsEmpty()) {
    throw core::TExcecoesWebService("O %s Nº %d, de que a devolução Nº %d é feita, não foi encontrado.", origem.nome,
                                    documento, devolucao);
  }
  // A null flag was turned into 0 by the COALESCE, so it counts as not sold.
  if (linha.AsInteger(0, 0) != 1) {
    throw core::TExcecoesWebService(
        "O %s Nº %d não foi finalizado: nada dele foi vendido para a devolução Nº %d devolver.", origem.nome, documento,
        devolucao);
  }
  return TitularLido(linha, 1);
}

struct LinhaVendida {
  int produto = 0;
  double quantidade = 0;
};

struct Devolvido {
  std::map<int, double> porItem;
  std::map<int, double> porProduto;

  void Somar(const ItemDevolvido& item) {
    if (item.itemOrigem != 0) porItem[item.itemOrigem] += item.quantidade;
    porProduto[item.produto] += item.quantidade;
  }
  static double De(const std::map<int, double>& somas, int chave) {
    // Looks the key up without inserting it, so a line or product with nothing returned reads as 0
    // and the map stays unchanged.
    const auto it = somas.find(chave);
    return it == somas.end() ? 0.0 : it->second;
  }
};

// The query must select key, product, sale line and quantity in this order, because the columns
// fill the fields of ItemDevolvido by position.
std::vector<ItemDevolvido> Itens(const core::db::RowSet& linhas) {
  std::vector<ItemDevolvido> itens;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    itens.push_back({static_cast<int>(linhas.AsInteger(i, 0)), static_cast<int>(linhas.AsInteger(i, 1)),
                     static_cast<int>(linhas.AsInteger(i, 2)), linhas.AsReal(i, 3)});
  }
  return itens;
}

// The lines of this return, the one being written in place of its stored row.
std::vector<ItemDevolvido> ItensDaDevolucao(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado) {
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  // Leaves out the stored version of the line being written, whose new values are appended below.
  // Changing a line from 3 to 5 units is therefore counted as 5, not 8.
  p.ParamByName("ALTERADO").SetInteger(alterado ? alterado->chave : 0);
  std::vector<ItemDevolvido> itens =
      Itens(ctx.Conexao().Query("SELECT CHAVE, NCHPRODUTO, COALESCE(NCHITEM_DOCORIGEM, 0), COALESCE(NQUANTIDADE, 0)\r\n"
                                "  FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = :DEVOLUCAO AND CHAVE <> :ALTERADO",
                                &p));
  if (alterado) itens.push_back(*alterado);
  return itens;
}

// The return lines naming a line of the document, reached from the
// document's own lines through their index: written as an inner join, the
// engine may choose to walk every return line of the database instead. The
// caller's condition on the return lines' columns (J or I) drops the sale
// lines no return names.
std::string LinhasDevolvidasDoDocumento(const OrigemDevolucao& origem, std::string_view apelido) {
  // The alias V is fixed for the sale lines, and callers write their conditions against it; only
  // the alias of the return lines can be chosen.
  const std::string a(apelido);
  return std::string(origem.tabelaItens) + " V LEFT JOIN TITENS_DEVOLUCAO " + a + " ON " + a +
         ".NCHITEM_DOCORIGEM = V.CHAVE";
}

// The returns of a document (parameters TIPO and DOCUMENTO), as a derived
// table of their keys: those whose header names it and those whose lines
// name its lines, whatever their header says.
std::string DevolucoesDoDocumento(const OrigemDevolucao& origem) {
  // UNION, unlike UNION ALL, drops duplicates, so a return found both by its header and by its
  // lines appears once. The null test removes the sale lines that no return names, which the left
  // join keeps.
  return "(SELECT D.CHAVE FROM TDEVOLUCOES D WHERE D.NTIPODOCORIGEM = :TIPO AND D.NDOCORIGEM = :DOCUMENTO\r\n"
         "  UNION SELECT J.NCHDEVOLUCAO FROM " +
         LinhasDevolvidasDoDocumento(origem, "J") + " WHERE V." + origem.colunaDocumento +
         " = :DOCUMENTO AND J.NCHDEVOLUCAO IS NOT NULL)";
}

// What the other finished returns of the same document took back, as sums
// by line and product read by the engine: the lines naming the document's
// lines, reached from them, and the other lines of the returns whose header
// names the document.
Devolvido DevolvidoAntes(core::RequestContext& ctx, const OrigemDevolucao& origem, int documento, int devolucao) {
  // The two halves of the query do not overlap. The first takes lines that name a line of this
  // document; the second, through NOT EXISTS, takes only the remaining lines of returns whose
  // header names it, so no quantity is counted twice. The return being checked is excluded from
  // both, because its own lines come from ItensDaDevolucao.
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(origem.tipo);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  const std::string linhasDoDocumento = std::string(origem.tabelaItens) + " V";
  const core::db::RowSet somas = ctx.Conexao().Query(
      "SELECT I.NCHITEM_DOCORIGEM, I.NCHPRODUTO, SUM(COALESCE(I.NQUANTIDADE, 0))\r\n"
      "  FROM " +
          LinhasDevolvidasDoDocumento(origem, "I") +
          "\r\n"
          "  LEFT JOIN TDEVOLUCOES D ON D.CHAVE = I.NCHDEVOLUCAO\r\n"
          " WHERE V." +
          origem.colunaDocumento +
          " = :DOCUMENTO AND D.CHAVE <> :DEVOLUCAO AND COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1\r\n"
          " GROUP BY I.NCHITEM_DOCORIGEM, I.NCHPRODUTO\r\n"
          "UNION ALL\r\n"
          "SELECT 0, I.NCHPRODUTO, SUM(COALESCE(I.NQUANTIDADE, 0))\r\n"
          "  FROM TDEVOLUCOES D JOIN TITENS_DEVOLUCAO I ON I.NCHDEVOLUCAO = D.CHAVE\r\n"
          " WHERE D.NTIPODOCORIGEM = :TIPO AND D.NDOCORIGEM = :DOCUMENTO AND D.CHAVE <> :DEVOLUCAO\r\n"
          "   AND COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1\r\n"
          "   AND NOT EXISTS (SELECT 1 FROM " +
          linhasDoDocumento + " WHERE V.CHAVE = I.NCHITEM_DOCORIGEM AND V." + origem.colunaDocumento +
          " = :DOCUMENTO)\r\n"
          " GROUP BY I.NCHPRODUTO",
      &p);
  Devolvido devolvido;
  for (std::size_t i = 0; i < somas.RecordCount(); ++i) {
    devolvido.Somar({0, static_cast<int>(somas.AsInteger(i, 1)),
                     somas.IsNull(i, 0) ? 0 : static_cast<int>(somas.AsInteger(i, 0)), somas.AsReal(i, 2)});
  }
  return devolvido;
}

// The document the line `item` of an origin document belongs to; 0 for none.
int DocumentoDoItem(core::RequestContext& ctx, const OrigemDevolucao& origem, int item) {
  // MAX is there to get one row back even when the line does not exist; COALESCE then turns its
  // null into 0.
  core::Parametros p;
  p.ParamByName("ITEM").SetInteger(item);
  return static_cast<int>(ctx.Conexao().ScalarInteger(std::string("SELECT COALESCE(MAX(") + origem.colunaDocumento +
                                                          "), 0) FROM " + origem.tabelaItens + " WHERE CHAVE = :ITEM",
                                                      &p));
}

// Keyed by sale line, so two lines selling the same product stay apart here; the caller adds them
// up per product.
std::map<int, LinhaVendida> LinhasVendidas(core::RequestContext& ctx, const OrigemDevolucao& origem, int documento) {
  core::Parametros p;
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  const core::db::RowSet linhas =
      ctx.Conexao().Query(std::string("SELECT CHAVE, NCHPRODUTO, COALESCE(NQUANTIDADE, 0) FROM ") + origem.tabelaItens +
                              " WHERE " + origem.colunaDocumento + " = :DOCUMENTO",
                          &p);
  std::map<int, LinhaVendida> vendidas;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    vendidas[static_cast<int>(linhas.AsInteger(i, 0))] = {static_cast<int>(linhas.AsInteger(i, 1)),
                                                          linhas.AsReal(i, 2)};
  }
  return vendidas;
}

// Each line names a product the document sold and, when it names one, a
// line of the document with that product.
void ExigirItensDaOrigem(core::RequestContext& ctx, const OrigemDevolucao& origem, int documento, int devolucao,
                         const std::vector<ItemDevolvido>& itens, const std::map<int, LinhaVendida>& vendidas,
                         const std::map<int, double>& vendidoPorProduto) {
  // Has to pass before the quantities are compared: the comparison reads both maps with at(),
  // which throws a standard exception for a missing key.
  for (const ItemDevolvido& item : itens) {
    if (!vendidoPorProduto.contains(item.produto)) {
      throw core::TExcecoesWebService(
          "O produto %s não foi vendido no %s Nº %d e não pode ser devolvido por ele (devolução Nº %d).",
          NomeProduto(ctx, item.produto), origem.nome, documento, devolucao);
    }
    if (item.itemOrigem == 0) continue;
    const auto vendida = vendidas.find(item.itemOrigem);
    if (vendida == vendidas.end()) {
      throw core::TExcecoesWebService("O item %d não é do %s Nº %d, de que a devolução Nº %d é feita.", item.itemOrigem,
                                      origem.nome, documento, devolucao);
    }
    // Without this test, goods of one product could be counted against a line that sold another.
    if (vendida->second.produto != item.produto) {
      throw core::TExcecoesWebService("O item %d do %s Nº %d é do produto %s, não do produto %s devolvido.",
                                      item.itemOrigem, origem.nome, documento,
                                      NomeProduto(ctx, vendida->second.produto), NomeProduto(ctx, item.produto));
    }
  }
}

}  // namespace

// The header decides when it names a document, even if the lines point elsewhere. Otherwise, or
// when the return has no row, the lines are asked. The type comes back as stored, so the caller
// has to check that it is a known one.
DocumentoDevolvido OrigemDaDevolucao(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado) {
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  const core::db::RowSet cabecalho = ctx.Conexao().Query(
      "SELECT COALESCE(NTIPODOCORIGEM, 0), COALESCE(NDOCORIGEM, 0) FROM TDEVOLUCOES WHERE CHAVE = :DEVOLUCAO", &p);
  // The test is on the document key, not the type: a header with a type but no key names nothing.
  if (!cabecalho.IsEmpty() && cabecalho.AsInteger(0, 1) != 0) {
    return {static_cast<int>(cabecalho.AsInteger(0, 0)), static_cast<int>(cabecalho.AsInteger(0, 1))};
  }
  return OrigemPelasLinhas(ctx, devolucao, alterado);
}

DocumentoDevolvido OrigemPelasLinhas(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado) {
  // Lines name lines of a sales order, the only kind a return comes from.
  const OrigemDevolucao& venda = kOrigens[0];
  // The line being written is asked first, because its new sale line is not in the table yet. If
  // that line belongs to no document, the stored lines are tried.
  if (alterado && alterado->itemOrigem != 0) {
    if (const int documento = DocumentoDoItem(ctx, venda, alterado->itemOrigem)) return {venda.tipo, documento};
  }
  // Key 0 has no stored lines to look at, so nothing is queried.
  if (devolucao == 0) return {};
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  p.ParamByName("ALTERADO").SetInteger(alterado ? alterado->chave : 0);
  // When lines name several sales, MIN settles on the lowest key, so the answer does not depend on
  // row order. With lines from sales 12 and 15 it answers 12, and ExigirItensDaOrigem then refuses
  // the line from 15.
  const std::int64_t dasLinhas = ctx.Conexao().ScalarInteger(
      std::string("SELECT COALESCE(MIN(V.") + venda.colunaDocumento + "), 0) FROM TITENS_DEVOLUCAO I JOIN " +
          venda.tabelaItens +
          " V ON V.CHAVE = I.NCHITEM_DOCORIGEM\r\n"
          " WHERE I.NCHDEVOLUCAO = :DEVOLUCAO AND I.CHAVE <> :ALTERADO",
      &p);
  if (dasLinhas != 0) return {venda.tipo, static_cast<int>(dasLinhas)};
  return {};
}

// A return that is not found gives a default TitularCredito and no error, so callers that need the
// row to exist must check that elsewhere.
TitularCredito TitularDaDevolucao(core::RequestContext& ctx, int devolucao) {
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT COALESCE(NCHCLIENTE, 0), COALESCE(NCHEMPRESA, 0) FROM TDEVOLUCOES WHERE CHAVE = :DEVOLUCAO", &p);
  return linha.IsEmpty() ? TitularCredito{} : TitularLido(linha, 0);
}

// Takes the owner as an argument and does not read it from the return, so values not yet written
// can be checked. An unlisted type, an absent key or a missing document passes quietly here;
// ExigirDevolucaoDentroDaOrigem is the check that refuses an unlisted type or a missing document.
void ExigirTitularDaOrigem(core::RequestContext& ctx, int devolucao, const DocumentoDevolvido& origem,
                           const TitularCredito& titular) {
  const OrigemDevolucao* documento = Origem(origem.tipo);
  if (!documento || origem.documento == 0) return;
  core::Parametros p;
  p.ParamByName("DOCUMENTO").SetInteger(origem.documento);
  const core::db::RowSet linha = ctx.Conexao().Query(
      "SELECT " + ColunasTitular(*documento) + " FROM " + documento->tabela + " WHERE CHAVE = :DOCUMENTO", &p);
  if (linha.IsEmpty()) return;
  const TitularCredito daOrigem = TitularLido(linha, 0);
  if (!MesmoTitular(titular, daOrigem)) {
    RecusarOutroTitular(ctx, *documento, origem.documento, devolucao, titular, daOrigem);
  }
}

// Compares the given owner with the returns whose credit the document already uses, and names the
// abatement with the lowest key that does not fit. The COALESCE calls matter: a plain null in the
// comparison would be neither equal nor different, and the row would slip past the filter.
void ExigirAbatimentosDoTitular(core::RequestContext& ctx, int tipoDocumento, int documento,
                                const TitularCredito& titular) {
  const OrigemDevolucao* origem = Origem(tipoDocumento);
  if (!origem) return;
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  p.ParamByName("CLIENTE").SetInteger(titular.cliente);
  p.ParamByName("EMPRESA").SetInteger(titular.empresa);
  const core::db::RowSet outro = core::db::ConsultaDecisiva(
      ctx.Conexao(),
      "SELECT FIRST 1 A.CHAVE, A.NCHDEVOLUCAO, COALESCE(D.NCHCLIENTE, 0), COALESCE(D.NCHEMPRESA, 0)\r\n"
      "  FROM TABATIMENTO_DEVOLUCAO_DOC A JOIN TDEVOLUCOES D ON D.CHAVE = A.NCHDEVOLUCAO\r\n"
      " WHERE A.NTIPODOCORIGEM = :TIPO AND A.NDOCORIGEM = :DOCUMENTO\r\n"
      "   AND (COALESCE(D.NCHCLIENTE, 0) <> :CLIENTE OR COALESCE(D.NCHEMPRESA, 0) <> :EMPRESA)\r\n"
      " ORDER BY A.CHAVE",
      &p);
  if (outro.IsEmpty()) return;
  throw core::TExcecoesWebService(
      "O %s Nº %d tem o abatimento Nº %d do crédito da devolução Nº %d, que é %s: ele não passa a ser %s; exclua o "
      "abatimento antes.",
      origem->nome, documento, static_cast<int>(outro.AsInteger(0, 0)), static_cast<int>(outro.AsInteger(0, 1)),
      NomeTitular(ctx, TitularLido(outro, 2)), NomeTitular(ctx, titular));
}

// Copies the sale behind a line into the header, so that OrigemDaDevolucao finds it there from
// then on. Without a return or a sale line there is nothing to link, and the call does nothing.
void VincularDevolucaoAVenda(core::RequestContext& ctx, int devolucao, int itemOrigem) {
  if (devolucao == 0 || itemOrigem == 0) return;
  const OrigemDevolucao& venda = kOrigens[0];
  const int documento = DocumentoDoItem(ctx, venda, itemOrigem);
  if (documento == 0) {
    throw core::TExcecoesWebService("A devolução Nº %d nomeia o item %d de um %s, que não foi encontrado.", devolucao,
                                    itemOrigem, venda.nome);
  }
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  p.ParamByName("TIPO").SetInteger(venda.tipo);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  // The return's row is this write's already (its state was read under
  // its lock); a header naming a document keeps it.
  ctx.Conexao().Execute(
      "UPDATE TDEVOLUCOES SET NTIPODOCORIGEM = :TIPO, NDOCORIGEM = :DOCUMENTO\r\n"
      " WHERE CHAVE = :DEVOLUCAO AND COALESCE(NDOCORIGEM, 0) = 0",
      &p);
}

// The full check of a return: find its document, require that it was sold to the same owner, check
// that each line belongs to it, then compare quantities per sale line and per product. `alterado`
// is the line about to be written, or null to check what is stored.
void ExigirDevolucaoDentroDaOrigem(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado,
                                   bool travarOrigem) {
  const DocumentoDevolvido devolvido = OrigemDaDevolucao(ctx, devolucao, alterado);
  // A return tied to no document has no sold quantities to be measured against, so it passes
  // without limits.
  if (devolvido.documento == 0) return;
  const int tipo = devolvido.tipo;
  const int documento = devolvido.documento;
  const OrigemDevolucao* origem = Origem(tipo);
  // Reached when the header stores a type that kOrigens does not list; a document found through
  // the lines has the sales order type.
  if (!origem) {
    throw core::TExcecoesWebService(
        "A devolução Nº %d é de um documento do tipo %d, do qual nada se devolve: informe um pedido de venda (tipo "
        "%d).",
        devolucao, tipo, static_cast<int>(core::tdPedidoVenda));
  }
  // The document's row is locked, when asked for, before the earlier returns are summed. In the
  // opposite order, two returns could each read the sums without the other and together take back
  // more than was sold.
  const TitularCredito daOrigem = ExigirOrigemVendida(ctx, *origem, documento, devolucao, travarOrigem);
  const TitularCredito daDevolucao = TitularDaDevolucao(ctx, devolucao);
  if (!MesmoTitular(daDevolucao, daOrigem)) {
    RecusarOutroTitular(ctx, *origem, documento, devolucao, daDevolucao, daOrigem);
  }

  const std::map<int, LinhaVendida> vendidas = LinhasVendidas(ctx, *origem, documento);
  std::map<int, double> vendidoPorProduto;
  // Adds up lines that sold the same product: lines of 4 and 6 units give 10 for the product.
  for (const auto& [chave, linha] : vendidas) vendidoPorProduto[linha.produto] += linha.quantidade;
  const std::vector<ItemDevolvido> itens = ItensDaDevolucao(ctx, devolucao, alterado);
  ExigirItensDaOrigem(ctx, *origem, documento, devolucao, itens, vendidas, vendidoPorProduto);

  // Grouping first makes lines of this return that name the same sale line count together: two
  // lines of 3 units against 4 sold would each fit alone, but their sum of 6 is refused.
  Devolvido pedido;
  for (const ItemDevolvido& item : itens) pedido.Somar(item);
  const Devolvido antes = DevolvidoAntes(ctx, *origem, documento, devolucao);
  // With 10 sold on the line and 4 already returned, 6 passes and 6.5 is refused with 6 as the
  // most that can go back.
  for (const auto& [item, quantidade] : pedido.porItem) {
    const LinhaVendida& vendida = vendidas.at(item);
    const double jaDevolvido = Devolvido::De(antes.porItem, item);
    if (quantidade > vendida.quantidade - jaDevolvido + kToleranciaQuantidade) {
      throw core::TExcecoesWebService(
          "O item %d do %s Nº %d vendeu %s de %s, dos quais %s já foram devolvidos: a devolução Nº %d pode devolver "
          "até "
          "%s, não %s.",
          item, origem->nome, documento, Quantidade(vendida.quantidade), NomeProduto(ctx, vendida.produto),
          Quantidade(jaDevolvido), devolucao, Quantidade(std::max(0.0, vendida.quantidade - jaDevolvido)),
          Quantidade(quantidade));
    }
  }
  // Needed besides the check per line, because return lines that name no sale line are counted
  // only here. If 5 units were sold, a line of 5 naming the sale line passes above, but 1 more
  // unit naming none makes 6 and is refused.
  for (const auto& [produto, quantidade] : pedido.porProduto) {
    const double vendido = vendidoPorProduto.at(produto);
    const double jaDevolvido = Devolvido::De(antes.porProduto, produto);
    if (quantidade > vendido - jaDevolvido + kToleranciaQuantidade) {
      throw core::TExcecoesWebService(
          "O %s Nº %d vendeu %s de %s, dos quais %s já foram devolvidos: a devolução Nº %d pode devolver até %s, não "
          "%s.",
          origem->nome, documento, Quantidade(vendido), NomeProduto(ctx, produto), Quantidade(jaDevolvido), devolucao,
          Quantidade(std::max(0.0, vendido - jaDevolvido)), Quantidade(quantidade));
    }
  }
}

// Finds the unit value a returned product is credited at. With a known sale the value comes from
// what was charged there and valorInformado is ignored; without one, valorInformado is used within
// the limits of the current price.
double ValorUnitarioDevolvido(core::RequestContext& ctx, const DocumentoDevolvido& origem, int produto,
                              int itemOrigem, double valorInformado) {
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(produto);
  if (const OrigemDevolucao* venda = Origem(origem.tipo); venda && origem.documento != 0) {
    std::string condicao;
    if (itemOrigem != 0) {
      p.ParamByName("ITEM").SetInteger(itemOrigem);
      condicao = "CHAVE = :ITEM";
    } else {
      p.ParamByName("DOCUMENTO").SetInteger(origem.documento);
      condicao = std::string(venda->colunaDocumento) + " = :DOCUMENTO AND NCHPRODUTO = :PRODUTO";
    }
    // Divides the line's total by its quantity, so the result is what was really charged per unit.
    // When only the product is known, the lowest value wins: 20.00 for 2 units and 27.00 for 3
    // give 10 and 9, and the answer is 9. The condition on quantity prevents a division by zero,
    // and no matching line gives 0.
    return ctx.Conexao().ScalarReal(
        std::string("SELECT COALESCE(MIN(COALESCE(NVALOR_TOTAL, 0) / NQUANTIDADE), 0) FROM ") + venda->tabelaItens +
            " WHERE " + condicao + " AND NQUANTIDADE > 0",
        &p);
  }
  const std::string precos = PrecosVigentes(p, ctx.Agora());
  const double preco = ctx.Conexao().ScalarReal(
      "SELECT COALESCE(MAX(TP.VALOR_TOTAL), 0) FROM TPRODUTOS P\r\n"
      "  JOIN " +
          precos +
          " TP ON TP.NCHPRODUTO = P.CHAVE AND TP.NCHTABELA_PRECO = P.NCHTABELA_PRECO_LOJA\r\n"
          " WHERE P.CHAVE = :PRODUTO",
      &p);
  // With a current price of 50.00, an informed 60.00 becomes 50.00, 40.00 stays and -5.00 becomes
  // 0; a product without a price gives 0. The inner max keeps the upper bound from falling under
  // the lower one, for which std::clamp is undefined.
  return std::clamp(valorInformado, 0.0, std::max(0.0, preco));
}

// Works out again what each line of the return is worth and hands it back beside the stored
// figures, without writing anything. The lines are taken in key order, which matters when several
// of them share a sale line.
std::vector<CreditoLinha> CreditosDaDevolucao(core::RequestContext& ctx, int devolucao) {
  const DocumentoDevolvido origem = OrigemDaDevolucao(ctx, devolucao, nullptr);
  const OrigemDevolucao* venda = origem.documento != 0 ? Origem(origem.tipo) : nullptr;
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  p.ParamByName("DOCUMENTO").SetInteger(origem.documento);
  // Each line with, when it names a line of the sale, that line's total and
  // quantity and what the other finished returns took of it: their sums,
  // in one pass over the lines naming it (reached by their index).
  const std::string vendidas = venda ? venda->tabelaItens : "TITENS_PEDIDO_VENDA";
  const std::string colunaDocumento = venda ? venda->colunaDocumento : "NCHPEDIDO_VENDA";
  // Joining the other returns' lines repeats each line of this return, and GROUP BY folds the
  // copies back into one row with their sums. The finished test sits inside the join condition, so
  // a line with no earlier returns stays in the result with sums of 0. The loop reads the columns
  // by position.
  const core::db::RowSet linhas = ctx.Conexao().Query(
      "SELECT I.CHAVE, I.NCHPRODUTO, COALESCE(I.NCHITEM_DOCORIGEM, 0), COALESCE(I.NQUANTIDADE, 0),\r\n"
      "       COALESCE(I.NVALOR_UNITARIO_VENDA, 0), I.NVALOR_TOTAL, V.CHAVE, COALESCE(V.NVALOR_TOTAL, 0),\r\n"
      "       COALESCE(V.NQUANTIDADE, 0), COALESCE(SUM(O.NQUANTIDADE), 0), COALESCE(SUM(O.NVALOR_TOTAL), 0)\r\n"
      "  FROM TITENS_DEVOLUCAO I\r\n"
      "  LEFT JOIN " +
          vendidas + " V ON V.CHAVE = I.NCHITEM_DOCORIGEM AND V." + colunaDocumento +
          " = :DOCUMENTO\r\n"
          "  LEFT JOIN TITENS_DEVOLUCAO O ON V.CHAVE IS NOT NULL AND O.NCHITEM_DOCORIGEM = I.NCHITEM_DOCORIGEM\r\n"
          "        AND O.NCHDEVOLUCAO <> :DEVOLUCAO\r\n"
          "        AND EXISTS (SELECT 1 FROM TDEVOLUCOES OD WHERE OD.CHAVE = O.NCHDEVOLUCAO\r\n"
          "                       AND COALESCE(OD.LDEVOLUCAO_FINALIZADA, 0) = 1)\r\n"
          " WHERE I.NCHDEVOLUCAO = :DEVOLUCAO\r\n"
          " GROUP BY I.CHAVE, I.NCHPRODUTO, I.NCHITEM_DOCORIGEM, I.NQUANTIDADE, I.NVALOR_UNITARIO_VENDA, "
          "I.NVALOR_TOTAL,\r\n"
          "          V.CHAVE, V.NVALOR_TOTAL, V.NQUANTIDADE\r\n"
          " ORDER BY I.CHAVE",
      &p);
  // Per sale line: the quantity returned and the credit given before each
  // line, this return's earlier lines included.
  struct Antes {
    double quantidade = 0;
    double credito = 0;
  };
  // Keyed by sale line, so the running figures pass from one line of this return to the next that
  // names the same sale line.
  std::map<int, Antes> antes;
  std::vector<CreditoLinha> creditos;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    CreditoLinha c;
    c.chave = static_cast<int>(linhas.AsInteger(i, 0));
    const int produto = static_cast<int>(linhas.AsInteger(i, 1));
    const int itemOrigem = static_cast<int>(linhas.AsInteger(i, 2));
    const double quantidade = linhas.AsReal(i, 3);
    c.unitarioGravado = linhas.AsReal(i, 4);
    c.semTotal = linhas.IsNull(i, 5);
    c.gravado = c.semTotal ? 0.0 : linhas.AsReal(i, 5);
    const double valorLinha = linhas.AsReal(i, 7);
    const double vendido = linhas.AsReal(i, 8);
    // Requires a sale line that belongs to this very document and sold more than 0, since its
    // quantity is the divisor below.
    if (venda && !linhas.IsNull(i, 6) && vendido > 0) {
      // The sums from the other returns seed the entry only the first time a sale line is met.
      // Later lines find the entry already there and go on from the figures updated at the end of
      // this branch.
      Antes& a = antes.try_emplace(itemOrigem, Antes{linhas.AsReal(i, 9), linhas.AsReal(i, 10)}).first->second;
      c.unitario = valorLinha / vendido;
      // What is left of the amount charged for the sale line; it stops at 0 if the credits already
      // given are higher.
      const double resta = std::max(0.0, core::ArredondarCentavos(valorLinha - a.credito));
      const bool completa = a.quantidade + quantidade >= vendido - kToleranciaQuantidade;
      // The line that completes the return takes the remainder, so cents are neither lost nor
      // invented. For 3 units sold at 10.00 and returned one by one, the first two give 3.33 each
      // and the last gives 3.34, where rounding each alone would end at 9.99. The upper bound
      // keeps a partial return from passing what is left.
      c.total = completa ? resta : std::clamp(core::ArredondarCentavos(valorLinha * quantidade / vendido), 0.0, resta);
      a.quantidade += quantidade;
      a.credito += c.total;
    } else {
      // Covers lines that name no sale line of the document and returns without a usable origin.
      // There is no remainder to track here, so the value is simply unit times quantity, rounded
      // to cents.
      c.unitario = ValorUnitarioDevolvido(ctx, origem, produto, itemOrigem, c.unitarioGravado);
      c.total = core::ArredondarCentavos(c.unitario * quantidade);
    }
    creditos.push_back(c);
  }
  return creditos;
}

// Takes the lower of the stored and the recalculated total for each line: 12.00 stored against
// 10.00 calculated counts as 10.00, and 8.00 stored counts as 8.00. A line without a stored total
// enters as 0.
double CreditoDaDevolucao(core::RequestContext& ctx, int devolucao) {
  double credito = 0;
  for (const CreditoLinha& c : CreditosDaDevolucao(ctx, devolucao)) credito += std::min(c.gravado, c.total);
  return core::ArredondarCentavos(credito);
}

// Answers the lowest key among the finished returns of the document, or 0 when there is none or
// the type is not listed.
int DevolucaoFinalizadaDoDocumento(core::RequestContext& ctx, int tipoDocumento, int documento) {
  const OrigemDevolucao* origem = Origem(tipoDocumento);
  if (!origem) return 0;
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  return static_cast<int>(ctx.Conexao().ScalarInteger(
      "SELECT COALESCE(MIN(D.CHAVE), 0) FROM " + DevolucoesDoDocumento(*origem) +
          " R JOIN TDEVOLUCOES D ON D.CHAVE = R.CHAVE\r\n"
          " WHERE COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1",
      &p));
}

// `acao` is the end of the message, where the caller says what cannot be done.
void ExigirSemDevolucaoFinalizada(core::RequestContext& ctx, int tipoDocumento, int documento, const char* acao) {
  const int devolucao = DevolucaoFinalizadaDoDocumento(ctx, tipoDocumento, documento);
  if (devolucao == 0) return;
  // Cannot be null at this point: for an unlisted type the search above answers 0 and the function
  // has already returned.
  const OrigemDevolucao* origem = Origem(tipoDocumento);
  throw core::TExcecoesWebService(
      "O %s Nº %d tem a devolução Nº %d finalizada, que já devolveu mercadorias ao estoque: %s.", origem->nome,
      documento, devolucao, acao);
}

// Checks one abatement against the document that receives it: the document must exist, belong to
// the owner of the credit and have enough value open. `abatimento` is the key of the row being
// written, and `titular` is the owner of the return's credit.
void ExigirValorEmAbertoDocumento(core::RequestContext& ctx, int abatimento, int devolucao,
                                  const TitularCredito& titular, int tipoDocumento, int documento, double valor) {
  if (documento == 0) throw core::TExcecoesWebService("O documento de que o valor é abatido não foi informado.");
  const OrigemDevolucao* origem = Origem(tipoDocumento);
  if (!origem) {
    throw core::TExcecoesWebService(
        "Um documento do tipo %d não recebe abatimentos de devoluções: informe um pedido de venda (tipo %d).",
        tipoDocumento, static_cast<int>(core::tdPedidoVenda));
  }
  // Held until the end: two abatements on the same document, from two
  // returns, never both take what is left open.
  const core::db::RowSet linha =
      core::db::TravarLinha(ctx.Conexao(), origem->tabela,
                            std::string(origem->totalSemAbatimentos) + ", " + ColunasTitular(*origem), documento);
  if (linha.IsEmpty()) {
    throw core::TExcecoesWebService("O %s Nº %d, de que o valor é abatido, não foi encontrado.", origem->nome,
                                    documento);
  }
  // A credit is its customer's, in the company that owes it.
  const TitularCredito doDocumento = TitularLido(linha, 1);
  // Column 0 of the locked row is the total, so the owner was read from column 1 onwards.
  if (!MesmoTitular(titular, doDocumento)) {
    throw core::TExcecoesWebService("O crédito da devolução Nº %d é %s: ele não é abatido no %s Nº %d, que é %s.",
                                    devolucao, NomeTitular(ctx, titular), origem->nome, documento,
                                    NomeTitular(ctx, doDocumento));
  }
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  p.ParamByName("ABATIMENTO").SetInteger(abatimento);
  // The row being written is left out, so raising an abatement from 20.00 to 25.00 is measured as
  // 25.00 and not as 45.00.
  const double abatido = ctx.Conexao().ScalarReal(
      "SELECT COALESCE(SUM(NVALOR_ABATIDO), 0) FROM TABATIMENTO_DEVOLUCAO_DOC\r\n"
      " WHERE NTIPODOCORIGEM = :TIPO AND NDOCORIGEM = :DOCUMENTO AND CHAVE <> :ABATIMENTO",
      &p);
  // Payments are found by the same type and key pair, in the accounts table that kOrigens gives
  // for this kind of document.
  const double pago = ctx.Conexao().ScalarReal(std::string("SELECT COALESCE(SUM(NVALORPAGO), 0) FROM ") +
                                                   origem->contas +
                                                   " WHERE NTIPODOCORIGEM = :TIPO AND NDOCORIGEM = :DOCUMENTO",
                                               &p);
  const double total = linha.AsReal(0, 0);
  // With a total of 85.00, 30.00 paid and 20.00 already abated, 35.00 is open: an abatement of
  // 35.00 passes and one of 35.01 is refused. The figure can go below 0, so the message shows it
  // as at least 0.
  const double emAberto = total - pago - abatido;
  if (valor > emAberto + kToleranciaValor) {
    throw core::TExcecoesWebService(
        "O valor abatido (%.2f) é maior que o valor em aberto do %s Nº %d (%.2f: total de %.2f sem abatimentos, dos "
        "quais %.2f já foram pagos e %.2f abatidos).",
        valor, origem->nome, documento, std::max(0.0, emAberto), total, pago, abatido);
  }
}

}  // namespace kvt::commerce
