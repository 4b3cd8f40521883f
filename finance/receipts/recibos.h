#pragma once
// Receipts given for payments, numbered from receipt books: a book holds a
// range of numbers (an upper bound of 0 or NULL: none) and the prefix and
// suffix printed around them; a receipt belongs to one payment account. A
// number is issued once per book: the unique index IRECIBO_TALAO_NUMERO
// holds that even between two requests issuing it at the same moment.

#include "core/tables/base_tabelas_bd.h"
#include "rest/registro_modulos.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::finance {

class TdmServerFinanceiro;

class TBD_TaloesRecibo : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_TaloesRecibo";
  static constexpr const char* kTabela = "TTALOES_RECIBO";

  explicit TBD_TaloesRecibo(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLListaTaloesRecibo();

  static void Registrar(core::RegistroTabelas& registro);
};

class TBD_Recibos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Recibos";
  static constexpr const char* kTabela = "TRECIBOS";

  explicit TBD_Recibos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}

  std::string SQLPesquisa() override;
  std::string SQLProximoNumeroRecibo();
  std::string SQLNumeroTalaoJaEmitido();
  std::string SQLReciboTalaoJaEmitido();
  std::string SQLReciboJaEmitido();
  std::string SQLReciboContaVendaPacoteViagens();

  // Both writes check the number against its book's range and against the
  // book's other receipts.
  static void Registrar(core::RegistroTabelas& registro);
};

// The receipt methods of the finance module.
bool UpdateEmitirRecibo(TdmServerFinanceiro& modulo, int chaveTalao, int chaveContaPagamento, int tipoContaPagamento,
                        int numeroRecibo);
// One above the book's highest issued number, its first number when none
// was issued, 0 for a book that does not exist.
int GetProximoNumeroRecibo(TdmServerFinanceiro& modulo, int chaveTalao);
// The payment account's receipt, 0 when it has none.
int GetReciboJaEmitido(TdmServerFinanceiro& modulo, int chaveContaPagamento, int tipoContaPagamento);

void RegistrarRecibos(rest::ClasseModulo<TdmServerFinanceiro>& classe);

}  // namespace kvt::finance
