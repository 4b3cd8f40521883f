#include "core/tables/bloco_auditoria.h"

#include <algorithm>

#include "core/db/connection.h"
#include "core/params/parametros.h"

namespace kvt::core {
namespace {

// One block carries at most this many detail rows, and values of at most
// this many bytes in all: the engine caps a statement's input message at
// 64 KB, and values longer than a VARCHAR travel as blobs of their own
// (a few bytes in the message).
constexpr std::size_t kDetalhesPorBloco = 40;
constexpr std::size_t kBytesPorBloco = 40000;
constexpr std::size_t kBytesEmLinha = 32765;
// The header's columns but its statement text, at their longest.
constexpr std::size_t kBytesCabecalho = 600;

std::size_t BytesNaMensagem(const Bytes& b) { return b.size() > kBytesEmLinha ? 8 : b.size() + 4; }

std::string Detalhe(std::size_t i) { return "D" + std::to_string(i); }
std::string Valor(std::size_t i) { return "V" + std::to_string(i); }

// The block's text for `quantos` detail rows, with or without the header.
// The block's own names are written "::NAME" so that the placeholder scan
// leaves them to the engine as ":NAME".
std::string TextoBloco(bool comCabecalho, std::size_t quantos) {
  std::string entradas;
  std::string corpo;
  auto entrada = [&](const std::string& nome, const char* tipo) {
    if (!entradas.empty()) entradas += ", ";
    entradas += nome + " TYPE OF COLUMN " + tipo + " = :" + nome;
  };
  if (comCabecalho) {
    entrada("USUARIO", "TAUDITORIAGERAL.NCHUSUARIO");
    entrada("DATAHORA", "TAUDITORIAGERAL.DDATAHORA");
    entrada("ESTACAO", "TAUDITORIAGERAL.TESTACAO");
    entrada("TIPO", "TAUDITORIAGERAL.NTIPOLOG");
    entrada("DESCRICAO", "TAUDITORIAGERAL.TDESCRICAO");
    entrada("TABELA", "TAUDITORIAGERAL.TTABELA");
    entrada("CHAVE_TABELA", "TAUDITORIAGERAL.NCHAVETABELA");
    entrada("DETALHES", "TAUDITORIAGERAL.MDETALHES");
    corpo =
        "CHAVE = GEN_ID(GNAUDITORIAGERAL, 1); "
        "INSERT INTO TAUDITORIAGERAL (CHAVE, NCHUSUARIO, DDATAHORA, TESTACAO, NTIPOLOG, TDESCRICAO, TTABELA, "
        "NCHAVETABELA, MDETALHES) VALUES (::CHAVE, ::USUARIO, ::DATAHORA, ::ESTACAO, ::TIPO, ::DESCRICAO, ::TABELA, "
        "::CHAVE_TABELA, ::DETALHES); ";
  } else {
    entrada("AUDITORIA", "TDETALHES_AUDITORIA.NCHAUDITORIAGERAL");
    corpo = "CHAVE = ::AUDITORIA; ";
  }
  for (std::size_t i = 0; i < quantos; ++i) {
    entrada(Detalhe(i), "TDETALHES_AUDITORIA.TDESCRICAO");
    entrada(Valor(i), "TDETALHES_AUDITORIA.MVALOR");
    corpo += "INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES (::" + Detalhe(i) +
             ", ::" + Valor(i) + ", ::CHAVE); ";
  }
  // A block that returns values is read as a cursor: SUSPEND hands its one row.
  return "EXECUTE BLOCK (" + entradas + ") RETURNS (CHAVE INTEGER) AS BEGIN " + corpo + "SUSPEND; END";
}

// How many of the details from `inicio` on fit one block after `usados`
// bytes of the header; a block without a header takes at least one.
std::size_t CabemNoBloco(const std::vector<DetalheAuditoria>& detalhes, std::size_t inicio, std::size_t usados,
                         bool comCabecalho) {
  std::size_t n = 0;
  while (inicio + n < detalhes.size() && n < kDetalhesPorBloco) {
    const DetalheAuditoria& d = detalhes[inicio + n];
    const std::size_t bytes = d.descricao.size() + 4 + (d.valor ? BytesNaMensagem(*d.valor) : 0);
    if ((comCabecalho || n > 0) && usados + bytes > kBytesPorBloco) break;
    usados += bytes;
    ++n;
  }
  return n;
}

void BindDetalhes(Parametros& p, const std::vector<DetalheAuditoria>& detalhes, std::size_t inicio, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const DetalheAuditoria& d = detalhes[inicio + i];
    p.ParamByName(Detalhe(i)).SetText(d.descricao);
    Parametro& valor = p.ParamByName(Valor(i)).SetBytes(d.valor.value_or(Bytes{}));
    if (!d.valor) valor.Clear();
  }
}

}  // namespace

int EscreverAuditoria(db::Connection& conexao, const CabecalhoAuditoria& cabecalho,
                      const std::vector<DetalheAuditoria>& detalhes) {
  Parametros p;
  p.ParamByName("USUARIO").SetInteger(cabecalho.usuario);
  p.ParamByName("DATAHORA").SetDateTime(cabecalho.momento);
  p.ParamByName("ESTACAO").SetText(cabecalho.estacao);
  p.ParamByName("TIPO").SetInteger(cabecalho.tipo);
  p.ParamByName("DESCRICAO").SetText(cabecalho.descricao);
  p.ParamByName("TABELA").SetText(cabecalho.tabela);
  p.ParamByName("CHAVE_TABELA").SetInteger(cabecalho.chaveTabela);
  p.ParamByName("DETALHES").SetBytes(cabecalho.detalhes);
  const std::size_t primeiros = CabemNoBloco(detalhes, 0, kBytesCabecalho + BytesNaMensagem(cabecalho.detalhes), true);
  BindDetalhes(p, detalhes, 0, primeiros);
  const int chave = static_cast<int>(conexao.ScalarInteger(TextoBloco(true, primeiros), &p));
  for (std::size_t feitos = primeiros; feitos < detalhes.size();) {
    const std::size_t n = CabemNoBloco(detalhes, feitos, 0, false);
    Parametros mais;
    mais.ParamByName("AUDITORIA").SetInteger(chave);
    BindDetalhes(mais, detalhes, feitos, n);
    conexao.ScalarInteger(TextoBloco(false, n), &mais);
    feitos += n;
  }
  return chave;
}

}  // namespace kvt::core
