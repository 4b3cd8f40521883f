#include "commerce/returns/limites_devolucao.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/trava_linha.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/types/regional.h"

namespace kvt::commerce {
namespace {

// A document a return comes from, or an abatement is made on: what it sold
// (its lines), whether it was sold (finished), and what it comes to before
// any abatement (an order's total already has the value the client marked
// abated taken off).
struct OrigemDevolucao {
  int tipo;
  const char* nome;
  const char* tabela;
  const char* finalizado;
  const char* totalSemAbatimentos;
  const char* tabelaItens;
  const char* colunaDocumento;
};

constexpr OrigemDevolucao kOrigens[] = {
    {core::tdPedidoVenda, "pedido de venda", "TPEDIDO_VENDA", "LVENDA_FINALIZADA",
     "COALESCE(NVALOR_TOTAL, 0) + COALESCE(NVALOR_DEVOLUCAO_ABATIDO, 0)", "TITENS_PEDIDO_VENDA", "NCHPEDIDO_VENDA"},
};

// Quantities are sums of doubles: a line returned whole still fits.
constexpr double kToleranciaQuantidade = 1e-6;
constexpr double kToleranciaValor = 0.00005;

const OrigemDevolucao* Origem(int tipo) {
  for (const OrigemDevolucao& o : kOrigens) {
    if (o.tipo == tipo) return &o;
  }
  return nullptr;
}

std::string Quantidade(double q) { return core::Regional().FormatFloat(q); }

std::string NomeProduto(core::RequestContext& ctx, int produto) {
  core::Parametros p;
  p.ParamByName("PRODUTO").SetInteger(produto);
  const core::db::RowSet linha = ctx.Conexao().Query("SELECT TDESCRICAO FROM TPRODUTOS WHERE CHAVE = :PRODUTO", &p);
  return linha.IsEmpty() ? std::to_string(produto) : std::to_string(produto) + " - " + linha.AsText(0, 0);
}

// The origin document, which must exist and have been sold (finished).
void ExigirOrigemVendida(core::RequestContext& ctx, const OrigemDevolucao& origem, int documento, int devolucao,
                         bool travar) {
  const std::string situacao = std::string("COALESCE(") + origem.finalizado + ", 0)";
  core::db::RowSet linha;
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
  if (linha.AsInteger(0, 0) != 1) {
    throw core::TExcecoesWebService(
        "O %s Nº %d não foi finalizado: nada dele foi vendido para a devolução Nº %d devolver.", origem.nome, documento,
        devolucao);
  }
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
    const auto it = somas.find(chave);
    return it == somas.end() ? 0.0 : it->second;
  }
};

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
  p.ParamByName("ALTERADO").SetInteger(alterado ? alterado->chave : 0);
  std::vector<ItemDevolvido> itens =
      Itens(ctx.Conexao().Query("SELECT CHAVE, NCHPRODUTO, COALESCE(NCHITEM_DOCORIGEM, 0), COALESCE(NQUANTIDADE, 0)\r\n"
                                "  FROM TITENS_DEVOLUCAO WHERE NCHDEVOLUCAO = :DEVOLUCAO AND CHAVE <> :ALTERADO",
                                &p));
  if (alterado) itens.push_back(*alterado);
  return itens;
}

// What the other finished returns of the same document took back.
Devolvido DevolvidoAntes(core::RequestContext& ctx, int tipo, int documento, int devolucao) {
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipo);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  Devolvido devolvido;
  for (const ItemDevolvido& item : Itens(ctx.Conexao().Query(
           "SELECT I.CHAVE, I.NCHPRODUTO, COALESCE(I.NCHITEM_DOCORIGEM, 0), COALESCE(I.NQUANTIDADE, 0)\r\n"
           "  FROM TITENS_DEVOLUCAO I JOIN TDEVOLUCOES D ON D.CHAVE = I.NCHDEVOLUCAO\r\n"
           " WHERE D.NTIPODOCORIGEM = :TIPO AND D.NDOCORIGEM = :DOCUMENTO AND D.CHAVE <> :DEVOLUCAO\r\n"
           "   AND COALESCE(D.LDEVOLUCAO_FINALIZADA, 0) = 1",
           &p))) {
    devolvido.Somar(item);
  }
  return devolvido;
}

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
    if (vendida->second.produto != item.produto) {
      throw core::TExcecoesWebService("O item %d do %s Nº %d é do produto %s, não do produto %s devolvido.",
                                      item.itemOrigem, origem.nome, documento,
                                      NomeProduto(ctx, vendida->second.produto), NomeProduto(ctx, item.produto));
    }
  }
}

}  // namespace

void ExigirDevolucaoDentroDaOrigem(core::RequestContext& ctx, int devolucao, const ItemDevolvido* alterado,
                                   bool travarOrigem) {
  core::Parametros p;
  p.ParamByName("DEVOLUCAO").SetInteger(devolucao);
  const core::db::RowSet cabecalho = ctx.Conexao().Query(
      "SELECT COALESCE(NTIPODOCORIGEM, 0), COALESCE(NDOCORIGEM, 0) FROM TDEVOLUCOES WHERE CHAVE = :DEVOLUCAO", &p);
  if (cabecalho.IsEmpty() || cabecalho.AsInteger(0, 1) == 0) return;
  const int tipo = static_cast<int>(cabecalho.AsInteger(0, 0));
  const int documento = static_cast<int>(cabecalho.AsInteger(0, 1));
  const OrigemDevolucao* origem = Origem(tipo);
  if (!origem) {
    throw core::TExcecoesWebService(
        "A devolução Nº %d é de um documento do tipo %d, do qual nada se devolve: informe um pedido de venda (tipo "
        "%d).",
        devolucao, tipo, static_cast<int>(core::tdPedidoVenda));
  }
  ExigirOrigemVendida(ctx, *origem, documento, devolucao, travarOrigem);

  const std::map<int, LinhaVendida> vendidas = LinhasVendidas(ctx, *origem, documento);
  std::map<int, double> vendidoPorProduto;
  for (const auto& [chave, linha] : vendidas) vendidoPorProduto[linha.produto] += linha.quantidade;
  const std::vector<ItemDevolvido> itens = ItensDaDevolucao(ctx, devolucao, alterado);
  ExigirItensDaOrigem(ctx, *origem, documento, devolucao, itens, vendidas, vendidoPorProduto);

  Devolvido pedido;
  for (const ItemDevolvido& item : itens) pedido.Somar(item);
  const Devolvido antes = DevolvidoAntes(ctx, tipo, documento, devolucao);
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

int DevolucaoFinalizadaDoDocumento(core::RequestContext& ctx, int tipoDocumento, int documento) {
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  return static_cast<int>(ctx.Conexao().ScalarInteger(
      "SELECT COALESCE(MIN(CHAVE), 0) FROM TDEVOLUCOES\r\n"
      " WHERE NTIPODOCORIGEM = :TIPO AND NDOCORIGEM = :DOCUMENTO AND COALESCE(LDEVOLUCAO_FINALIZADA, 0) = 1",
      &p));
}

void ExigirValorEmAbertoDocumento(core::RequestContext& ctx, int abatimento, int tipoDocumento, int documento,
                                  double valor) {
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
      core::db::TravarLinha(ctx.Conexao(), origem->tabela, origem->totalSemAbatimentos, documento);
  if (linha.IsEmpty()) {
    throw core::TExcecoesWebService("O %s Nº %d, de que o valor é abatido, não foi encontrado.", origem->nome,
                                    documento);
  }
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoDocumento);
  p.ParamByName("DOCUMENTO").SetInteger(documento);
  p.ParamByName("ABATIMENTO").SetInteger(abatimento);
  const double abatido = ctx.Conexao().ScalarReal(
      "SELECT COALESCE(SUM(NVALOR_ABATIDO), 0) FROM TABATIMENTO_DEVOLUCAO_DOC\r\n"
      " WHERE NTIPODOCORIGEM = :TIPO AND NDOCORIGEM = :DOCUMENTO AND CHAVE <> :ABATIMENTO",
      &p);
  const double total = linha.AsReal(0, 0);
  if (valor > total - abatido + kToleranciaValor) {
    throw core::TExcecoesWebService(
        "O valor abatido (%.2f) é maior que o valor em aberto do %s Nº %d (%.2f: total de %.2f sem abatimentos, dos "
        "quais %.2f já foram abatidos).",
        valor, origem->nome, documento, std::max(0.0, total - abatido), total, abatido);
  }
}

}  // namespace kvt::commerce
