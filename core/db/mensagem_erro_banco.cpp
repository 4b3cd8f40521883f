#include "core/db/mensagem_erro_banco.h"

#include <string_view>

#include "core/db/catalogue.h"
#include "core/db/duplicidade_indice.h"
#include "core/errors/excecao_conflito.h"
#include "core/text/format.h"

namespace kvt::core::db {
namespace {

// The text between the first pair of double quotes after `marca`, or empty.
std::string EntreAspasDepoisDe(std::string_view texto, std::string_view marca) {
  const std::size_t m = texto.find(marca);
  if (m == std::string_view::npos) return {};
  const std::size_t a = texto.find('"', m + marca.size());
  if (a == std::string_view::npos) return {};
  const std::size_t b = texto.find('"', a + 1);
  if (b == std::string_view::npos) return {};
  return std::string(texto.substr(a + 1, b - a - 1));
}

// The engine's "Problematic key value is ("COLUNA" = valor)".
struct ValorProblematico {
  std::string coluna;
  std::string valor;
};

ValorProblematico ValorDaChave(std::string_view texto) {
  constexpr std::string_view kMarca = "Problematic key value is (";
  const std::size_t m = texto.find(kMarca);
  if (m == std::string_view::npos) return {};
  std::string_view resto = texto.substr(m + kMarca.size());
  resto = resto.substr(0, resto.find('\n'));
  if (resto.ends_with(')')) resto.remove_suffix(1);
  ValorProblematico v;
  const std::size_t igual = resto.find(" = ");
  if (igual == std::string_view::npos) return v;
  std::string_view coluna = resto.substr(0, igual);
  if (coluna.size() >= 2 && coluna.front() == '"' && coluna.back() == '"') coluna = coluna.substr(1, coluna.size() - 2);
  // Keys of several columns are listed with their own quotes: the first
  // column names the key well enough.
  v.coluna = std::string(coluna.substr(0, coluna.find('"')));
  std::string_view valor = resto.substr(igual + 3);
  if (valor.size() >= 2 && valor.front() == '\'' && valor.back() == '\'') valor = valor.substr(1, valor.size() - 2);
  v.valor = std::string(valor);
  return v;
}

std::string TabelaReferenciada(std::string_view texto, const Catalogue* catalogo) {
  const std::string restricao = EntreAspasDepoisDe(texto, "FOREIGN KEY constraint");
  if (catalogo) {
    for (const ForeignKeyInfo& fk : catalogo->ForeignKeys()) {
      if (fk.name == restricao) return fk.referencedTable;
    }
  }
  return {};
}

std::string ChaveEstrangeira(std::string_view texto, const Catalogue* catalogo) {
  const ValorProblematico v = ValorDaChave(texto);
  if (texto.find("references are present") != std::string_view::npos) {
    const std::string tabela = EntreAspasDepoisDe(texto, " on table");
    return tabela.empty() ? std::string("O registro não pode ser excluído: há outros registros que o usam.")
                          : Format("O registro não pode ser excluído: há registros de %s que o usam.", tabela);
  }
  const std::string referenciada = TabelaReferenciada(texto, catalogo);
  if (!referenciada.empty() && !v.valor.empty()) {
    return Format("O registro %s de %s (informado em %s) não foi encontrado.", v.valor, referenciada, v.coluna);
  }
  if (!v.valor.empty()) return Format("O registro %s informado em %s não foi encontrado.", v.valor, v.coluna);
  return "Um registro informado não foi encontrado.";
}

std::string ChaveUnica(std::string_view texto) {
  const ValorProblematico v = ValorDaChave(texto);
  std::string tabela = EntreAspasDepoisDe(texto, " on table");
  if (v.valor.empty()) return "O registro informado já está cadastrado.";
  if (tabela.empty()) return Format("O valor %s de %s já está cadastrado.", v.valor, v.coluna);
  return Format("O valor %s de %s já está cadastrado em %s.", v.valor, v.coluna, tabela);
}

std::string TextoLongo(std::string_view texto) {
  constexpr std::string_view kMarca = "expected length ";
  const std::size_t m = texto.find(kMarca);
  if (m == std::string_view::npos) return "Um texto informado passa do tamanho que o campo aceita.";
  std::string_view n = texto.substr(m + kMarca.size());
  n = n.substr(0, n.find_first_not_of("0123456789"));
  return Format("Um texto informado passa do tamanho que o campo aceita (no máximo %s caracteres).", n);
}

}  // namespace

MensagemErroBanco MensagemParaCliente(const DatabaseError& erro, const Catalogue* catalogo) {
  if (erro.ConflitoBloqueio()) return {kMensagemRegistroEmAlteracao, true};
  if (!erro.DoMotor()) return {erro.what(), false};
  const std::string_view texto = erro.what();
  switch (erro.natureza()) {
    case DatabaseError::Natureza::ChaveEstrangeira: return {ChaveEstrangeira(texto, catalogo), false};
    case DatabaseError::Natureza::ChaveUnica:
      return {MensagemDuplicidadeIndice(texto).value_or(ChaveUnica(texto)), false};
    case DatabaseError::Natureza::TextoLongo: return {TextoLongo(texto), false};
    case DatabaseError::Natureza::ValorForaDaFaixa:
      return {"Um número ou data informado está fora da faixa que o campo aceita.", false};
    case DatabaseError::Natureza::ConexaoPerdida:
      return {"O banco de dados não respondeu. Tente novamente em instantes.", false};
    default: return {"O banco de dados recusou a operação. Os detalhes estão no log do servidor.", false};
  }
}

}  // namespace kvt::core::db
