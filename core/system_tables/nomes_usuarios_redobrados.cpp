#include "core/system_tables/nomes_usuarios_redobrados.h"

#include <map>
#include <string>
#include <vector>

#include "core/db/row_set.h"
#include "core/params/parametros.h"
#include "core/schema/repetidos_atualizacao.h"
#include "core/system_tables/nome_usuario.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

constexpr const char* kRegraNormal = "IUSUARIOS_NOME_NORMAL";
constexpr const char* kRegraEsqueleto = "IUSUARIOS_NOME_ESQUELETO";

// The trigger of the names (TGUSUARIOS_NOME) lets the transaction that
// holds this context variable write the forms and the mark as it finds
// them: no other write sets the mark.
void MarcarRedobra(db::Connection& conexao, bool ligada) {
  conexao.Query(std::string("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'NOMES_USUARIOS_REDOBRADOS', ") +
                (ligada ? "'T'" : "NULL") + ") FROM RDB$DATABASE");
}

struct Linha {
  int chave = 0;
  std::string comparado;  // this server's forms
  std::string esqueleto;
  bool mudou = false;     // the stored forms or their name differ
  bool marcada = false;   // an older repeat already
};

std::vector<Linha> LerLinhas(db::Connection& conexao) {
  db::RowSet linhas = conexao.Query(
      "SELECT CHAVE, TDESCRICAO, TNOME_NORMAL, TNOME_ESQUELETO, TNOME_NORMAL_DE, NCHREPETIDO_ATUALIZACAO "
      "FROM TUSUARIOS WHERE TDESCRICAO IS NOT NULL ORDER BY CHAVE");
  std::vector<Linha> lidas;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    Linha l;
    l.chave = static_cast<int>(linhas.AsInteger(0));
    const std::string nome = linhas.AsText(1);
    l.comparado = std::string(TrechoCaracteres(NomeUsuarioComparado(nome), 0, kTamanhoNomeComparado));
    l.esqueleto = std::string(TrechoCaracteres(NomeUsuarioEsqueleto(l.comparado), 0, kTamanhoEsqueleto));
    l.mudou = linhas.IsNull(2) || linhas.IsNull(3) || linhas.IsNull(4) || linhas.AsText(2) != l.comparado ||
              linhas.AsText(3) != l.esqueleto || linhas.AsText(4) != nome;
    l.marcada = !linhas.IsNull(5);
    lidas.push_back(std::move(l));
  }
  return lidas;
}

std::string ListaChaves(const std::vector<int>& chaves) {
  std::string texto;
  for (const int c : chaves) texto += (texto.empty() ? "" : ", ") + std::to_string(c);
  return texto;
}

void Executar(db::Connection& conexao, const char* sql, int chave) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  conexao.Execute(sql, &p);
}

}  // namespace

bool NomesUsuariosRedobraveis(db::Connection& conexao) {
  return conexao.ScalarInteger(
             "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TUSUARIOS' AND "
             "RDB$FIELD_NAME IN ('TNOME_ESQUELETO', 'TNOME_NORMAL_DE')") == 2;
}

void RedobrarNomesUsuarios(db::Connection& conexao) {
  std::vector<Linha> linhas = LerLinhas(conexao);
  bool algumaMudou = false;
  for (const Linha& l : linhas) algumaMudou = algumaMudou || l.mudou;
  if (!algumaMudou) return;

  // In key order, a row whose forms an older row has is a repeat; the new
  // repeats are marked before any form is written, so that no write meets
  // the indexes.
  std::map<std::string, int> primeiroNormal;
  std::map<std::string, int> primeiroEsqueleto;
  std::vector<int> repetidasNormal;
  std::vector<int> repetidasEsqueleto;
  for (const Linha& l : linhas) {
    const bool repeteNormal = !primeiroNormal.emplace(l.comparado, l.chave).second;
    const bool repeteEsqueleto = !primeiroEsqueleto.emplace(l.esqueleto, l.chave).second;
    if (l.marcada || !(repeteNormal || repeteEsqueleto)) continue;
    (repeteNormal ? repetidasNormal : repetidasEsqueleto).push_back(l.chave);
  }
  MarcarRedobra(conexao, true);
  std::vector<int> novas = repetidasNormal;
  novas.insert(novas.end(), repetidasEsqueleto.begin(), repetidasEsqueleto.end());
  for (const int chave : novas) {
    Executar(conexao, "UPDATE TUSUARIOS SET NCHREPETIDO_ATUALIZACAO = 0 WHERE CHAVE = :CHAVE", chave);
  }
  // Forms that swap between rows are cleared first.
  for (const Linha& l : linhas) {
    if (l.mudou) {
      Executar(conexao, "UPDATE TUSUARIOS SET TNOME_NORMAL = NULL, TNOME_ESQUELETO = NULL WHERE CHAVE = :CHAVE",
               l.chave);
    }
  }
  for (const Linha& l : linhas) {
    if (!l.mudou) continue;
    Parametros p;
    p.ParamByName("CHAVE").SetInteger(l.chave);
    p.ParamByName("NORMAL").SetText(l.comparado);
    p.ParamByName("ESQUELETO").SetText(l.esqueleto);
    conexao.Execute(
        "UPDATE TUSUARIOS SET TNOME_NORMAL = :NORMAL, TNOME_ESQUELETO = :ESQUELETO, TNOME_NORMAL_DE = TDESCRICAO "
        "WHERE CHAVE = :CHAVE",
        &p);
  }
  if (!novas.empty()) {
    // Each value a new repeat shares is listed with every row that has it;
    // a row that repeats a compared form repeats its skeleton too, and is
    // listed under the compared form only.
    if (!repetidasNormal.empty()) {
      ListarRepetidos(conexao,
                      {"TUSUARIOS", kRegraNormal,
                       "SELECT TNOME_NORMAL VALOR, CHAVE FROM TUSUARIOS WHERE TNOME_NORMAL IN (SELECT TNOME_NORMAL "
                       "FROM TUSUARIOS WHERE CHAVE IN (" +
                           ListaChaves(repetidasNormal) + "))"},
                      /*apagados=*/false);
    }
    if (!repetidasEsqueleto.empty()) {
      ListarRepetidos(conexao,
                      {"TUSUARIOS", kRegraEsqueleto,
                       "SELECT TNOME_ESQUELETO VALOR, CHAVE FROM TUSUARIOS WHERE TNOME_ESQUELETO IN (SELECT "
                       "TNOME_ESQUELETO FROM TUSUARIOS WHERE CHAVE IN (" +
                           ListaChaves(repetidasEsqueleto) + "))"},
                      /*apagados=*/false);
    }
    // The mark points at the listing's row (0 when the listing cut the value).
    conexao.Execute(
        "UPDATE TUSUARIOS U SET NCHREPETIDO_ATUALIZACAO = COALESCE((SELECT MAX(R.CHAVE) FROM TREPETIDOS_ATUALIZACAO R "
        "WHERE (R.TINDICE = 'IUSUARIOS_NOME_NORMAL' AND R.TVALOR = U.TNOME_NORMAL) OR (R.TINDICE = "
        "'IUSUARIOS_NOME_ESQUELETO' AND R.TVALOR = U.TNOME_ESQUELETO)), 0) WHERE U.CHAVE IN (" +
        ListaChaves(novas) + ")");
  }
  MarcarRedobra(conexao, false);
}

}  // namespace kvt::core
