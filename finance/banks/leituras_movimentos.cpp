/*
 * Keeps what was read about payment types, bank operations and company settings, so that each key
 * is read from the database once per object. Later changes to a row are not seen by the same
 * object.
 */
#include "finance/banks/leituras_movimentos.h"

#include "core/context/request_context.h"
#include "finance/banks/bancos.h"
#include "finance/payments/tipos_pagamento.h"

namespace kvt::finance {

const TipoPagamentoLido& LeiturasMovimentos::Tipo(int chave) {
  auto [it, novo] = tipos_.try_emplace(chave);
  // Key 0 is never looked up. A key without a row keeps the default entry, so it is not searched
  // for again.
  if (novo && chave != 0) {
    const auto t = core::AbrirTabela<TBD_TiposPagamento>(ctx_, chave);
    if (!t->Vazio() && !t->Inserindo()) {
      it->second = {t->Modalidade(), t->Tipo(), t->ContaBancaria(), t->OperacaoBancaria(),
                    t->OperacaoBancariaEstorno(), true};
    }
  }
  return it->second;
}

const OperacaoLida& LeiturasMovimentos::Operacao(int chave) {
  auto [it, novo] = operacoes_.try_emplace(chave);
  if (novo && chave != 0) {
    const auto op = core::AbrirTabela<TBD_OperacoesBancarias>(ctx_, chave);
    if (!op->Vazio() && !op->Inserindo()) it->second = {true, op->Descricao(), op->TipoTaxa(), op->Taxa()};
  }
  return it->second;
}

const ConfiguracaoMovimentos& LeiturasMovimentos::Configuracao(int empresa) {
  auto it = configuracoes_.find(empresa);
  // The settings are read before the entry is made, so a read that raises leaves nothing stored.
  if (it == configuracoes_.end()) it = configuracoes_.emplace(empresa, LerConfiguracaoMovimentos(ctx_, empresa)).first;
  return it->second;
}

}  // namespace kvt::finance
