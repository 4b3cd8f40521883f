#include "core/tables/escrita_generica.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/anexo_json.h"
#include "core/json/parametros_json.h"
#include "core/money/validacao_valores.h"
#include "core/system_tables/protecao_tabelas_acesso.h"
#include "core/tables/alteracoes_tabelas.h"
#include "core/tables/base_tabelas_bd.h"
#include "core/tables/bloco_auditoria.h"
#include "core/tables/coluna_logica.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/documentos_fechados.h"
#include "core/tables/falha_preparacao.h"
#include "core/tables/protecao_escrita.h"
#include "core/tables/registro_tabelas.h"
#include "core/tables/segredos_redirecionados.h"
#include "core/tables/valor_guardado.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

constexpr const char* kClasseServidor = "ClasseServidor";
// The parameter of the key of the row an update changes.
constexpr const char* kChaveAlterada = "CHAVE_DO_REGISTRO_ALTERADO";

// The class named by element 0 of a delta.
const ClasseTabela& ClasseDoDelta(const nlohmann::ordered_json& delta) {
  if (!delta.is_array() || delta.empty() || !delta[0].is_object() || !delta[0].contains(kClasseServidor) ||
      !delta[0][kClasseServidor].is_string()) {
    throw TExcecoesWebService(kDeltaSemClasse);
  }
  return Tabelas().DefineClasse(delta[0][kClasseServidor].get<std::string>());
}

// The fields object of a delta (element 1).
const nlohmann::ordered_json& CamposDoDelta(const nlohmann::ordered_json& delta) {
  static const nlohmann::ordered_json kVazio = nlohmann::ordered_json::object();
  if (delta.size() < 2) return kVazio;
  if (!delta[1].is_object()) throw TExcecoesWebService("Delta inválido: os campos devem ser um objeto.");
  return delta[1];
}

// The range a numeric column's value may take: an integer column's own; a
// real or decimal one, the largest amount one argument may carry (every
// money, quantity and measure the system keeps fits it; 1e308 is no value).
std::optional<std::pair<double, double>> FaixaNumerica(DataType tipo) {
  switch (tipo) {
    case DataType::SmallInt: return std::pair{-32768.0, 32767.0};
    case DataType::Integer: return std::pair{-2147483648.0, 2147483647.0};
    case DataType::BigInt: return std::pair{-9.2e18, 9.2e18};
    case DataType::Real:
    case DataType::Decimal: return std::pair{-kValorMaximo, kValorMaximo};
    default: return std::nullopt;
  }
}

void ExigirNumeroNaFaixa(const db::ColumnInfo& coluna, const Parametro& p) {
  const auto faixa = FaixaNumerica(coluna.type);
  if (!faixa) return;
  double valor = 0;
  try {
    valor = p.value.AsReal();
  } catch (const ConversionError&) {
    return;  // not a number: the conversion's own refusal names it
  }
  ExigirFaixa(valor, faixa->first, faixa->second, "O campo " + p.name);
}

// A value the column cannot mean is refused here with a message naming the
// field, rather than with the engine's truncation error; text sent to a
// binary column is read as one character per byte, as reads write it.
void AjustarValor(const db::ColumnInfo& coluna, Parametro& p, const ClasseTabela& classe) {
  if (p.IsNull()) return;
  if (ColunaLogica(coluna)) {
    ValorNaFormaDaColuna(coluna, p);
    return;
  }
  // A key is stored as the number every check of it read.
  ValorInteiroDaColuna(coluna, p);
  ExigirNumeroNaFaixa(coluna, p);
  if ((coluna.type == DataType::Text || coluna.type == DataType::Memo) && p.value.kind() == ValueKind::Text) {
    // A NUL ends the text for every C reader of the row (reports, the NF-e).
    if (p.value.Text().find('\0') != std::string::npos) {
      throw TExcecoesWebService("O campo %s: texto com caracteres inválidos (caractere nulo).",
                                TextoParaMensagem(p.name));
    }
    if (!UTF8Valido(p.value.Text())) {
      throw TExcecoesWebService("O campo %s: texto com caracteres inválidos.", TextoParaMensagem(p.name));
    }
  }
  if (coluna.type == DataType::Text && p.type == DataType::Boolean) {
    throw TExcecoesWebService(
        "O campo %s da tabela %s guarda texto e não recebe um valor lógico (tipo 7); envie o texto do valor (tipo "
        "1), como \"T\" ou \"F\".",
        p.name, classe.NomeTabela());
  }
  if (coluna.type == DataType::Text && coluna.size > 0 && p.value.kind() == ValueKind::Text &&
      ContarCaracteres(p.value.Text()) > static_cast<std::size_t>(coluna.size)) {
    throw TExcecoesWebService("O campo %s aceita no máximo %d caracteres.", p.name, coluna.size);
  }
  if (coluna.type == DataType::Blob && p.value.kind() == ValueKind::Text) {
    p.value = Value(BytesDoTexto(p.value.Text(), p.name));
  }
}

// Field names reach the SQL text: only columns the catalogue knows for the
// table pass, as the database spells them.
void ValidarCampos(RequestContext& ctx, const ClasseTabela& classe, Parametros& parametros) {
  const auto catalogo = ctx.Catalogo();
  const db::TableInfo* tabela = catalogo->FindTable(classe.NomeTabela());
  if (!tabela) throw TExcecoesWebService("A tabela %s da classe %s não existe no banco de dados.", classe.NomeTabela(), classe.Nome());
  for (Parametro& p : parametros) {
    const db::ColumnInfo* coluna = tabela->FindColumn(p.name);
    if (!coluna) {
      throw TExcecoesWebService("O campo %s não pertence à tabela %s.", TextoParaMensagem(p.name), classe.NomeTabela());
    }
    AjustarValor(*coluna, p, classe);
  }
}

std::string Juntar(const Parametros& parametros, const char* prefixo, const char* sufixoNome) {
  std::string out;
  for (const Parametro& p : parametros) {
    if (!out.empty()) out += ",";
    out += prefixo;
    out += p.name;
    if (sufixoNome) {
      out += sufixoNome;
      out += p.name;
    }
  }
  return out;
}

// A key the client chose must not be handed out again by the generator.
void AvancarGeradorAte(RequestContext& ctx, const std::string& tabela, std::int64_t chave) {
  const auto catalogo = ctx.Catalogo();
  const std::string gerador = "GN" + tabela.substr(1);
  const std::int64_t atual = db::NextGeneratorValue(ctx.Conexao(), *catalogo, gerador, 0);
  if (chave > atual) db::NextGeneratorValue(ctx.Conexao(), *catalogo, gerador, chave - atual);
}

// The insert of SQLInsert with the key taken from the table's generator in
// the statement itself and given back.
std::string SQLInsertChaveGerada(const db::Catalogue& catalogo, const std::string& tabela,
                                 const Parametros& parametros) {
  std::string valores;
  for (const Parametro& p : parametros) {
    if (!valores.empty()) valores += ",";
    const bool chave = EqualsIgnoreAsciiCase(p.name, "CHAVE");
    valores += chave ? db::ChamadaGerador(catalogo, "GN" + tabela.substr(1), 1) : ":" + p.name;
  }
  return Format("INSERT INTO %s (%s) VALUES (%s) RETURNING CHAVE", tabela, Juntar(parametros, "", nullptr), valores);
}

// The SET list of an update, "COLUNA = :COLUNA" per field.
std::string Atribuicoes(const Parametros& parametros) { return Juntar(parametros, "", " = :"); }

// An update of one row: `chave` is the key written in or a parameter.
std::string TextoUpdate(std::string_view tabela, std::string_view atribuicoes, std::string_view chave) {
  return Format("UPDATE %s SET %s WHERE CHAVE = %s", tabela, atribuicoes, chave);
}

// Runs one generic write; a statement that does not prepare answers the
// message of that write, naming the class.
std::uint64_t Executar(RequestContext& ctx, const std::string& sql, const Parametros* parametros, FormatText mensagem,
                       const ClasseTabela& classe) {
  return ComFalhaPreparacao([&] { return ctx.Conexao().Execute(sql, parametros); }, mensagem, classe.Nome());
}

// Runs a write's statement; a unique key it breaks goes first to the
// class's hook, which may answer the class's own message.
template <typename Trabalho>
decltype(auto) ComChaveUnica(RequestContext& ctx, const GanchosEscrita& ganchos, int chave,
                             const nlohmann::ordered_json& delta, Trabalho&& trabalho) {
  try {
    return std::forward<Trabalho>(trabalho)();
  } catch (const db::DatabaseError& e) {
    if (e.ViolacaoChaveUnica() && ganchos.ChaveUnicaViolada) ganchos.ChaveUnicaViolada(ctx, chave, delta);
    throw;
  }
}

// Runs the insert and answers the new row's key, 0 when no row was
// inserted. A key of 0 is taken from the table's generator by the insert
// itself, which hands it back: one call to the engine instead of two. The
// audit still records `sql`, the statement as the class writes it, and the
// key among its values.
int Inserir(RequestContext& ctx, const ClasseTabela& classe, const std::string& sql, Parametros& parametros) {
  constexpr FormatText kMensagem = "Ocorreu um erro ao preparar a query insert da classe %s.";
  Parametro& chave = parametros.ParamByName("CHAVE");
  if (chave.value.AsInteger() != 0) {
    AvancarGeradorAte(ctx, classe.NomeTabela(), chave.value.AsInteger());
    return Executar(ctx, sql, &parametros, kMensagem, classe) == 0 ? 0 : static_cast<int>(chave.value.AsInteger());
  }
  const std::string gerado = SQLInsertChaveGerada(*ctx.Catalogo(), classe.NomeTabela(), parametros);
  const db::RowSet linha = ComFalhaPreparacao([&] { return ctx.Conexao().Query(gerado, &parametros); }, kMensagem,
                                              classe.Nome());
  if (linha.IsEmpty()) return 0;
  chave.SetInteger(linha.AsInteger(0, 0));
  return static_cast<int>(linha.AsInteger(0, 0));
}

// The audit columns are binary, and reads show a binary column one
// character per byte: a text whose every character fits one byte is stored
// that way so that it reads back as it was written; any other text keeps
// its UTF-8 bytes, so nothing of it is lost. Binary values go as they are.
Bytes BytesAuditoria(const Value& v) {
  if (v.kind() == ValueKind::Bytes) return v.AsBytes();
  const std::string texto = v.AsText();
  if (std::optional<Bytes> bytes = BytesDoTextoSeCouber(texto)) return std::move(*bytes);
  return Bytes(texto.begin(), texto.end());
}

// Classes kept for the server's own reads, and tables whose rows only
// their method writes, take no generic write.
void ExigirEscritaGenerica(const RequestContext& ctx, const ClasseTabela& classe) {
  if (classe.SomenteInterna()) {
    throw TExcecoesWebService("A classe %s não pode ser gravada por este método.", classe.Nome());
  }
  ConferirTabelaEstado(ctx, classe.NomeTabela());
}

std::string DescricaoTipoLog(int tipo) {
  if (tipo < 0 || tipo >= static_cast<int>(DescricoesLogAuditoria.size())) return {};
  return std::string(DescricoesLogAuditoria[static_cast<std::size_t>(tipo)]);
}

}  // namespace

std::string SQLInsert(std::string_view tabela, const nlohmann::ordered_json& campos, Parametros& parametros) {
  CamposJSonToParametros(campos, parametros);
  if (!parametros.FindParam("CHAVE")) {
    Parametro& chave = parametros.Add("CHAVE");
    chave.type = DataType::Integer;
  }
  return Format("INSERT INTO %s (%s) VALUES (%s)", tabela, Juntar(parametros, "", nullptr),
                Juntar(parametros, ":", nullptr));
}

std::string SQLUpdate(std::string_view tabela, int chave, const nlohmann::ordered_json& campos, Parametros& parametros) {
  CamposJSonToParametros(campos, parametros);
  return TextoUpdate(tabela, Atribuicoes(parametros), std::to_string(chave));
}

std::string SQLDelete(std::string_view tabela, int chave) {
  return Format("DELETE FROM %s WHERE CHAVE = %d", tabela, chave);
}

int ObterProximaChave(RequestContext& ctx, std::string_view tabela) {
  const std::string nome = UpperAscii(TrimView(tabela));
  if (nome.size() < 2) throw TExcecoesWebService("Tabela inválida: %s.", TextoParaMensagem(nome));
  return static_cast<int>(db::NextGeneratorValue(ctx.Conexao(), *ctx.Catalogo(), "GN" + nome.substr(1), 1));
}

void GravarAuditoriaGeral(RequestContext& ctx, int usuario, std::string_view estacao, int tipo,
                          std::string_view tabela, int chave, std::string_view detalhes,
                          const Parametros* parametros, std::string_view classe) {
  if (usuario == 0) return;
  CabecalhoAuditoria cabecalho;
  cabecalho.usuario = usuario;
  cabecalho.momento = ctx.Agora();
  // Header texts are one line each and cut at whole characters.
  cabecalho.estacao = TextoEmUmaLinha(TrechoCaracteres(estacao, 0, 40));
  cabecalho.tipo = tipo;
  std::string descricao = DescricaoTipoLog(tipo);
  if (!tabela.empty()) descricao += " - " + std::string(tabela);
  cabecalho.descricao = TextoEmUmaLinha(TrechoCaracteres(descricao, 0, 80));
  cabecalho.tabela = TextoEmUmaLinha(TrechoCaracteres(tabela, 0, 40));
  cabecalho.chaveTabela = chave;
  cabecalho.detalhes = BytesAuditoria(Value(detalhes));
  std::vector<DetalheAuditoria> linhas;
  if (parametros) {
    const ClasseTabela* dona = classe.empty() ? nullptr : Tabelas().Encontrar(classe);
    linhas.reserve(parametros->size());
    for (const Parametro& campo : *parametros) {
      // Secrets never reach the audit trail.
      if (dona && dona->ColunaSecreta(campo.name)) continue;
      DetalheAuditoria& d = linhas.emplace_back();
      d.descricao = campo.name.substr(0, 40);
      if (!campo.IsNull()) d.valor = BytesAuditoria(campo.value);
    }
  }
  EscreverAuditoria(ctx.Conexao(), cabecalho, linhas);
}

int InserirDados(RequestContext& ctx, nlohmann::ordered_json delta) {
  if (delta.is_null()) return 0;
  const ClasseTabela& classe = ClasseDoDelta(delta);
  ExigirEscritaGenerica(ctx, classe);
  ConferirDelta(ctx, classe, delta);
  db::TransactionScope transacao(ctx.Conexao());
  ConferirColunasEstadoNaInsercao(ctx, classe.NomeTabela(), CamposDoDelta(delta));
  ConferirDocumentoDaEscrita(ctx, classe.NomeTabela(), 0, CamposDoDelta(delta));
  const GanchosEscrita& ganchos = classe.Ganchos();
  if (ganchos.ConsistirInsert && !ganchos.ConsistirInsert(ctx, delta)) {
    transacao.Rollback();
    return 0;
  }
  Parametros parametros;
  const std::string sql = SQLInsert(classe.NomeTabela(), CamposDoDelta(delta), parametros);
  ValidarCampos(ctx, classe, parametros);
  const int novaChave = ComChaveUnica(ctx, ganchos, 0, delta, [&] { return Inserir(ctx, classe, sql, parametros); });
  if (novaChave == 0) {
    transacao.Rollback();
    return 0;
  }
  const UsuarioServidor& usuario = ctx.Usuario();
  GravarAuditoriaGeral(ctx, usuario.Id, usuario.IP, laInsercao, classe.NomeTabela(), novaChave, sql, &parametros,
                       classe.Nome());
  if (ganchos.DepoisInsert && !ganchos.DepoisInsert(ctx, novaChave)) {
    transacao.Rollback();
    return 0;
  }
  transacao.Commit();
  NotificarAlteracao(classe.NomeTabela());
  return novaChave;
}

bool AtualizarDados(RequestContext& ctx, int chave, nlohmann::ordered_json delta, bool semDepoisUpdate) {
  if (delta.is_null()) return true;
  const ClasseTabela& classe = ClasseDoDelta(delta);
  ExigirEscritaGenerica(ctx, classe);
  ConferirDelta(ctx, classe, delta);
  if (CamposDoDelta(delta).empty()) return true;
  db::TransactionScope transacao(ctx.Conexao());
  // Nothing here locks the row before the class's check: that check may
  // lock what a state-changing method locks first (a closed period locks
  // its employee), and taking them in another order would deadlock.
  std::vector<DocumentoOrigem> lancamentosAConfirmar;
  try {
    ConferirDocumentoDaEscrita(ctx, classe.NomeTabela(), chave, delta[1], &lancamentosAConfirmar);
  } catch (const TExcecaoConflito&) {
    throw;
  } catch (const TExcecoesWebService&) {
    // A closed document refuses the row as a client read it before the
    // finish: that client is told the row changed since and to read it
    // again, not only that the document is closed.
    RecusarSeLidaAntesDoEstado(ctx, classe.NomeTabela(), chave, delta[1]);
    throw;
  }
  const AlteracaoEstado estadoAlterado = RetirarColunasEstadoGravadas(ctx, classe.NomeTabela(), chave, delta[1]);
  const GanchosEscrita& ganchos = classe.Ganchos();
  const bool consistente = !ganchos.ConsistirUpdate || ganchos.ConsistirUpdate(ctx, chave, delta);
  if (estadoAlterado) RecusarAlteracaoEstado(estadoAlterado);
  if (!consistente) {
    transacao.Rollback();
    return false;
  }
  // After the class's check, which may change the fields too.
  if (delta.size() >= 2) ApagarSegredosRedirecionados(ctx, classe.NomeTabela(), chave, delta[1]);
  const nlohmann::ordered_json& campos = CamposDoDelta(delta);
  if (campos.empty()) {  // the check may have taken every field out
    transacao.Commit();
    return true;
  }
  Parametros parametros;
  CamposJSonToParametros(campos, parametros);
  ValidarCampos(ctx, classe, parametros);
  const GuardaContasInternas contasInternas(ctx, classe.NomeTabela());
  // The audit records `sql`, the statement as the class writes it, with the
  // key written in. The engine runs it with the key as a parameter, so that
  // one prepared statement serves every row of the table; not when a field
  // bears that parameter's name.
  const std::string atribuicoes = Atribuicoes(parametros);
  const std::string sql = TextoUpdate(classe.NomeTabela(), atribuicoes, std::to_string(chave));
  const bool chaveParametro = parametros.FindParam(kChaveAlterada) == nullptr;
  const std::string executado =
      chaveParametro ? TextoUpdate(classe.NomeTabela(), atribuicoes, std::string(":") + kChaveAlterada) : sql;
  if (chaveParametro) parametros.Add(kChaveAlterada).SetInteger(chave);
  const std::uint64_t alteradas = ComChaveUnica(ctx, ganchos, chave, delta, [&] {
    return Executar(ctx, executado, &parametros, "Ocorreu um erro ao preparar a query update da classe %s.", classe);
  });
  if (chaveParametro) parametros.RemoverUltimo();
  if (alteradas == 0) {
    transacao.Rollback();
    return false;
  }
  // The row stays locked by this update until the transaction ends.
  ctx.Conexao().AnotarLinhaTravada(classe.NomeTabela(), chave);
  ConfirmarLancamentosDaEscrita(ctx, lancamentosAConfirmar);
  contasInternas.Confirmar();
  const UsuarioServidor& usuario = ctx.Usuario();
  GravarAuditoriaGeral(ctx, usuario.Id, usuario.IP, laAlteracao, classe.NomeTabela(), chave, sql, &parametros,
                       classe.Nome());
  const bool ok = semDepoisUpdate || !ganchos.DepoisUpdate || ganchos.DepoisUpdate(ctx, chave);
  transacao.Finish(ok);
  if (ok) NotificarAlteracao(classe.NomeTabela());
  return ok;
}

bool ConferirEscrita(RequestContext& ctx, int chave, nlohmann::ordered_json delta) {
  const ClasseTabela& classe = ClasseDoDelta(delta);
  ExigirEscritaGenerica(ctx, classe);
  ConferirDelta(ctx, classe, delta);
  ConferirColunasEstado(ctx, classe.NomeTabela(), chave, CamposDoDelta(delta));
  ConferirDocumentoDaEscrita(ctx, classe.NomeTabela(), chave, CamposDoDelta(delta));
  const GanchosEscrita& ganchos = classe.Ganchos();
  if (chave == 0) return !ganchos.ConsistirInsert || ganchos.ConsistirInsert(ctx, delta);
  return !ganchos.ConsistirUpdate || ganchos.ConsistirUpdate(ctx, chave, delta);
}

bool ExcluirDados(RequestContext& ctx, std::string_view nomeClasse, int chave, bool porObjeto) {
  const ClasseTabela& classe = Tabelas().DefineClasse(nomeClasse);
  ExigirEscritaGenerica(ctx, classe);
  // The area's refusals run in the deletion's transaction: a line's check
  // of its document holds the document until the line is gone.
  db::TransactionScope transacao(ctx.Conexao());
  ConferirExclusao(ctx, classe.NomeTabela(), chave);
  if (porObjeto) {
    const std::unique_ptr<TBaseTabelasBD> obj = classe.Criar(ctx, chave);
    const bool ok = obj->Excluir(false);
    transacao.Finish(ok);
    return ok;
  }
  const std::string sql = SQLDelete(classe.NomeTabela(), chave);
  if (Executar(ctx, sql, nullptr, "Ocorreu um erro ao preparar a query DELETE da classe %s.", classe) == 0) {
    transacao.Rollback();
    return false;
  }
  const UsuarioServidor& usuario = ctx.Usuario();
  GravarAuditoriaGeral(ctx, usuario.Id, usuario.IP, laExclusao, classe.NomeTabela(), chave, sql, nullptr);
  transacao.Commit();
  NotificarAlteracao(classe.NomeTabela());
  return true;
}

}  // namespace kvt::core
