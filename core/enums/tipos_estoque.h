/*
 * Defines who owns and holds stock, the product kinds and the stock movement method as
 * enumerations numbered from 0. The first two also get description arrays indexed by ordinal; the
 * movement method has a single member, tmeFIFO, stored as 0, and no texts. None of the three
 * reserves 0 for "none".
 */
#pragma once
// Enumerations of stock. Their ordinals are stored in integer columns, so
// members are only ever appended.

#include "core/enums/enumeracao.h"

namespace kvt::core {

// Who owns the stock and who holds it.
#define KVT_TIPO_ESTOQUE(X)                                                                                 \
  X(teProprioNaEmpresa, "Estoque de propriedade da empresa e em seu poder")                                 \
  X(teProprioEmTerceiros, "Estoque de propriedade da empresa e em posse de terceiros")                      \
  X(teTerceirosNaEmpresa, "Estoque de propriedade de terceiros e em posse da empresa")
// Ownership and possession are folded into one number, not two flags: 0 is own stock held here, 1
// own stock held by others, 2 stock of others held here. Bit tests on it would be wrong.
KVT_ENUM(TTipoEstoque, KVT_TIPO_ESTOQUE)
KVT_ENUM_TEXTOS(DescricoesTipoEstoque, TTipoEstoque, KVT_TIPO_ESTOQUE, KVT_ENUM_COLUNA_1_)

#define KVT_TIPO_PRODUTO(X)                                                                             \
  X(tpMercadoriaRevenda, "Mercadoria para Revenda") X(tpMateriaPrima, "Matéria-Prima")                   \
  X(tpEmbalagem, "Embalagem") X(tpProdutoEmProcesso, "Produto em Processo")                              \
  X(tpProdutoAcabado, "Produto Acabado") X(tpSubProduto, "Subproduto")                                   \
  X(tpProdutoIntermediario, "Produto Intermediário") X(tpMaterialUsoConsumo, "Material de Uso e Consumo") \
  X(tpAtivoImobilizado, "Ativo Imobilizado") X(tpServicos, "Serviços") X(tpOutrosInsumos, "Outros insumos") \
  X(tpOutras, "Outras")
KVT_ENUM(TTipoProduto, KVT_TIPO_PRODUTO)
KVT_ENUM_TEXTOS(DescricoesTipoProduto, TTipoProduto, KVT_TIPO_PRODUTO, KVT_ENUM_COLUNA_1_)

#define KVT_TIPOS_MOVIMENTACAO_ESTOQUE(X) X(tmeFIFO)
KVT_ENUM(TTiposMovimentacaoEstoque, KVT_TIPOS_MOVIMENTACAO_ESTOQUE)

}  // namespace kvt::core
