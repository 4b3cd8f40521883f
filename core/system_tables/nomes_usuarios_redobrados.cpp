#include "core/system_tables/nomes_usuarios_redobrados.h"

#include <algorithm>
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
  bool mudou = false;    // the stored forms or their name differ
  bool marcada = false;  // an older repeat already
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

// The rows that repeat, in key order, the forms of an older row and are
// not marked yet: by the compared form, or by the skeleton alone.
struct NovosRepetidos {
  std::vector<int> porNormal;
  std::vector<int> porEsqueleto;
  std::vector<int> Todas() const {
    std::vector<int> todas = porNormal;
    todas.insert(todas.end(), porEsqueleto.begin(), porEsqueleto.end());
    return todas;
  }
};

NovosRepetidos AcharNovosRepetidos(const std::vector<Linha>& linhas) {
  std::map<std::string, int> primeiroNormal;
  std::map<std::string, int> primeiroEsqueleto;
  NovosRepetidos novos;
  for (const Linha& l : linhas) {
    const bool repeteNormal = !primeiroNormal.emplace(l.comparado, l.chave).second;
    const bool repeteEsqueleto = !primeiroEsqueleto.emplace(l.esqueleto, l.chave).second;
    if (l.marcada || !(repeteNormal || repeteEsqueleto)) continue;
    (repeteNormal ? novos.porNormal : novos.porEsqueleto).push_back(l.chave);
  }
  return novos;
}

// The changed rows get this server's forms; those that swap between rows
// are cleared first.
void GravarFormas(db::Connection& conexao, const std::vector<Linha>& linhas) {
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
}

// Each value a new repeat shares is listed with every row that has it (a
// row that repeats a compared form repeats its skeleton too, and is listed
// under the compared form only); the mark then points at the listing's
// row (0 when the listing cut the value).
void ListarNovosRepetidos(db::Connection& conexao, const NovosRepetidos& novos) {
  const struct {
    const char* regra;
    const char* coluna;
    const std::vector<int>& chaves;
  } listagens[] = {{kRegraNormal, "TNOME_NORMAL", novos.porNormal},
                   {kRegraEsqueleto, "TNOME_ESQUELETO", novos.porEsqueleto}};
  for (const auto& l : listagens) {
    if (l.chaves.empty()) continue;
    const std::string coluna = l.coluna;
    ListarRepetidos(conexao,
                    {"TUSUARIOS", l.regra,
                     "SELECT " + coluna + " VALOR, CHAVE FROM TUSUARIOS WHERE " + coluna + " IN (SELECT " + coluna +
                         " FROM TUSUARIOS WHERE CHAVE IN (" + ListaChaves(l.chaves) + "))"},
                    /*apagados=*/false);
  }
  conexao.Execute(
      "UPDATE TUSUARIOS U SET NCHREPETIDO_ATUALIZACAO = COALESCE((SELECT MAX(R.CHAVE) FROM TREPETIDOS_ATUALIZACAO R "
      "WHERE (R.TINDICE = 'IUSUARIOS_NOME_NORMAL' AND R.TVALOR = U.TNOME_NORMAL) OR (R.TINDICE = "
      "'IUSUARIOS_NOME_ESQUELETO' AND R.TVALOR = U.TNOME_ESQUELETO)), 0) WHERE U.CHAVE IN (" +
      ListaChaves(novos.Todas()) + ")");
}

}  // namespace

bool NomesUsuariosRedobraveis(db::Connection& conexao) {
  return conexao.ScalarInteger(
             "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TUSUARIOS' AND "
             "RDB$FIELD_NAME IN ('TNOME_ESQUELETO', 'TNOME_NORMAL_DE')") == 2;
}

void RedobrarNomesUsuarios(db::Connection& conexao) {
  const std::vector<Linha> linhas = LerLinhas(conexao);
  if (std::none_of(linhas.begin(), linhas.end(), [](const Linha& l) { return l.mudou; })) return;
  MarcarRedobra(conexao, true);
  // The new repeats are marked before any form is written, so that no
  // write meets the unique indexes.
  const NovosRepetidos novos = AcharNovosRepetidos(linhas);
  for (const int chave : novos.Todas()) {
    Executar(conexao, "UPDATE TUSUARIOS SET NCHREPETIDO_ATUALIZACAO = 0 WHERE CHAVE = :CHAVE", chave);
  }
  GravarFormas(conexao, linhas);
  if (!novos.Todas().empty()) ListarNovosRepetidos(conexao, novos);
  MarcarRedobra(conexao, false);
}

}  // namespace kvt::core
