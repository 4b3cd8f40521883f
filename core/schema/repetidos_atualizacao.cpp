/*
 * Finds values that occur on more than one row where a new rule wants them unique, and lists them
 * for the operator. A listing query comes either from a step's own text or from the fixed table of
 * steps that delete repeats; both go through ListarRepetidos, which writes to
 * TREPETIDOS_ATUALIZACAO or, before that table exists, to the log. The runner notes the highest
 * listed key before a step and afterwards counts the rows above it, and the totals become one
 * sentence for the operator.
 */
#include "core/schema/repetidos_atualizacao.h"

#include <algorithm>

#include "core/db/leitura_decisiva.h"
#include "core/db/row_set.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::core {
namespace {

constexpr std::string_view kCabecalho = "-- repetidos:";
// Keys listed per value: a placeholder value on hundreds of rows (a CPF of
// zeros) lists its first ones and the count, so no listing outgrows its
// column and stops an upgrade.
constexpr std::size_t kChavesListadas = 100;
// Counted in bytes; ListarRepetidos cuts the value to this before the insert.
constexpr std::size_t kTamanhoValor = 200;  // TVALOR

// Also answers false when the table itself is missing, so one call covers both cases. Names are
// compared as the catalogue stores them, hence in upper case.
bool ColunaExiste(db::Connection& conexao, std::string_view tabela, std::string_view coluna) {
  Parametros p;
  p.ParamByName("TABELA").SetText(std::string(tabela));
  p.ParamByName("COLUNA").SetText(std::string(coluna));
  return db::ExisteDecisivo(conexao,
                            "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABELA AND "
                            "RDB$FIELD_NAME = :COLUNA",
                            &p);
}

// The text cut to `limite` bytes without splitting a UTF-8 character.
std::string Cortado(std::string texto, std::size_t limite) {
  if (texto.size() <= limite) return texto;
  // Starts at the first byte to be dropped and moves back while that byte continues a character.
  // With a limit of 200 and a two-byte "é" at positions 199 and 200, the cut falls at 199 and the
  // whole letter goes.
  std::size_t fim = limite;
  while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
  texto.resize(fim);
  return texto;
}

struct Grupo {
  std::string valor;
  std::vector<std::string> chaves;  // in key order
};

// The query in `linhas` is pasted in twice as a derived table, so it must be a single SELECT with
// columns named VALOR and CHAVE and no closing semicolon.
std::vector<Grupo> GruposRepetidos(db::Connection& conexao, const std::string& linhas) {
  // The engine keeps only the values given by more than one row; NULL is no
  // value a unique index compares.
  db::RowSet achadas =
      conexao.Query("SELECT R.VALOR, R.CHAVE FROM (" + linhas + ") R WHERE R.VALOR IN (SELECT G.VALOR FROM (" + linhas +
                    ") G GROUP BY G.VALOR HAVING COUNT(*) > 1) ORDER BY R.VALOR, R.CHAVE");
  std::vector<Grupo> grupos;
  for (achadas.First(); !achadas.Eof(); achadas.Next()) {
    std::string valor = achadas.AsText(0);
    // Compares with the last group only, which works because the rows come ordered by value: A/1,
    // A/4, B/2, B/7 give A with keys 1 and 4, then B with 2 and 7.
    if (grupos.empty() || grupos.back().valor != valor) grupos.push_back({std::move(valor), {}});
    grupos.back().chaves.push_back(achadas.AsText(1));
  }
  return grupos;
}

// With 103 keys the text holds the first 100, then " e mais 3 (103 no total)".
std::string ChavesListadas(const std::vector<std::string>& chaves) {
  std::string texto;
  for (std::size_t i = 0; i < chaves.size() && i < kChavesListadas; ++i) texto += (i ? ", " : "") + chaves[i];
  if (chaves.size() > kChavesListadas) {
    texto += Format(" e mais %d (%d no total)", static_cast<int>(chaves.size() - kChavesListadas),
                    static_cast<int>(chaves.size()));
  }
  return texto;
}

// Ties a step's file name to one listing; a step that clears several tables has one entry for
// each.
struct PassoQueApaga {
  std::string_view arquivo;
  ListagemRepetidos listagem;
};

// The company key is the repeated value: two settings rows for one company form a group.
ListagemRepetidos PorEmpresa(std::string_view tabela, std::string_view indice) {
  return {std::string(tabela), std::string(indice), "SELECT NCHEMPRESA VALOR, CHAVE FROM " + std::string(tabela)};
}

// The released steps that keep one row of each repeated value and delete
// the others (settings rows of a company, a payment type of an instalment),
// with the rule the index after them sets.
const std::vector<PassoQueApaga>& PassosQueApagam() {
  // The file name must equal the script's fileName exactly; otherwise the step still runs but its
  // repeats are not listed first.
  static const std::vector<PassoQueApaga> passos{
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGFINANCEIRO", "ICONFIGFINANCEIRO_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGCADASTROS", "ICONFIGCADASTROS_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGFUNCIONARIOS", "ICONFIGFUNCIONARIOS_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGFROTA", "ICONFIGFROTA_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGIMPRESSORAS", "ICONFIGIMPRESSORAS_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGESTOQUE", "ICONFIGESTOQUE_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGVENDAS", "ICONFIGVENDAS_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGCOMPRAS", "ICONFIGCOMPRAS_EMPRESA")},
      {"00085_configuracoes_repetidas.sql", PorEmpresa("TCONFIGVIAGENS", "ICONFIGVIAGENS_EMPRESA")},
      {"00696_tipos_pagamento_condicao_repetidos.sql",
       {"TTIPOS_PAGAMENTO_CONDICOES", "ITIPOSPAGCOND_TIPO",
        "SELECT NCHPARCELA_CONDICAO_PAGAMENTO || '/' || NCHTIPO_PAGAMENTO VALOR, CHAVE FROM "
        "TTIPOS_PAGAMENTO_CONDICOES"}},
  };
  return passos;
}

// Lets rows read back from the listing table, which hold the rule but no deletion flag, be told
// apart by rule name.
bool RegraApagaRepetidos(std::string_view regra) {
  const auto& passos = PassosQueApagam();
  return std::any_of(passos.begin(), passos.end(), [&](const PassoQueApaga& p) { return p.listagem.regra == regra; });
}

}  // namespace

// Splits the step's text into table, rule and query. A first line "-- repetidos: TABELA REGRA"
// gives the first two, parted at the first space, and everything below that line is the query.
std::optional<ListagemRepetidos> ListagemDoPasso(const SchemaScript& script) {
  const std::string_view texto = script.sql;
  if (!texto.starts_with(kCabecalho)) return std::nullopt;
  const std::size_t fimLinha = texto.find('\n');
  const std::string_view cabecalho = TrimView(texto.substr(kCabecalho.size(), fimLinha - kCabecalho.size()));
  const std::size_t espaco = cabecalho.find(' ');
  // Must come before the query is cut out: with no line break, fimLinha + 1 wraps to 0 and the
  // whole text would be taken as the query.
  if (fimLinha == std::string_view::npos || espaco == std::string_view::npos) {
    throw std::runtime_error(
        Format("O passo %s não diz, depois de \"-- repetidos:\", a tabela e a regra.", script.fileName));
  }
  return ListagemRepetidos{std::string(cabecalho.substr(0, espaco)),
                           std::string(TrimView(cabecalho.substr(espaco + 1))),
                           std::string(TrimView(texto.substr(fimLinha + 1)))};
}

// Empty for a step that has no entry, so the runner can ask for every plain SQL script.
std::vector<ListagemRepetidos> RepetidosApagadosPor(std::string_view arquivoPasso) {
  std::vector<ListagemRepetidos> listagens;
  for (const PassoQueApaga& passo : PassosQueApagam()) {
    if (passo.arquivo == arquivoPasso) listagens.push_back(passo.listagem);
  }
  return listagens;
}

// Answers the number of repeated values, not of rows: one value on five rows counts as 1. It opens
// no transaction, so the listing commits or rolls back with the caller's step.
int ListarRepetidos(db::Connection& conexao, const ListagemRepetidos& listagem, bool apagados) {
  const std::vector<Grupo> grupos = GruposRepetidos(conexao, listagem.linhas);
  if (grupos.empty()) return 0;
  // Three cases follow: no listing table yet (log only), a table without TTABELA, and one with it.
  // They are looked up on each call because steps of the same upgrade can change the answer.
  const bool naTabela = ColunaExiste(conexao, "TREPETIDOS_ATUALIZACAO", "CHAVE");
  const bool comTabela = naTabela && ColunaExiste(conexao, "TREPETIDOS_ATUALIZACAO", "TTABELA");
  for (const Grupo& grupo : grupos) {
    std::string valor = grupo.valor;
    // The first key is the lowest, since the groups are in key order. The runner lists before it
    // executes the deleting script, while the other rows can still be read.
    if (apagados) valor += " (ficou a linha " + grupo.chaves.front() + "; as outras foram apagadas)";
    const std::string chaves = ChavesListadas(grupo.chaves);
    if (!naTabela) {
      AddLog("Linhas repetidas em %s (%s), valor %s: %s.", listagem.tabela, listagem.regra, valor, chaves);
      continue;
    }
    Parametros p;
    p.ParamByName("INDICE").SetText(listagem.regra);
    p.ParamByName("VALOR").SetText(Cortado(valor, kTamanhoValor));
    p.ParamByName("CHAVES").SetText(chaves);
    if (comTabela) {
      p.ParamByName("TABELA").SetText(listagem.tabela);
      conexao.Execute(
          "INSERT INTO TREPETIDOS_ATUALIZACAO (TTABELA, TINDICE, TVALOR, TCHAVES) VALUES (:TABELA, "
          ":INDICE, :VALOR, :CHAVES)",
          &p);
    } else {
      conexao.Execute("INSERT INTO TREPETIDOS_ATUALIZACAO (TINDICE, TVALOR, TCHAVES) VALUES (:INDICE, :VALOR, :CHAVES)",
                      &p);
    }
  }
  return static_cast<int>(grupos.size());
}

// Nothing means there is no listing table, while 0 means it is there but empty; the runner relies
// on the difference to know whether repeats went only to the log.
std::optional<std::int64_t> UltimoRepetidoListado(db::Connection& conexao) {
  if (!ColunaExiste(conexao, "TREPETIDOS_ATUALIZACAO", "CHAVE")) return std::nullopt;
  return conexao.ScalarInteger("SELECT COALESCE(MAX(CHAVE), 0) FROM TREPETIDOS_ATUALIZACAO");
}

// Each listed row stands for one repeated value, so COUNT(*) per rule is a number of values.
// `desde` is the highest key from before the step and is itself left out.
std::vector<RepetidosEncontrados> RepetidosListadosDesde(db::Connection& conexao, std::int64_t desde) {
  Parametros p;
  p.ParamByName("DESDE").SetInteger(desde);
  db::RowSet listados = conexao.Query(
      "SELECT TINDICE, COUNT(*) FROM TREPETIDOS_ATUALIZACAO WHERE CHAVE > :DESDE GROUP BY TINDICE ORDER BY TINDICE",
      &p);
  std::vector<RepetidosEncontrados> encontrados;
  for (listados.First(); !listados.Eof(); listados.Next()) {
    const std::string regra = listados.AsText(0);
    encontrados.push_back({regra, static_cast<int>(listados.AsInteger(1)), RegraApagaRepetidos(regra), false});
  }
  return encontrados;
}

// An empty list gives an empty text, which the runner takes as nothing to log. Otherwise each rule
// adds a part such as "2 valores em REGRA", parted by "; ", with notes for deleted rows and for
// repeats listed only in the log.
std::string AvisoRepetidos(const std::vector<RepetidosEncontrados>& encontrados) {
  if (encontrados.empty()) return {};
  std::string lista;
  for (const RepetidosEncontrados& e : encontrados) {
    if (!lista.empty()) lista += "; ";
    lista += Format("%d %s em %s", e.valores, e.valores == 1 ? "valor" : "valores", e.regra);
    if (e.apagados) lista += " (ficou a primeira linha de cada valor; as outras foram apagadas)";
    if (e.soNoLog) lista += " (listados só no log desta atualização)";
  }
  return "A atualização do banco de dados encontrou linhas repetidas que as regras novas recusam: " + lista +
         ". Estão listadas na tabela TREPETIDOS_ATUALIZACAO (SELECT * FROM TREPETIDOS_ATUALIZACAO), com a tabela, a "
         "regra, o valor repetido e as chaves das linhas; confira-as e corrija-as (o log de cada início diz como "
         "criar os índices que ainda faltam).";
}

}  // namespace kvt::core
