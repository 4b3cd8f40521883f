#include "core/tables/colunas_estado.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/catalogue.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/parametros_json.h"
#include "core/params/parametros.h"
#include "core/tables/coluna_logica.h"
#include "core/tables/valor_guardado.h"
#include "core/tables/valor_guardado.h"
#include "core/text/ascii.h"
#include "core/types/registro_de_inicio.h"

namespace kvt::core {
namespace {

// Read by every generic write without a lock; lookups answer pointers
// into a published copy, which stays as it is.
struct RegistroEstado {
  std::deque<ColunaEstado> colunas;
  std::deque<TabelaEstado> tabelas;
};

RegistroDeInicio<RegistroEstado>& Registro() {
  static RegistroDeInicio<RegistroEstado> registro;
  return registro;
}

// The state column of the table that a delta field names, or null.
const ColunaEstado* ColunaDoCampo(std::string_view tabela, std::string_view campo) {
  const RegistroEstado& r = Registro().Ler();
  for (const ColunaEstado& c : r.colunas) {
    if (EqualsIgnoreAsciiCase(c.tabela, tabela) && EqualsIgnoreAsciiCase(c.coluna, campo)) return &c;
  }
  return nullptr;
}

bool TabelaComEstado(std::string_view tabela) {
  const RegistroEstado& r = Registro().Ler();
  for (const ColunaEstado& c : r.colunas) {
    if (EqualsIgnoreAsciiCase(c.tabela, tabela)) return true;
  }
  return false;
}

const TabelaEstado* TabelaDeEstado(std::string_view tabela) {
  const RegistroEstado& r = Registro().Ler();
  for (const TabelaEstado& t : r.tabelas) {
    if (EqualsIgnoreAsciiCase(t.tabela, tabela)) return &t;
  }
  return nullptr;
}

// What a state column holds before its method ever ran, by the column's
// type: a date has no "zero" (0 and "0" would store 30/12/1899, a moment
// that reads as set), a text is empty only when it has no character, and
// only a number or key takes 0 for "none".
bool ValorVazio(const Value& v, DataType tipo) {
  if (v.IsNull()) return true;
  switch (tipo) {
    case DataType::Date:
    case DataType::Time:
    case DataType::DateTime: return false;
    case DataType::Text:
    case DataType::Memo:
    case DataType::Blob:
      return (v.kind() == ValueKind::Text && v.Text().empty()) ||
             (v.kind() == ValueKind::Bytes && v.AsBytes().empty());
    default: break;
  }
  try {
    return v.AsReal() == 0;
  } catch (const ConversionError&) {
    return false;
  }
}

struct CampoEstado {
  const ColunaEstado* coluna;
  const Parametro* valor;
  DataType tipo;
  bool logica = false;  // a flag: "F" is its empty state, as 0 is
};

// A flag of one character is empty when it says "not done".
bool Vazio(const CampoEstado& c, const Value& v) {
  if (ValorVazio(v, c.tipo)) return true;
  return c.logica && v.kind() == ValueKind::Text && v.Text() == "F";
}

// The state columns among a delta's fields, each with its type in the
// catalogue; none without converting a value when the delta names none.
std::vector<CampoEstado> CamposDeEstado(RequestContext& ctx, std::string_view tabela,
                                        const nlohmann::ordered_json& campos, Parametros& valores) {
  std::vector<CampoEstado> achados;
  if (ctx.EscritaDeEstadoAberta() || !campos.is_object() || !TabelaComEstado(tabela)) return achados;
  bool algum = false;
  for (auto it = campos.begin(); it != campos.end() && !algum; ++it) algum = ColunaDoCampo(tabela, it.key()) != nullptr;
  if (!algum) return achados;
  CamposJSonToParametros(campos, valores);
  const auto catalogo = ctx.Catalogo();
  const db::TableInfo* info = catalogo->FindTable(tabela);
  for (Parametro& p : valores) {
    const ColunaEstado* c = ColunaDoCampo(tabela, p.name);
    if (!c) continue;
    const db::ColumnInfo* coluna = info ? info->FindColumn(c->coluna) : nullptr;
    // A flag compares as the flag it spells ("T", "true" and 1 alike).
    if (coluna && ColunaLogica(*coluna)) ValorNaFormaDaColuna(*coluna, p);
    // A key compares as the number the write would store (" 7" is 7).
    if (coluna) ValorInteiroDaColuna(*coluna, p);
    achados.push_back({c, &p, coluna ? coluna->type : DataType::Unknown, coluna && ColunaLogica(*coluna)});
  }
  return achados;
}

// The values the row `chave` stores in the given state columns, read
// without a lock; an empty row set when no row has that key.
db::RowSet LerGravados(RequestContext& ctx, std::string_view tabela, int chave,
                       const std::vector<CampoEstado>& campos) {
  std::string colunas;
  for (const CampoEstado& c : campos) {
    if (!colunas.empty()) colunas += ", ";
    colunas += c.coluna->coluna;  // our own literal, never the client's spelling
  }
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return ctx.Conexao().Query("SELECT " + colunas + " FROM " + std::string(tabela) + " WHERE CHAVE = :CHAVE", &p);
}

// Takes a field out of a delta, under every spelling of its name (names
// are read upper-cased, the last of several spellings giving the value).
void RetirarCampo(nlohmann::ordered_json& campos, std::string_view nome) {
  for (auto it = campos.begin(); it != campos.end();) {
    it = EqualsIgnoreAsciiCase(it.key(), nome) ? campos.erase(it) : std::next(it);
  }
}

// What the method did to the record, from its verb: "FinalizarVenda" gives
// "finalizado", "FecharCaixaPlanilha" "fechado", "ConferirLancarViagem..."
// "conferido", "TransmitirNotaFiscal" "transmitido".
std::string Participio(std::string_view metodo) {
  std::size_t fim = 1;
  while (fim < metodo.size() && !(metodo[fim] >= 'A' && metodo[fim] <= 'Z')) ++fim;
  std::string verbo(metodo.substr(0, fim));
  if (verbo.size() < 3 || verbo.back() != 'r') return "alterado";
  const char vogal = verbo[verbo.size() - 2];
  verbo.resize(verbo.size() - 2);
  verbo[0] = static_cast<char>(verbo[0] - 'A' + 'a');
  return verbo + (vogal == 'a' ? "ado" : "ido");
}

}  // namespace

void RegistrarColunasEstado(std::string_view tabela, std::initializer_list<std::string_view> colunas,
                            std::string_view metodo) {
  Registro().Registrar([&](RegistroEstado& r) {
    for (std::string_view coluna : colunas) {
      const bool registrada = std::any_of(r.colunas.begin(), r.colunas.end(), [&](const ColunaEstado& c) {
        return EqualsIgnoreAsciiCase(c.tabela, tabela) && EqualsIgnoreAsciiCase(c.coluna, coluna);
      });
      if (!registrada) r.colunas.push_back({UpperAscii(tabela), UpperAscii(coluna), std::string(metodo)});
    }
  });
}

void RegistrarTabelaEstado(std::string_view tabela, std::string_view metodo) {
  Registro().Registrar([&](RegistroEstado& r) {
    const bool registrada = std::any_of(r.tabelas.begin(), r.tabelas.end(),
                                        [&](const TabelaEstado& t) { return EqualsIgnoreAsciiCase(t.tabela, tabela); });
    if (!registrada) r.tabelas.push_back({UpperAscii(tabela), std::string(metodo)});
  });
}

std::vector<ColunaEstado> ColunasEstado() {
  const RegistroEstado& r = Registro().Ler();
  return {r.colunas.begin(), r.colunas.end()};
}

std::vector<TabelaEstado> TabelasEstado() {
  const RegistroEstado& r = Registro().Ler();
  return {r.tabelas.begin(), r.tabelas.end()};
}

bool ColunaDeEstado(std::string_view tabela, std::string_view coluna) { return ColunaDoCampo(tabela, coluna) != nullptr; }

// A state write may finish or reopen any document: what checks saw open
// before it, or during it, is asked again after it.
EscritaDeEstado::EscritaDeEstado(RequestContext& ctx) : ctx_(ctx) {
  ++ctx_.escritasDeEstado_;
  ctx_.documentosAbertos_.clear();
}
EscritaDeEstado::~EscritaDeEstado() {
  --ctx_.escritasDeEstado_;
  ctx_.documentosAbertos_.clear();
}

void ConferirTabelaEstado(const RequestContext& ctx, std::string_view tabela) {
  if (ctx.EscritaDeEstadoAberta()) return;
  if (const TabelaEstado* t = TabelaDeEstado(tabela)) {
    throw TExcecoesWebService("Os registros da tabela %s só são incluídos, alterados ou excluídos pelo método %s.",
                              t->tabela, t->metodo);
  }
}

void ConferirColunasEstadoNaInsercao(RequestContext& ctx, std::string_view tabela,
                                     const nlohmann::ordered_json& campos) {
  Parametros valores;
  for (const CampoEstado& c : CamposDeEstado(ctx, tabela, campos, valores)) {
    if (Vazio(c, c.valor->value)) continue;
    throw TExcecoesWebService(
        "O campo %s da tabela %s só é preenchido pelo método %s; deixe-o fora do registro novo ou envie-o vazio.",
        std::string(c.coluna->coluna), std::string(c.coluna->tabela), std::string(c.coluna->metodo));
  }
}

AlteracaoEstado RetirarColunasEstadoGravadas(RequestContext& ctx, std::string_view tabela, int chave,
                                             nlohmann::ordered_json& campos) {
  Parametros valores;
  const std::vector<CampoEstado> achados = CamposDeEstado(ctx, tabela, campos, valores);
  if (achados.empty()) return {};
  const db::RowSet gravado = LerGravados(ctx, tabela, chave, achados);
  if (gravado.IsEmpty()) return {};  // the update matches no row and says so
  const bool soEstado = achados.size() == valores.size();
  AlteracaoEstado diferente{nullptr, chave, true};
  for (std::size_t i = 0; i < achados.size(); ++i) {
    const CampoEstado& c = achados[i];
    const Value atual = gravado.GetValue(0, i);
    const bool enviadoVazio = Vazio(c, c.valor->value);
    const bool igual = ValorIgualAoGuardado(c.valor->value, atual) || (enviadoVazio && Vazio(c, atual));
    if (!igual) {
      // A delta of state columns alone asks for the change itself.
      if (soEstado) RecusarAlteracaoEstado({c.coluna, chave, false});
      if (!diferente.coluna) diferente.coluna = c.coluna;
      // Every state column starts empty and only its method fills it: an
      // empty one where the row holds a value was read before that.
      diferente.lidaAntes = diferente.lidaAntes && enviadoVazio;
      continue;
    }
    RetirarCampo(campos, c.valor->name);
  }
  return diferente;
}

void RecusarAlteracaoEstado(const AlteracaoEstado& alteracao) {
  const ColunaEstado& c = *alteracao.coluna;
  if (alteracao.lidaAntes) {
    throw TExcecoesWebService(
        "O registro %d da tabela %s foi %s pelo método %s depois de lido; leia-o de novo antes de alterá-lo.",
        alteracao.chave, std::string(c.tabela), Participio(c.metodo), std::string(c.metodo));
  }
  throw TExcecoesWebService(
      "O campo %s da tabela %s só é alterado pelo método %s; deixe-o fora da alteração ou envie o valor gravado.",
      std::string(c.coluna), std::string(c.tabela), std::string(c.metodo));
}

void RecusarSeLidaAntesDoEstado(RequestContext& ctx, std::string_view tabela, int chave,
                                const nlohmann::ordered_json& campos) {
  if (chave == 0 || !campos.is_object()) return;
  nlohmann::ordered_json restantes = campos;
  AlteracaoEstado alterada;
  try {
    alterada = RetirarColunasEstadoGravadas(ctx, tabela, chave, restantes);
  } catch (const TExcecoesWebService&) {
    return;  // a change of the state itself: the other reason stands
  }
  if (alterada && alterada.lidaAntes) RecusarAlteracaoEstado(alterada);
}

void ConferirColunasEstado(RequestContext& ctx, std::string_view tabela, int chave,
                           const nlohmann::ordered_json& campos) {
  if (chave == 0) {
    ConferirColunasEstadoNaInsercao(ctx, tabela, campos);
    return;
  }
  nlohmann::ordered_json restantes = campos;
  if (const AlteracaoEstado alterada = RetirarColunasEstadoGravadas(ctx, tabela, chave, restantes)) {
    RecusarAlteracaoEstado(alterada);
  }
}

}  // namespace kvt::core
