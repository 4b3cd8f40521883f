/*
 * Prices a taxi trip by joining cached database rows with the route provider's answers.
 * PesquisarRota drives it: company settings and route tables come from two process-wide caches,
 * the places are geocoded, the destination is checked, and only then are routes requested. The
 * returned routes become rows, and the first row after ordering feeds CalcularValoresViagem.
 * EstadoPesquisa gathers city settings on the way; its geocoded lookups must run origin first,
 * then destination, because the first replaces and the second merges. A search that finds no fare
 * returns early with the reason in semTarifa, while an unknown fixed destination or a bad stored
 * route throws.
 */
#include "fleet/routes/pesquisa_rota.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/alteracoes_tabelas.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/listas.h"
#include "core/text/textos.h"
#include "core/types/regional.h"
#include "fleet/routes/destinos_valor_fixo.h"

namespace kvt::fleet {
namespace {

using core::Currency;

// ---- cities, states and route exceptions, cached ----

struct CidadeRota {
  int chave = 0;
  // Key of the row's state, compared with EstadoRota::chave so that equal city names in different
  // states stay apart.
  int estado = 0;
  std::string nome;  // without accents, upper-cased, trimmed
  std::string ibge;  // upper-cased, trimmed
  double pedagio = 0;
  // Lets this city's toll count even when the company's own considerarPedagio is off.
  bool considerarPedagio = false;
  bool aceitaBandeiraI = false;
  bool impedirDesconto = false;
  double valorMinimoDesconto = 0;
  // Refuses the search unless the trip has a fixed destination with a distance above 0.
  bool apenasValorFixo = false;
  // Only the destination city's value reaches the fare; the origin's is not used.
  double descontoExtraBII = 0;
};

struct EstadoRota {
  int chave = 0;
  std::string nome;  // without accents, upper-cased
  std::string sigla;
};

// Keeps the text twice: descricao is shown in the warning, normalizada is what the step
// instructions are searched for.
struct ExcecaoRota {
  std::string descricao;
  std::string normalizada;
};

// A holiday on its day and month, every year (fixed) or in its year.
struct FeriadoRota {
  int dia = 0, mes = 0, ano = 0;
  bool fixo = false;
};

struct DadosRotas {
  std::vector<CidadeRota> cidades;
  std::vector<EstadoRota> estados;
  std::vector<ExcecaoRota> excecoes;
  std::vector<FeriadoRota> feriados;
};

// Text compared without accents and case.
std::string Normalizar(std::string_view texto) { return core::UpperAscii(core::RemoverAcentos(texto)); }

// Milliseconds. Atomic because DefinirValidadeCacheTarifas may write it while requests are reading
// it in Cache::Obter.
std::atomic<std::int64_t> validadeCacheMs{30000};

// Rows the fares read on every call, kept per process. A change made
// through this server bumps the tables' generation and is seen at once; a
// change made by another server on the same database is seen once the entry
// is older than ValidadeCacheTarifas(). At most kMaximoItens keys are kept
// (the company number comes from the client): the oldest entry makes room.
template <typename Chave, typename Valor>
struct Cache {
  static constexpr std::size_t kMaximoItens = 64;
  struct Item {
    // One number per table, in the order of the list given to Obter; a single difference makes the
    // entry stale.
    std::vector<std::uint64_t> geracoes;
    std::chrono::steady_clock::time_point carregado;
    // Shared, so a search still reading the rows keeps them alive after the entry is replaced or
    // erased.
    std::shared_ptr<const Valor> valor;
  };
  std::mutex mutex;
  std::map<Chave, Item> itens;

  template <typename Carregar>
  std::shared_ptr<const Valor> Obter(const Chave& chave, const std::vector<const char*>& tabelas, Carregar carregar) {
    std::vector<std::uint64_t> geracoes;
    // The generations are read before the rows are loaded. A write that lands during the load then
    // leaves the entry with the older number, and the next call reloads; read afterwards, old rows
    // could be filed under the new number.
    for (const char* t : tabelas) geracoes.push_back(core::GeracaoTabela(t));
    const auto agora = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex);
      const auto it = itens.find(chave);
      if (it != itens.end() && it->second.geracoes == geracoes && agora - it->second.carregado < ValidadeCacheTarifas()) {
        return it->second.valor;
      }
    }
    // Loading runs outside the lock so that a slow query does not hold up readers of other keys.
    // Two callers missing the same key may therefore both load it, and the later store wins. If
    // the loader throws, nothing is stored and the next call tries again.
    auto valor = std::make_shared<const Valor>(carregar());
    std::lock_guard lock(mutex);
    // Room is made only for a new key; refreshing one already held does not grow the map. With 64
    // keys held, a 65th erases the one with the earliest load time, however often it is used.
    if (itens.size() >= kMaximoItens && itens.find(chave) == itens.end()) {
      const auto maisVelho = std::min_element(itens.begin(), itens.end(), [](const auto& a, const auto& b) {
        return a.second.carregado < b.second.carregado;
      });
      itens.erase(maisVelho);
    }
    itens[chave] = {geracoes, agora, valor};
    return valor;
  }
};

bool Flag(const core::db::RowSet& r, std::string_view campo) { return r.AsBoolean(r.FieldIndex(campo)); }
double Real(const core::db::RowSet& r, std::string_view campo) { return r.AsReal(r.FieldIndex(campo)); }
int Inteiro(const core::db::RowSet& r, std::string_view campo) {
  return static_cast<int>(r.AsInteger(r.FieldIndex(campo)));
}
std::string Texto(const core::db::RowSet& r, std::string_view campo) {
  const std::size_t i = r.FieldIndex(campo);
  // A null column becomes an empty string, so the callers' blank tests cover both cases.
  return r.IsNull(i) ? std::string() : r.AsText(i);
}

// Reads the four tables inside one read-only transaction. Names are normalized here, once per
// load, so that the lookups compare plain strings. Keep ORDER BY CHAVE: the lookups return the
// first match, so the order decides which of two equal names wins.
DadosRotas CarregarDadosRotas(core::RequestContext& ctx) {
  DadosRotas d;
  core::db::TransactionScope transacao(ctx.Conexao(), core::db::TransactionMode::ReadOnly);
  core::db::RowSet c = ctx.Conexao().Query(
      "SELECT CHAVE, NCHESTADO, TDESCRICAO, TCODIGOIBGE, NVALOR_PEDAGIO, LVIAGENS_CONS_VALOR_PEDAGIO,\r\n"
      "       LTAXI_ACEITA_BANDEIRAI, LVIAGENS_IMPEDIR_DESCONTO, NVALOR_MINIMO_CONCESSAO_DESC,\r\n"
      "       LVIAGENS_APENAS_VALOR_FIXO, NDESCONTO_EXTRA_BII_EMPRESA\r\n"
      "  FROM TCIDADES ORDER BY CHAVE");
  for (c.First(); !c.Eof(); c.Next()) {
    d.cidades.push_back({Inteiro(c, "CHAVE"), Inteiro(c, "NCHESTADO"), core::Trim(Normalizar(Texto(c, "TDESCRICAO"))),
                         core::UpperAscii(core::Trim(Texto(c, "TCODIGOIBGE"))), Real(c, "NVALOR_PEDAGIO"),
                         Flag(c, "LVIAGENS_CONS_VALOR_PEDAGIO"), Flag(c, "LTAXI_ACEITA_BANDEIRAI"),
                         Flag(c, "LVIAGENS_IMPEDIR_DESCONTO"), Real(c, "NVALOR_MINIMO_CONCESSAO_DESC"),
                         Flag(c, "LVIAGENS_APENAS_VALOR_FIXO"), Real(c, "NDESCONTO_EXTRA_BII_EMPRESA")});
  }
  core::db::RowSet e = ctx.Conexao().Query("SELECT CHAVE, TDESCRICAO, TSIGLA FROM TESTADOS ORDER BY CHAVE");
  for (e.First(); !e.Eof(); e.Next()) {
    d.estados.push_back(
        {Inteiro(e, "CHAVE"), Normalizar(Texto(e, "TDESCRICAO")), core::UpperAscii(Texto(e, "TSIGLA"))});
  }
  core::db::RowSet x = ctx.Conexao().Query("SELECT TDESCRICAO FROM TEXCECOES_ROTA ORDER BY CHAVE");
  for (x.First(); !x.Eof(); x.Next()) {
    const std::string descricao = Texto(x, "TDESCRICAO");
    // Blank descriptions must stay out: an empty text is found inside every instruction, so one
    // such row would flag each step of each route.
    if (!core::Trim(descricao).empty()) d.excecoes.push_back({descricao, Normalizar(descricao)});
  }
  core::db::RowSet f =
      ctx.Conexao().Query("SELECT NDIAFERIADO, NMESFERIADO, NANOFERIADO, LFIXO FROM TFERIADOS ORDER BY CHAVE");
  for (f.First(); !f.Eof(); f.Next()) {
    d.feriados.push_back(
        {Inteiro(f, "NDIAFERIADO"), Inteiro(f, "NMESFERIADO"), Inteiro(f, "NANOFERIADO"), Flag(f, "LFIXO")});
  }
  transacao.Commit();
  return d;
}

std::shared_ptr<const DadosRotas> Dados(core::RequestContext& ctx) {
  static Cache<int, DadosRotas> cache;
  // The key is fixed at 0 because these rows do not depend on the company. The table list must
  // name every table CarregarDadosRotas reads, or a change to one left out would be seen only when
  // the entry expires.
  return cache.Obter(0, {"TCIDADES", "TESTADOS", "TEXCECOES_ROTA", "TFERIADOS"},
                     [&ctx] { return CarregarDadosRotas(ctx); });
}

// The holidays' own rule (a fixed one every year, another in its year),
// over the cached rows: a fare asks no query when nothing changed.
bool EFeriado(const DadosRotas& d, core::DateTime data) {
  const core::DateParts dia = data.Date();
  return std::any_of(d.feriados.begin(), d.feriados.end(), [&dia](const FeriadoRota& f) {
    return f.dia == dia.day && f.mes == dia.month && (f.fixo || f.ano == dia.year);
  });
}

// ---- the company and its taxi settings, cached ----

struct DadosEmpresa {
  // The company actually found, which is 1 when the requested one has no row.
  int chave = 0;
  std::string enderecoMapa;
  ConfiguracaoTaxi taxi;
  // Empty when the fares are set; otherwise what is missing. A blank
  // setting read as 0 made every hour flag I at R$ 0,00 a km.
  std::string tarifaAusente;
};

// The columns a fare cannot go without: both flags' tariffs and windows.
constexpr const char* kColunasTarifa[] = {
    "NTAXI_BI_VALOR",        "NTAXI_BII_VALOR",       "NTAXI_BI_SEGASEX_DAS",  "NTAXI_BI_SEGASEX_ATE",
    "NTAXI_BI_SABADO_DAS",   "NTAXI_BI_SABADO_ATE",   "NTAXI_BII_SEGASEX_DAS", "NTAXI_BII_SEGASEX_ATE",
    "NTAXI_BII_SABADO_DAS",  "NTAXI_BII_SABADO_ATE"};

// Returns the first problem found, or an empty text when both tariffs are complete. Only null
// counts as missing; a stored 0 passes.
std::string TarifaAusente(const core::db::RowSet& c, int empresa) {
  if (c.Eof()) return core::Format("a empresa %d não tem configuração da frota", empresa);
  for (const char* coluna : kColunasTarifa) {
    if (c.IsNull(c.FieldIndex(coluna))) {
      return core::Format("tarifas de táxi não configuradas na empresa %d (%s vazio)", empresa, coluna);
    }
  }
  return {};
}

DadosEmpresa CarregarEmpresa(core::RequestContext& ctx, int empresa) {
  DadosEmpresa d;
  core::db::TransactionScope transacao(ctx.Conexao(), core::db::TransactionMode::ReadOnly);
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  // At most two rows come back, the requested company first. Asking for 7 gives row 7 if it exists
  // and otherwise row 1; only when neither exists does the load throw.
  core::db::RowSet e = ctx.Conexao().Query(
      "SELECT CHAVE, TENDERECO_GOOGLE_MAPS FROM TEMPRESAS WHERE CHAVE = :EMPRESA OR CHAVE = 1 "
      "ORDER BY CASE WHEN CHAVE = :EMPRESA THEN 0 ELSE 1 END",
      &p);
  e.First();
  if (e.Eof()) throw std::runtime_error(core::Format("empresa %d não cadastrada", empresa));
  d.chave = Inteiro(e, "CHAVE");
  d.enderecoMapa = Texto(e, "TENDERECO_GOOGLE_MAPS");
  // Rebinds the parameter to the company found, so that after falling back to company 1 its fleet
  // settings are read too, not those filed under the requested number.
  p.ParamByName("EMPRESA").SetInteger(d.chave);
  core::db::RowSet c = ctx.Conexao().Query("SELECT * FROM TCONFIGFROTA WHERE NCHEMPRESA = :EMPRESA", &p);
  c.First();
  // A missing tariff is recorded rather than thrown, so the answer is cached like a good one and
  // PesquisarRota can report it as a reason. Saving either table through this server makes the
  // next call load again.
  d.tarifaAusente = TarifaAusente(c, d.chave);
  if (!c.Eof()) {
    ConfiguracaoTaxi& t = d.taxi;
    t.valorBandeirada = Currency(Real(c, "NTAXI_VALOR_BANDEIRADA"));
    t.valorHoraParada = Currency(Real(c, "NTAXI_VALOR_HORAPADA"));
    t.biSegSexDas = Inteiro(c, "NTAXI_BI_SEGASEX_DAS");
    t.biSegSexAte = Inteiro(c, "NTAXI_BI_SEGASEX_ATE");
    t.biSabadoDas = Inteiro(c, "NTAXI_BI_SABADO_DAS");
    t.biSabadoAte = Inteiro(c, "NTAXI_BI_SABADO_ATE");
    t.valorBandeiraI = Currency(Real(c, "NTAXI_BI_VALOR"));
    t.biiSegSexDas = Inteiro(c, "NTAXI_BII_SEGASEX_DAS");
    t.biiSegSexAte = Inteiro(c, "NTAXI_BII_SEGASEX_ATE");
    t.biiSabadoDas = Inteiro(c, "NTAXI_BII_SABADO_DAS");
    t.biiSabadoAte = Inteiro(c, "NTAXI_BII_SABADO_ATE");
    t.valorBandeiraII = Currency(Real(c, "NTAXI_BII_VALOR"));
    t.entidadePrecosTabelado = Texto(c, "TENTIDADE_PRECOS_TABELADO");
    t.percentualDescontoMaximo = Real(c, "NPERC_DESCONTO_MAXIMO");
    t.percentualDescontoMaximoParcelado = Real(c, "NPERC_DESCONTO_MAXIMO_PARC");
    t.percentualDescontoPadrao = Real(c, "NPERC_DESCONTO_PADRAO_VIAGENS");
    t.percentualDescontoExtraEmpresa = Real(c, "NPERC_DESCONTO_EXTRA_EMPRESA");
    t.percentualDescontoExtraMotorista = Real(c, "NPERC_DESCONTO_EXTRA_MOTORISTA");
    t.descontoExtraPorContaMotorista = Flag(c, "LDESC_EXTRA_EXCED_MOTORISTA");
    t.considerarPedagio = Flag(c, "LCONSIDERAR_PEDAGIO_VIAGEM");
    t.informarUFCidadeViagem = Flag(c, "LINFORMAR_UF_CID_VIAGEM");
  }
  transacao.Commit();
  return d;
}

std::shared_ptr<const DadosEmpresa> Empresa(core::RequestContext& ctx, int empresa) {
  static Cache<int, DadosEmpresa> cache;
  // Keyed by the requested number, not the one found: an unknown company gets its own entry
  // holding company 1's data.
  return cache.Obter(empresa, {"TEMPRESAS", "TCONFIGFROTA"}, [&] { return CarregarEmpresa(ctx, empresa); });
}

// ---- city and state lookups ----

const CidadeRota* LocalizarCidade(const DadosRotas& d, std::string_view texto, int estado) {
  const std::string nome = core::Trim(Normalizar(texto));
  const std::string codigo = core::UpperAscii(core::Trim(texto));
  for (const CidadeRota& c : d.cidades) {
    if (estado != 0 && c.estado != estado) continue;
    // The code is compared only when the city has one; otherwise a blank text would match any city
    // without a code.
    if (c.nome == nome || (!c.ibge.empty() && c.ibge == codigo)) return &c;
  }
  return nullptr;
}

// Accepts either the state's full name or its abbreviation.
const EstadoRota* LocalizarUF(const DadosRotas& d, std::string_view texto) {
  const std::string nome = Normalizar(texto);
  for (const EstadoRota& e : d.estados) {
    if (e.nome == nome || e.sigla == nome) return &e;
  }
  return nullptr;
}

bool TemTipo(const ComponenteEndereco& c, std::string_view tipo) {
  return std::find(c.tipos.begin(), c.tipos.end(), tipo) != c.tipos.end();
}

// The state of a geocoded place (the last state component decides).
const EstadoRota* EstadoGeocodificado(const DadosRotas& d, const ResultadoGeocodificacao& r) {
  const EstadoRota* estado = nullptr;
  for (const ComponenteEndereco& c : r.componentes) {
    // Assigned without a null check, so a later state component that matches no row clears the
    // earlier find.
    if (TemTipo(c, "administrative_area_level_1")) estado = LocalizarUF(d, c.nomeCurto);
  }
  return estado;
}

// The typed destination as the lookups read it: "-" and ",," become ",".
std::string TextoDestino(std::string_view texto) {
  std::string t = core::Trim(texto);
  std::replace(t.begin(), t.end(), '-', ',');
  // Repeats until no pair is left, since a replacement can form a new one: "Campinas--SP" becomes
  // "Campinas,,SP" and then "Campinas,SP", while ",,," takes two rounds.
  for (std::size_t p; (p = t.find(",,")) != std::string::npos;) t.replace(p, 2, ",");
  return t;
}

// ---- the search's own state ----

struct EstadoPesquisa {
  // Both references point into cached objects, so the shared pointers held by PesquisarRota must
  // outlive this state. The fields are filled by position there; a new or moved field has to be
  // matched in that initializer.
  const DadosRotas& dados;
  const ConfiguracaoTaxi& taxi;
  DadosDestinoFixo fixo;
  Currency valorPedagio;
  bool aceitaBandeiraI = false;
  bool naoPermitirDescontoCidade = false;
  Currency valorMinimo;
  bool cidadeEncontrada = false;
  bool ufEncontrada = false;
  const CidadeRota* cidadeDestino = nullptr;

  void AplicarCidade(const CidadeRota& c, bool substituir) {
    cidadeEncontrada = true;
    const Currency pedagio(c.pedagio);
    if (substituir) {
      // When neither the company nor the city counts tolls, the earlier amount is left as it was.
      if (taxi.considerarPedagio || c.considerarPedagio) valorPedagio = pedagio;
      aceitaBandeiraI = c.aceitaBandeiraI;
      naoPermitirDescontoCidade = c.impedirDesconto;
      valorMinimo = Currency(c.valorMinimoDesconto);
    } else {
      // A toll already set also opens the comparison. With 5.00 from the origin and 8.00 at the
      // destination the result is 8.00, not 13.00: the higher is charged, not the sum.
      if (taxi.considerarPedagio || valorPedagio > Currency() || c.considerarPedagio) {
        valorPedagio = std::max(valorPedagio, pedagio);
      }
      aceitaBandeiraI = aceitaBandeiraI && c.aceitaBandeiraI;
      naoPermitirDescontoCidade = naoPermitirDescontoCidade || c.impedirDesconto;
      valorMinimo = std::max(valorMinimo, Currency(c.valorMinimoDesconto));
    }
  }

  // The city settings of a geocoded place: the origin's replace, the
  // destination's merge.
  void LocalizarCidadeGeocodificada(const std::optional<ResultadoGeocodificacao>& lugar, bool destino) {
    // Cleared on each call, so after the origin and destination calls the two flags speak of the
    // destination alone. The settings taken from the origin are not cleared.
    cidadeEncontrada = false;
    ufEncontrada = false;
    if (!lugar) return;
    const EstadoRota* estado = EstadoGeocodificado(dados, *lugar);
    ufEncontrada = estado != nullptr;
    if (!estado) return;
    // City names are looked up only within the state found above. The loop does not stop at a hit,
    // so with several matching components the last one becomes cidadeDestino.
    for (const ComponenteEndereco& c : lugar->componentes) {
      if (!TemTipo(c, "administrative_area_level_2")) continue;
      if (const CidadeRota* cidade = LocalizarCidade(dados, c.nomeLongo, estado->chave)) {
        AplicarCidade(*cidade, !destino);
        if (destino) cidadeDestino = cidade;
      }
    }
  }

  // Fallback that reads the city out of plain text when geocoding did not give both city and
  // state. A hit replaces the settings gathered so far, the origin's included, instead of merging
  // with them.
  void LocalizarCidadeDestinoDigitado(const std::string& digitado) {
    const std::string texto = TextoDestino(digitado);
    const auto procurar = [&](std::string_view separador) {
      // The first part that names a city ends the pass. For "Rua A, São Paulo" the first part
      // matches nothing and the second is found by name.
      for (const std::string& parte : core::SepararTexto(texto, separador)) {
        if (const CidadeRota* cidade = LocalizarCidade(dados, parte, 0)) {
          AplicarCidade(*cidade, true);
          cidadeDestino = cidade;
          return;
        }
      }
    };
    procurar(",");
    // Commas go first because they keep names of several words whole; splitting at spaces would
    // turn "São Paulo" into "São" and "Paulo". The second pass depends on the toll still being
    // zero, not on whether a city was found.
    if (valorPedagio == Currency()) procurar(" ");
    if (taxi.informarUFCidadeViagem) {
      const auto nomeiaEstado = [&](std::string_view separador) {
        for (const std::string& parte : core::SepararTexto(texto, separador)) {
          if (LocalizarUF(dados, parte)) return true;
        }
        return false;
      };
      ufEncontrada = nomeiaEstado(",") || nomeiaEstado(" ");
      if (!cidadeEncontrada || !ufEncontrada) aceitaBandeiraI = false;
    }
  }

  // Whether the destination may be routed: a city that takes fixed-value
  // trips only refuses a trip that is not to a fixed destination.
  bool PermitirPesquisaRota(const std::optional<ResultadoGeocodificacao>& lugar, const std::string& digitado) const {
    // The distance, not the key, marks a fixed trip here: a fixed destination stored with distance
    // 0 is treated as an ordinary one.
    const bool comDistanciaFixa = fixo.distancia > 0;
    if (lugar) {
      if (const EstadoRota* estado = EstadoGeocodificado(dados, *lugar)) {
        const CidadeRota* cidade = nullptr;
        for (const ComponenteEndereco& c : lugar->componentes) {
          if (TemTipo(c, "administrative_area_level_2")) cidade = LocalizarCidade(dados, c.nomeLongo, estado->chave);
        }
        // A recognized city settles the answer; the text is consulted only for a place that was
        // not geocoded.
        if (cidade) return !cidade->apenasValorFixo || comDistanciaFixa;
      }
    }
    // A geocoded place without a known city yields an empty text here and is therefore allowed.
    const std::string texto = TextoDestino(lugar ? std::string() : digitado);
    if (texto.empty() || comDistanciaFixa) return true;
    // Both separators are tried in full, and one part naming a fixed-value-only city is enough to
    // refuse.
    for (std::string_view separador : {",", " "}) {
      for (const std::string& parte : core::SepararTexto(texto, separador)) {
        const CidadeRota* cidade = LocalizarCidade(dados, parte, 0);
        if (cidade && cidade->apenasValorFixo) return false;
      }
    }
    return true;
  }
};

std::optional<ResultadoGeocodificacao> Geocodificar(RouteProvider& provedor, const std::string& texto) {
  // Blank text is answered here without a call to the provider, and callers treat it like a place
  // that was not found.
  if (core::Trim(texto).empty()) return std::nullopt;
  std::vector<ResultadoGeocodificacao> r = provedor.Geocodificar(texto, 1);
  if (r.empty()) return std::nullopt;
  return std::move(r.front());
}

// Loads a registered destination and overwrites endereco and xml, the two values the search needs
// beyond the fare data. The address replaces whatever destination the request carried.
DadosDestinoFixo LerDestinoFixo(core::RequestContext& ctx, int chave, std::string& endereco, std::string& xml) {
  core::db::TransactionScope transacao(ctx.Conexao(), core::db::TransactionMode::ReadOnly);
  const auto destino = core::AbrirTabela<TBD_DestinosValorFixo>(ctx, chave);
  // A table object left in insert state means that no row has this key.
  if (destino->Inserindo()) throw std::runtime_error(core::Format("destino fixo Nº%d não localizado", chave));
  DadosDestinoFixo d;
  d.chave = destino->Chave();
  d.distancia = destino->Distancia();
  d.valorBandeiraI = Currency(destino->ValorBandeiraI());
  d.valorBandeiraII = Currency(destino->ValorBandeiraII());
  d.valorFixo = Currency(destino->ValorFixo());
  d.considerarValorTabelado = destino->DestinoComValorTabelado();
  d.tipoValor = destino->TipoValor();
  d.naoPermitirDesconto = destino->NaoPermitirDesconto();
  endereco = destino->EnderecoMapa();
  xml = destino->XMLRotaPersonalizada();
  transacao.Commit();
  return d;
}

// A custom route is kilobytes; anything far larger is refused.
constexpr std::size_t kTamanhoMaximoXmlRota = 4 * 1024 * 1024;

// Checks the node type first, because the text and comments between elements are siblings in the
// same list.
bool NomeE(const xmlNode* no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

const xmlNode* Filho(const xmlNode* no, const char* nome) {
  for (const xmlNode* f = no->children; f; f = f->next) {
    if (NomeE(f, nome)) return f;
  }
  return nullptr;
}

std::optional<double> NumeroComPonto(const xmlNode* no) {
  // libxml2 allocates the content, so it must be released with xmlFree rather than delete.
  std::unique_ptr<xmlChar, decltype(xmlFree)> conteudo(xmlNodeGetContent(no), xmlFree);
  if (!conteudo) return std::nullopt;
  const std::string texto = core::Trim(reinterpret_cast<const char*>(conteudo.get()));
  double v = 0;
  const auto [p, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  // The whole text has to be a number: "-23.5" is accepted, while "-23,5" stops at the comma and
  // yields nothing. from_chars ignores the locale, so the server's settings cannot change this.
  if (texto.empty() || ec != std::errc() || p != texto.data() + texto.size()) return std::nullopt;
  return v;
}

}  // namespace

std::vector<Coordenada> LerPontosRotaPersonalizada(const std::string& xml) {
  std::vector<Coordenada> pontos;
  if (core::Trim(xml).empty()) return pontos;
  // Tested before parsing, which also keeps the size well within the int that xmlReadMemory takes.
  if (xml.size() > kTamanhoMaximoXmlRota) throw std::runtime_error("rota personalizada maior que o limite");
  // NONET forbids fetching over the network; the other two silence libxml2's own messages, since
  // failure is reported by the exception below.
  constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", kOpcoes), &xmlFreeDoc);
  if (!doc) throw std::runtime_error("rota personalizada não é XML");
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (!raiz) return pontos;
  // Filho gives the first match, and the loop then walks the remaining siblings, so the name is
  // checked again on each. The two inner loops work the same way.
  for (const xmlNode* rota = Filho(raiz, "route"); rota; rota = rota->next) {
    if (!NomeE(rota, "route")) continue;
    for (const xmlNode* trecho = Filho(rota, "leg"); trecho; trecho = trecho->next) {
      if (!NomeE(trecho, "leg")) continue;
      for (const xmlNode* via = Filho(trecho, "via_waypoints"); via; via = via->next) {
        if (!NomeE(via, "via_waypoints")) continue;
        const xmlNode* lat = Filho(via, "lat");
        const xmlNode* lng = Filho(via, "lng");
        // An incomplete point is skipped, but one whose number cannot be read throws: dropping it
        // silently would change the route being priced.
        if (!lat || !lng) continue;
        const std::optional<double> vlat = NumeroComPonto(lat);
        const std::optional<double> vlng = NumeroComPonto(lng);
        if (!vlat || !vlng) throw std::runtime_error("coordenada inválida na rota personalizada");
        pontos.push_back({*vlat, *vlng});
      }
    }
  }
  return pontos;
}

std::string TextoDuracao(double segundos) {
  const double horas = segundos / 3600;
  const auto inteiras = static_cast<long long>(std::floor(horas));
  // Both parts round down and leftover seconds are dropped: 5400 s is 1.5 hours, so 1 whole hour
  // and 0.5 * 60 = 30 give "1h30m". Minutes are not padded to two digits.
  const auto minutos = static_cast<long long>(std::floor((horas - static_cast<double>(inteiras)) * 60));
  return std::to_string(inteiras) + "h" + std::to_string(minutos) + "m";
}

ResultadoPesquisaRota PesquisarRota(core::RequestContext& ctx, RouteProvider& provedor,
                                    const ParametrosPesquisaRota& parametros) {
  ResultadoPesquisaRota resultado;
  const std::shared_ptr<const DadosEmpresa> empresa = Empresa(ctx, parametros.empresa);
  // Checked first, so a company without tariffs costs no provider call.
  if (!empresa->tarifaAusente.empty()) {
    resultado.semTarifa = empresa->tarifaAusente;
    return resultado;
  }
  const std::shared_ptr<const DadosRotas> dados = Dados(ctx);
  EstadoPesquisa estado{*dados, empresa->taxi, {}, {}, false, false, {}, false, false, nullptr};
  resultado.valorBandeirada = empresa->taxi.valorBandeirada;

  std::string destino = parametros.destino;
  std::string xmlRota;
  if (parametros.chaveDestinoFixo != 0) {
    estado.fixo = LerDestinoFixo(ctx, parametros.chaveDestinoFixo, destino, xmlRota);
  }
  // If the company's map address is blank as well, geocoding yields nothing and the search ends
  // with the origin not found.
  const std::string origem = core::Trim(parametros.origem).empty() ? empresa->enderecoMapa : parametros.origem;

  const std::optional<ResultadoGeocodificacao> lugarOrigem = Geocodificar(provedor, origem);
  const std::optional<ResultadoGeocodificacao> lugarDestino = Geocodificar(provedor, destino);
  // The provider's formatted address is preferred for the text lookups; the raw text serves only
  // when geocoding found nothing.
  const std::string destinoDigitado = lugarDestino ? lugarDestino->enderecoFormatado : destino;
  if (lugarOrigem) {
    resultado.origemFormatada = lugarOrigem->enderecoFormatado;
    resultado.latOrigem = lugarOrigem->lat;
    resultado.lngOrigem = lugarOrigem->lng;
  }
  if (lugarDestino) {
    resultado.destinoFormatado = lugarDestino->enderecoFormatado;
    resultado.latDestino = lugarDestino->lat;
    resultado.lngDestino = lugarDestino->lng;
  }

  // Comes before the not-found test, so a destination that cannot be geocoded but names a
  // fixed-value-only city is refused for that reason.
  if (!estado.PermitirPesquisaRota(lugarDestino, destinoDigitado)) {
    resultado.semTarifa = "o destino aceita apenas viagens de valor fixo";
    return resultado;
  }
  if (!lugarOrigem || !lugarDestino) {
    resultado.semTarifa = lugarOrigem ? "o destino não foi localizado" : "a origem não foi localizada";
    return resultado;
  }

  // The stops in their order, then the stored route's via points.
  std::vector<Coordenada> paradas;
  // The stops are geocoded one by one, and the first that is not found ends the search before any
  // route is requested.
  for (const std::string& parada : parametros.paradas) {
    const std::optional<ResultadoGeocodificacao> lugar = Geocodificar(provedor, parada);
    if (!lugar) {
      resultado.semTarifa = "uma parada não foi localizada";
      return resultado;
    }
    paradas.push_back({lugar->lat, lugar->lng});
  }
  for (const Coordenada& via : LerPontosRotaPersonalizada(xmlRota)) paradas.push_back(via);

  const std::vector<Rota> rotas =
      provedor.Rotas({lugarOrigem->lat, lugarOrigem->lng}, {lugarDestino->lat, lugarDestino->lng}, paradas,
                     parametros.evitarRodovias, parametros.evitarPedagios);

  const bool comDistanciaFixa = estado.fixo.distancia > 0;
  for (std::size_t i = 0; i < rotas.size(); ++i) {
    const Rota& rota = rotas[i];
    double duracao = 0, metros = 0, cobrados = 0;
    int excecoes = 0;
    bool pedagio = false;
    LinhaRota linha;
    linha.indice = static_cast<int>(i);
    for (std::size_t k = 0; k < rota.trechos.size(); ++k) {
      const TrechoRota& trecho = rota.trechos[k];
      // Fractions are dropped leg by leg: two legs of 90.7 s add up to 180 s, not 181.
      duracao += std::trunc(trecho.segundos);
      metros += trecho.metros;
      // The first leg of a fixed destination is paid by its value.
      if (!(k == 0 && comDistanciaFixa)) cobrados += trecho.metros;
      for (const PassoRota& passo : trecho.passos) {
        const std::string instrucao = Normalizar(passo.instrucao);
        // Each step counts at most once, for the first exception in key order that it mentions. A
        // later step overwrites the warning, and the caption's "*" needs two such steps.
        for (const ExcecaoRota& excecao : dados->excecoes) {
          if (instrucao.find(excecao.normalizada) != std::string::npos) {
            ++excecoes;
            linha.aviso = core::Format("(ATENÇÃO: Evitar %s)", excecao.descricao);
            break;
          }
        }
        // The instruction text is a second source for tolls the provider did not flag; it is
        // already without accents, hence the plain spelling.
        if (passo.pedagio || instrucao.find("PEDAGIO") != std::string::npos) pedagio = true;
      }
    }
    linha.legenda = std::string(excecoes >= 2 ? "*" : "") + rota.resumo + " = " + FormatarDuasCasas(metros / 1000) +
                    " km em " + TextoDuracao(duracao) + (pedagio ? " (tem pedágio)" : "");
    linha.distancia = cobrados / 1000 + (comDistanciaFixa ? estado.fixo.distancia : 0);
    resultado.linhas.push_back(std::move(linha));
  }
  // The sort is stable, so routes of equal distance keep the provider's order, and indice still
  // tells each one's original place. Trips with a fixed distance are left unsorted.
  if (parametros.priorizarMenorDistancia && !comDistanciaFixa) {
    std::stable_sort(resultado.linhas.begin(), resultado.linhas.end(),
                     [](const LinhaRota& a, const LinhaRota& b) { return a.distancia < b.distancia; });
  }
  if (resultado.linhas.empty()) {
    resultado.semTarifa = "nenhuma rota foi encontrada";
    return resultado;
  }

  // The origin must come first: it replaces the settings, and the destination is then merged into
  // them.
  estado.LocalizarCidadeGeocodificada(lugarOrigem, false);
  estado.LocalizarCidadeGeocodificada(lugarDestino, true);
  if (!estado.cidadeEncontrada || !estado.ufEncontrada) estado.LocalizarCidadeDestinoDigitado(destinoDigitado);
  // Taken after sorting, so the warning belongs to the same row that is priced below.
  resultado.informacaoAdicionalRota = resultado.linhas.front().aviso;

  // The planned moment chooses the tariff window; one that has passed, now.
  const core::DateTime agora = ctx.Agora();
  const core::DateTime momento =
      parametros.dataHoraPrevista.Serial() < agora.Serial() ? agora : parametros.dataHoraPrevista;
  EntradaValoresViagem& e = resultado.entrada;
  e.distancia = resultado.linhas.front().distancia;
  e.horasParadas = parametros.horasParadas;
  e.diaSemana = momento.DayOfWeek();
  e.hora = momento.Time().hour;
  e.feriado = estado.aceitaBandeiraI && e.diaSemana != 1 && EFeriado(*dados, momento);
  e.parcelado = parametros.parcelado;
  e.valorPedagio = estado.valorPedagio;
  e.aceitaBandeiraI = estado.aceitaBandeiraI;
  e.naoPermitirDescontoCidade = estado.naoPermitirDescontoCidade;
  e.valorMinimoViagemDescontoCidade = estado.valorMinimo;
  // Stays 0 when no destination city was recognized by either lookup.
  e.descontoExtraBIIEmpresa = estado.cidadeDestino ? estado.cidadeDestino->descontoExtraBII : 0;
  e.destinoFixo = estado.fixo;
  // The inputs are kept in resultado.entrada next to the values, so the caller gets exactly the
  // figures the fare was computed from.
  resultado.valores = CalcularValoresViagem(empresa->taxi, e);
  return resultado;
}

std::chrono::milliseconds ValidadeCacheTarifas() { return std::chrono::milliseconds(validadeCacheMs.load()); }

// Applies to entries already cached, because their age is compared with this limit on each read.
// With 0 no entry is young enough, so every call loads again.
void DefinirValidadeCacheTarifas(std::chrono::milliseconds validade) { validadeCacheMs = validade.count(); }

}  // namespace kvt::fleet
