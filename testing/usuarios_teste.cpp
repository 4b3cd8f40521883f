/*
 * Builds SQL text that stores a user name with its derived forms. Both the INSERT and the UPDATE
 * list get those forms from one helper, so they cannot disagree.
 */
#include "testing/usuarios_teste.h"

#include "core/system_tables/nome_usuario.h"
#include "core/text/utf8.h"

namespace kvt::teste {
namespace {

std::string Literal(std::string_view texto) {
  std::string saida = "'";
  // Doubling each quote keeps it inside the literal: D'Avila becomes 'D''Avila'.
  for (const char c : texto) saida += c == '\'' ? std::string("''") : std::string(1, c);
  return saida + "'";
}

struct Formas {
  std::string comparado;
  std::string esqueleto;
};

Formas FormasDe(std::string_view nome) {
  Formas f;
  f.comparado = std::string(core::TrechoCaracteres(core::NomeUsuarioComparado(nome), 0, core::kTamanhoNomeComparado));
  // Derived from the already cut comparado, not from nome, so characters past the limit never
  // reach the skeleton.
  f.esqueleto = core::NomeUsuarioEsqueleto(f.comparado);
  return f;
}

}  // namespace

ColunasNomeUsuario NomeUsuarioEmColunas(std::string_view nome) {
  const Formas f = FormasDe(nome);
  // Values follow the column order; nome fills both the first and the last.
  return {"TDESCRICAO, TNOME_NORMAL, TNOME_ESQUELETO, TNOME_NORMAL_DE",
          Literal(nome) + ", " + Literal(f.comparado) + ", " + Literal(f.esqueleto) + ", " + Literal(nome)};
}

std::string SqlInserirUsuario(std::string_view nome, std::string_view colunas, std::string_view valores) {
  const ColunasNomeUsuario n = NomeUsuarioEmColunas(nome);
  std::string sql = "INSERT INTO TUSUARIOS (" + n.colunas;
  // Pass colunas and valores together, in matching order, without a leading comma.
  if (!colunas.empty()) sql += ", " + std::string(colunas);
  sql += ") VALUES (" + n.valores;
  if (!valores.empty()) sql += ", " + std::string(valores);
  return sql + ")";
}

std::string SqlNomeUsuario(std::string_view nome) {
  const Formas f = FormasDe(nome);
  // Has no WHERE; the caller adds it.
  return "TDESCRICAO = " + Literal(nome) + ", TNOME_NORMAL = " + Literal(f.comparado) +
         ", TNOME_ESQUELETO = " + Literal(f.esqueleto) + ", TNOME_NORMAL_DE = " + Literal(nome);
}

}  // namespace kvt::teste
