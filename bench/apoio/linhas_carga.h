#pragma once
// Rows the write benchmarks set up and write by hand: a row of any table
// with its key from the table's trigger, and the open receivable that
// finance writes per instalment, as the reference loops write it with a
// prepared statement.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/types/date_time.h"

namespace kvt::bench {

// The audited tables in the order they were written, under the counts a
// benchmark prints of what each side wrote.
inline void MostrarTabelasAuditadas(core::db::Connection& c) {
  const core::db::RowSet tabelas =
      c.Query("SELECT LIST(TTABELA, ' ') FROM (SELECT TTABELA FROM TAUDITORIAGERAL ORDER BY CHAVE)");
  std::printf("  %-10s audited: %s\n", "", tabelas.AsText(0).c_str());
}

// INSERT of the values (SQL text) into the columns; answers the new key.
inline int InserirLinha(core::db::Connection& c, const std::string& tabela, const std::string& colunas,
                        const std::string& valores) {
  // The key the trigger gave, as the engine returns it: MAX(CHAVE) would
  // read the whole table (its key index ascends), and a set-up that makes
  // thousands of rows on a full database would take minutes.
  return static_cast<int>(
      c.ScalarInteger("INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ") RETURNING CHAVE"));
}

// The start of an audit header's INSERT, "VALUES (...)" to follow, for the
// EXECUTE BLOCKs that seed a benchmark's earlier documents.
inline const std::string kInsertAuditoriaSemeada =
    "INSERT INTO TAUDITORIAGERAL (NCHUSUARIO, DDATAHORA, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, NCHAVETABELA) ";

// The same for an account of `tabela` (the receivables and the payables
// share these columns).
inline std::string InsertContaSemeada(const std::string& tabela) {
  return "INSERT INTO " + tabela +
         " (TDESCRICAO, NVALOR, NJUROS, NDESCONTO, NACRESCIMOS, NVALORTOTAL, NSTATUS, DTCADASTRO, DTVENCIMENTO,"
         " NPARCELA, NQTDPARCELA, NTIPOCOBRANCA, NCONTABANCARIA, NDOCORIGEM, LBOLETOEMMAOS, NCHENTIDADE,"
         " NTIPODOCORIGEM, NCHEMPRESA, DTCOMPETENCIA) ";
}

// A stock entry of the product in the sub-stock, as a goods receipt writes
// it (no batch or serial), on that fiscal date; answers its key.
inline int InserirEntradaEstoque(core::db::Connection& c, int produto, int subestoque, int unidade, core::DateTime data,
                                 double quantidade) {
  core::Parametros d;
  d.ParamByName("DATA").SetDateTime(data);
  d.ParamByName("QUANTIDADE").SetReal(quantidade);
  c.Execute(
      "INSERT INTO TMOVIMENTACOES_ESTOQUES (DHMOVIMENTACAO_SISTEMA, DHMOVIMENTACAO_FISCAL, NCHPRODUTO,"
      " NCHSUBESTOQUE, NTIPO_MOVIMENTACAO, NTIPO_DOCUMENTO, NCHITEM_DOCUMENTO, NCHUNIDADE_MEDIDA, NQUANTIDADE,"
      " NVALOR_CUSTO, NVALOR_CUSTO_MEDIO, TNUMERO_LOTE, TNUMERO_SERIE) VALUES (:DATA, :DATA, " +
          std::to_string(produto) + ", " + std::to_string(subestoque) + ", 0, 14, 1, " + std::to_string(unidade) +
          ", :QUANTIDADE, 0, 0, '', '')",
      &d);
  return static_cast<int>(c.ScalarInteger("SELECT MAX(CHAVE) FROM TMOVIMENTACOES_ESTOQUES"));
}

inline constexpr const char* kInsertContaReceber =
    "INSERT INTO TCONTASRECEBER (CHAVE, TDESCRICAO, NVALOR, NJUROS, NDESCONTO, NACRESCIMOS, NVALORTOTAL, NSTATUS,"
    " DTCADASTRO, DTVENCIMENTO, NPARCELA, NQTDPARCELA, NTIPOCOBRANCA, NCONTABANCARIA, NDOCORIGEM, LBOLETOEMMAOS,"
    " NCHENTIDADE, NTIPODOCORIGEM, NCHEMPRESA, DTCOMPETENCIA) VALUES (:CHAVE, :TDESCRICAO, :NVALOR, :NJUROS,"
    " :NDESCONTO, :NACRESCIMOS, :NVALORTOTAL, :NSTATUS, :DTCADASTRO, :DTVENCIMENTO, :NPARCELA, :NQTDPARCELA,"
    " :NTIPOCOBRANCA, :NCONTABANCARIA, :NDOCORIGEM, :LBOLETOEMMAOS, :NCHENTIDADE, :NTIPODOCORIGEM, :NCHEMPRESA,"
    " :DTCOMPETENCIA)";

// The same row written into the payables, which have the receivables' columns.
inline const std::string& InsertContaPagar() {
  static const std::string sql = [] {
    std::string s = kInsertContaReceber;
    const std::string receber = "TCONTASRECEBER";
    return s.replace(s.find(receber), receber.size(), "TCONTASPAGAR");
  }();
  return sql;
}

// One open instalment of a posted document.
struct ContaReceberCarga {
  std::int64_t chave = 0;
  std::string descricao;
  double valor = 0;
  core::DateTime cadastro;
  core::DateTime vencimento;
  int parcela = 0;
  int quantidadeParcelas = 0;
  int tipoCobranca = 0;
  int contaBancaria = 0;
  int tipoDocumentoOrigem = 0;
  int documentoOrigem = 0;
  int entidade = 0;
  int empresa = 0;
  core::DateTime competencia;
};

inline core::Parametros ParametrosContaReceber(const ContaReceberCarga& conta) {
  core::Parametros c;
  c.ParamByName("CHAVE").SetInteger(conta.chave);
  c.ParamByName("TDESCRICAO").SetText(conta.descricao);
  c.ParamByName("NVALOR").SetReal(conta.valor);
  c.ParamByName("NJUROS").SetReal(0);
  c.ParamByName("NDESCONTO").SetReal(0);
  c.ParamByName("NACRESCIMOS").SetReal(0);
  c.ParamByName("NVALORTOTAL").SetReal(conta.valor);
  c.ParamByName("NSTATUS").SetInteger(1);
  c.ParamByName("DTCADASTRO").SetDateTime(conta.cadastro);
  c.ParamByName("DTVENCIMENTO").SetDate(conta.vencimento);
  c.ParamByName("NPARCELA").SetInteger(conta.parcela);
  c.ParamByName("NQTDPARCELA").SetInteger(conta.quantidadeParcelas);
  c.ParamByName("NTIPOCOBRANCA").SetInteger(conta.tipoCobranca);
  c.ParamByName("NCONTABANCARIA").SetInteger(conta.contaBancaria);
  c.ParamByName("NDOCORIGEM").SetInteger(conta.documentoOrigem);
  c.ParamByName("LBOLETOEMMAOS").SetText("F");
  c.ParamByName("NCHENTIDADE").SetInteger(conta.entidade);
  c.ParamByName("NTIPODOCORIGEM").SetInteger(conta.tipoDocumentoOrigem);
  c.ParamByName("NCHEMPRESA").SetInteger(conta.empresa);
  c.ParamByName("DTCOMPETENCIA").SetDate(conta.competencia);
  return c;
}

}  // namespace kvt::bench
