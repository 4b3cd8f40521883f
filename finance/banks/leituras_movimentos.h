#pragma once
// What posting to the bank reads of payment types, bank operations and the
// company's movement settings, each read once per request: a settlement of
// many instalments or a deposit run reads the same few rows for every
// movement it writes.

#include <map>
#include <string>

#include "finance/banks/configuracao_movimentos.h"
#include "finance/payments/tipos_pagamento.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::finance {

struct TipoPagamentoLido {
  int modalidade = kModalidadeDinheiro;
  int tipo = 0;
  int contaBancaria = 0;
  int operacao = 0;
  int operacaoEstorno = 0;
  bool existe = false;
};

struct OperacaoLida {
  bool existe = false;
  std::string descricao;
  int tipoTaxa = 0;
  double taxa = 0;
};

class LeiturasMovimentos {
 public:
  explicit LeiturasMovimentos(core::RequestContext& ctx) : ctx_(ctx) {}

  // A key of no row (or 0) reads as the defaults, `existe` false.
  const TipoPagamentoLido& Tipo(int chave);
  const OperacaoLida& Operacao(int chave);
  const ConfiguracaoMovimentos& Configuracao(int empresa);

 private:
  core::RequestContext& ctx_;
  std::map<int, TipoPagamentoLido> tipos_;
  std::map<int, OperacaoLida> operacoes_;
  std::map<int, ConfiguracaoMovimentos> configuracoes_;
};

}  // namespace kvt::finance
