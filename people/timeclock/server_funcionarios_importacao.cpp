// The import of a time clock's AFD or AFDT file, on TdmServerFuncionarios.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/context/request_context.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/delta_json.h"
#include "core/log/server_log.h"
#include "core/tables/escrita_generica.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/listas.h"
#include "core/text/textos.h"
#include "core/types/regional.h"
#include "core/types/tipos.h"
#include "people/timeclock/dia_turno.h"
#include "people/timeclock/import/importacao_portaria1510.h"
#include "people/timeclock/limites_ponto.h"
#include "people/timeclock/registro_ponto.h"
#include "people/timeclock/server_funcionarios.h"

namespace kvt::people {
namespace {

using core::DateTime;
using core::Value;

// One punch of the file, whichever kind the file is.
struct MarcacaoArquivo {
  DateTime momento;
  std::string pis;  // as the clock wrote it
  int funcionario = 0;
  bool desconsiderada = false;
  char origem = 'O';  // NTIPO_REGISTRO: "O" for an AFD, the record's own letter for an AFDT
};

// The file's text travels as the value of the first pair of a JSON object.
std::string TextoDoArquivo(const nlohmann::ordered_json& arquivo) {
  if (!arquivo.is_object() || arquivo.empty() || !arquivo.begin()->is_string() ||
      arquivo.begin()->get_ref<const std::string&>().empty()) {
    throw core::TExcecoesWebService("O arquivo de ponto não foi enviado.");
  }
  return arquivo.begin()->get<std::string>();
}

std::string CNPJEmpresa(core::RequestContext& ctx, int empresa) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  if (!core::db::ExisteDecisivo(ctx.Conexao(), "SELECT COUNT(*) FROM TEMPRESAS WHERE CHAVE = :EMPRESA", &p)) {
    throw core::TExcecoesWebService("Empresa %d não encontrada.", empresa);
  }
  return core::ObterStringClasseMetodo(ctx, "TBD_Empresa.SQLCNPJEmpresa", &p);
}

// The punches from the first day to midnight after the last, both bounds
// included, in file order; an AFD's punches of the day after too, for the
// out-punches that close the last day's nights (those of that day's own
// work are left out once their working day is known).
std::vector<MarcacaoArquivo> MarcacoesDoPeriodo(const TImportacaoPortaria1510& leitor, DateTime inicio, DateTime fim) {
  std::vector<MarcacaoArquivo> marcacoes;
  const auto noPeriodo = [&](DateTime m) { return inicio <= m && m <= fim + 1; };
  for (const TRegistroMarcacaoPontoAFD& r : leitor.AFD().RegistroMarcacaoPonto) {
    const DateTime m = r.DataHoraMarcacaoPonto;
    if (noPeriodo(m) || (fim + 1 < m && m < fim + 2)) marcacoes.push_back({m, r.PIS_Empregado});
  }
  for (const TDetalheAFDT& r : leitor.AFDT().Detalhe) {
    if (!noPeriodo(r.DataHoraMarcacao)) continue;
    marcacoes.push_back({r.DataHoraMarcacao, r.PIS_Empregado, 0, r.TipoMarcacao == 'D', r.TipoRegistroMarcacao});
  }
  return marcacoes;
}

// A PIS that finds nobody is confirmed before it counts as nobody's: the
// read may skip the employee's row while another import of the same
// employees locks it, and the file's punches of that employee would be lost.
int FuncionarioDoPIS(core::RequestContext& ctx, const std::string& digitos) {
  if (digitos.empty()) return 0;
  core::Parametros p;
  p.ParamByName("PIS").SetText(digitos);
  return core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_CadastroEntidade.SQLChaveByPIS", &p);
}

// Each punch's employee, found by the PIS digits (the clock writes the PIS
// with a leading zero the register may leave out); each PIS is looked up
// once. The PIS that match nobody go to the log in one line.
std::set<int> IdentificarFuncionarios(core::RequestContext& ctx, std::vector<MarcacaoArquivo>& marcacoes,
                                      const std::string& nomeArquivo) {
  std::map<std::string, int> porPIS;
  std::set<int> funcionarios;
  std::string semCadastro;
  for (MarcacaoArquivo& m : marcacoes) {
    const std::string digitos = core::DigitosPIS(m.pis);
    auto [achado, novo] = porPIS.try_emplace(digitos, 0);
    if (novo) {
      achado->second = FuncionarioDoPIS(ctx, digitos);
      if (achado->second == 0) semCadastro += (semCadastro.empty() ? "" : ", ") + core::Trim(m.pis);
    }
    m.funcionario = achado->second;
    if (m.funcionario != 0) funcionarios.insert(m.funcionario);
  }
  if (!semCadastro.empty()) {
    core::AddLog("Importação do arquivo de ponto %s: PIS sem funcionário cadastrado, marcações ignoradas: %s",
                 nomeArquivo, semCadastro);
  }
  return funcionarios;
}

// The working day of each AFD punch, by the one rule of the time clock
// (dia_turno.h), each employee's punches taken with those stored around
// them (typed in, of a closed period, of an earlier import's next
// morning), as a punch typed in is.
std::vector<DateTime> DiasEfetivos(core::RequestContext& ctx, const std::vector<MarcacaoArquivo>& marcacoes) {
  std::map<int, std::vector<std::size_t>> porFuncionario;
  for (std::size_t i = 0; i < marcacoes.size(); ++i) {
    if (marcacoes[i].funcionario != 0) porFuncionario[marcacoes[i].funcionario].push_back(i);
  }
  std::vector<DateTime> dias(marcacoes.size());
  for (const auto& [funcionario, indices] : porFuncionario) {
    std::vector<ponto::Ms> momentos;
    for (const std::size_t i : indices) momentos.push_back(ponto::ParaMs(marcacoes[i].momento.Serial()));
    const std::vector<std::int64_t> numeros = ponto::DiasDasMarcacoesNovas(ctx, funcionario, momentos);
    for (std::size_t j = 0; j < indices.size(); ++j) dias[indices[j]] = DateTime(static_cast<double>(numeros[j]));
  }
  return dias;
}

// Writes the punches through the generic insert of TBD_RegistroPonto, with
// its audit, without reading each new row back.
class GravadorMarcacoes {
 public:
  explicit GravadorMarcacoes(core::RequestContext& ctx) : ctx_(ctx) {
    for (const core::DescricaoColuna& c : TBD_RegistroPonto::kColunas) {
      campos_.push_back({std::string(c.nome), c.tipo, c.tamanho});
    }
    valores_.resize(campos_.size());
  }

  void Gravar(const MarcacaoArquivo& m, int empresa, DateTime diaEfetivo) {
    using C = TBD_RegistroPonto::Coluna;
    Definir(C::chave, Value(0));
    Definir(C::chUsuario, ctx_.Usuario().Id == 0 ? Value() : Value(ctx_.Usuario().Id));
    Definir(C::chFuncionario, Value(m.funcionario));
    Definir(C::dataHoraPonto, Value::Timestamp(m.momento));
    Definir(C::chFechamentoPonto, Value());
    Definir(C::Desconsiderado, Value(m.desconsiderada ? 1 : 0));
    Definir(C::TipoRegistro, Value(std::string(1, m.origem)));
    Definir(C::DataEfetiva, Value::Date(diaEfetivo));
    Definir(C::Motivo, Value());
    Definir(C::Empresa, Value(empresa));
    int chave = 0;
    try {
      chave = core::InserirDados(ctx_, nlohmann::ordered_json::parse(core::MontarJSonDelta(
                                           campos_, {}, valores_, TBD_RegistroPonto::kNome, false)));
    } catch (const core::TExcecoesWebService&) {
      throw;
    } catch (const std::exception& erro) {
      core::AddLog("Registro de ponto do PIS %s não gravado: %s", core::Trim(m.pis), erro.what());
    }
    if (chave == 0) {
      throw core::TExcecoesWebService(
          "Ocorreu um erro ao gravar o registro de ponto %s do funcionário com o número "
          "de PIS %s",
          "'" + core::Regional().FormatDateTime(m.momento) + "'", core::Trim(m.pis));
    }
  }

 private:
  void Definir(TBD_RegistroPonto::Coluna coluna, const Value& valor) {
    valores_[static_cast<std::size_t>(coluna)] = valor;
  }

  core::RequestContext& ctx_;
  std::vector<core::db::FieldDef> campos_;
  std::vector<Value> valores_;
};

// The punches already stored for the file's employees over the period, once
// the re-import's removal has run: a punch the file repeats (one of a
// closed period, one typed in at the clock, one listed twice) is not stored
// again. One punch per employee, moment and source, as the database's index
// holds it; an AFDT's punch is skipped when the company holds one of that
// employee and moment from any source.
class MarcacoesGravadas {
 public:
  MarcacoesGravadas(core::RequestContext& ctx, const std::set<int>& funcionarios, int empresa,
                    const core::Parametros& periodo) {
    // Only the file's employees, a few hundred keys per query: the period
    // of a whole company's clock may hold many times as many punches.
    const core::TMatrizInteiro chaves(funcionarios.begin(), funcionarios.end());
    for (std::size_t de = 0; de < chaves.size(); de += kChavesPorConsulta) {
      const std::size_t ate = std::min(chaves.size(), de + kChavesPorConsulta);
      const std::string lista =
          core::JuntarInteiros(core::TMatrizInteiro(chaves.begin() + de, chaves.begin() + ate), ", ", "");
      const std::string sql =
          "SELECT NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO, NCHEMPRESA FROM TPONTOS_FUNCIONARIOS\r\n"
          " WHERE NCHFUNCIONARIO IN (" +
          lista + ") AND DDATAHORAPONTO >= :INICIO AND DDATAHORAPONTO <= :FIM";
      Ler(ctx.Conexao().Query(sql, &periodo), empresa);
    }
  }

  // True when the punch is new, which is then counted as stored.
  bool Nova(const MarcacaoArquivo& m, bool qualquerOrigem) {
    const std::int64_t momento = EmMs(m.momento);
    if (qualquerOrigem && daEmpresa_.contains({m.funcionario, momento})) return false;
    if (!exatas_.insert({m.funcionario, momento, std::string(1, m.origem)}).second) return false;
    daEmpresa_.insert({m.funcionario, momento});
    return true;
  }

 private:
  static constexpr std::size_t kChavesPorConsulta = 500;

  static std::int64_t EmMs(DateTime momento) { return std::llround(momento.Serial() * 86'400'000.0); }

  void Ler(const core::db::RowSet& r, int empresa) {
    for (std::size_t i = 0; i < r.RecordCount(); ++i) {
      const int funcionario = static_cast<int>(r.AsInteger(i, 0));
      const std::int64_t momento = EmMs(r.AsDateTime(i, 1));
      exatas_.insert({funcionario, momento, r.IsNull(i, 2) ? std::string() : r.AsText(i, 2)});
      if (r.AsInteger(i, 3) == empresa) daEmpresa_.insert({funcionario, momento});
    }
  }

  std::set<std::tuple<int, std::int64_t, std::string>> exatas_;
  std::set<std::pair<int, std::int64_t>> daEmpresa_;
};

// The closings that meet the import's period: the file's punches of their
// days are left out, so that a closed period keeps exactly the punches it
// had when it was closed (and the punches' own check, which refuses them,
// never sees them).
class PeriodosFechados {
 public:
  PeriodosFechados(core::RequestContext& ctx, const core::Parametros& periodo) {
    const core::db::RowSet linhas = ctx.Conexao().Query(
        "SELECT NCHFUNCIONARIO, DDATAINICIO, DATEADD(1 DAY TO DDATATERMINO) FROM TFECHAMENTO_PONTO\r\n"
        " WHERE DDATAINICIO < :FIM AND DDATATERMINO >= :INICIO",
        &periodo);
    for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
      if (linhas.IsNull(i, 0) || linhas.IsNull(i, 1) || linhas.IsNull(i, 2)) continue;
      periodos_.insert({static_cast<int>(linhas.AsInteger(i, 0)),
                        {linhas.AsDateTime(i, 1).Serial(), linhas.AsDateTime(i, 2).Serial()}});
    }
  }

  bool Contem(int funcionario, DateTime momento) const {
    const auto [de, ate] = periodos_.equal_range(funcionario);
    for (auto it = de; it != ate; ++it) {
      if (momento.Serial() >= it->second.first && momento.Serial() < it->second.second) return true;
    }
    return false;
  }

 private:
  std::multimap<int, std::pair<double, double>> periodos_;
};

// Of the employees `entre`, those the query lists (their keys in its first
// column): the removals run only for employees they can touch.
std::set<int> Dentre(core::RequestContext& ctx, const std::set<int>& entre, const char* sql,
                     const core::Parametros& p) {
  std::set<int> achados;
  const core::db::RowSet linhas = ctx.Conexao().Query(sql, &p);
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    const int funcionario = static_cast<int>(linhas.AsInteger(i, 0));
    if (entre.contains(funcionario)) achados.insert(funcionario);
  }
  return achados;
}

void RemoverDoFuncionario(core::RequestContext& ctx, const char* classeMetodo, int empresa, int funcionario,
                          DateTime inicio, DateTime fim) {
  core::Parametros p;
  p.ParamByName("EMPRESA").SetInteger(empresa);
  p.ParamByName("DATA_INICIO").SetDateTime(inicio);
  p.ParamByName("DATA_FIM").SetDateTime(fim);
  p.ParamByName("FUNCIONARIO").SetInteger(funcionario);
  core::ExecutarClasseMetodo(ctx, classeMetodo, &p);
}

// The days of closed periods whose punches an import left out, by
// employee, said in one sentence: "Ana (05/01/2026 a 07/01/2026), João
// (06/01/2026)".
class DiasDeixados {
 public:
  void Deixar(int funcionario, DateTime momento) {
    dias_[funcionario].insert(static_cast<int>(momento.DatePart().Serial()));
  }
  bool Vazio() const { return dias_.empty(); }

  std::string Texto(core::RequestContext& ctx) const {
    std::string texto;
    for (const auto& [funcionario, dias] : dias_) {
      if (!texto.empty()) texto += ", ";
      texto += NomeFuncionario(ctx, funcionario) + " (" + Faixas(dias) + ")";
    }
    return texto;
  }

 private:
  static std::string NomeFuncionario(core::RequestContext& ctx, int funcionario) {
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(funcionario);
    const std::string nome =
        core::Trim(ctx.Conexao().ScalarText("SELECT TDESCRICAO FROM TENTIDADES WHERE CHAVE = :CHAVE", &p));
    return nome.empty() ? "funcionário " + std::to_string(funcionario) : nome;
  }

  // Consecutive days as one stretch.
  static std::string Faixas(const std::set<int>& dias) {
    const auto dia = [](int d) { return core::Regional().FormatDate(DateTime(static_cast<double>(d))); };
    std::string texto;
    for (auto it = dias.begin(); it != dias.end();) {
      const int primeiro = *it;
      int ultimo = primeiro;
      while (++it != dias.end() && *it == ultimo + 1) ultimo = *it;
      if (!texto.empty()) texto += ", ";
      texto += primeiro == ultimo ? dia(primeiro) : dia(primeiro) + " a " + dia(ultimo);
    }
    return texto;
  }

  std::map<int, std::set<int>> dias_;
};

}  // namespace

rest::ResultadoRest TdmServerFuncionarios::UpdateImportarArquivoPortaria1510(int empresa, core::DateTime dataInicial,
                                                                             core::DateTime dataFinal,
                                                                             const std::string& nomeArquivo,
                                                                             const nlohmann::ordered_json& arquivo) {
  core::RequestContext& ctx = Contexto();
  std::string texto = TextoDoArquivo(arquivo);
  const DateTime inicio = dataInicial.DatePart(), fim = dataFinal.DatePart();
  if (fim < inicio) {
    throw core::TExcecoesWebService("O último dia do período de importação não pode ser anterior ao primeiro.");
  }
  ExigirPeriodoPonto(inicio, fim);
  TImportacaoPortaria1510 leitor(std::move(texto), nomeArquivo);
  if (!leitor.ValidarArquivo(CNPJEmpresa(ctx, empresa))) return rest::ResultadoRest::Booleano(false);

  std::vector<MarcacaoArquivo> marcacoes = MarcacoesDoPeriodo(leitor, inicio, fim);
  const auto noPeriodo = [&](const MarcacaoArquivo& m) { return m.momento <= fim + 1; };
  if (std::none_of(marcacoes.begin(), marcacoes.end(), noPeriodo)) {
    throw core::TExcecoesWebService("O arquivo não tem marcações de ponto no período informado.");
  }
  const std::set<int> funcionarios = IdentificarFuncionarios(ctx, marcacoes, nomeArquivo);
  if (funcionarios.empty()) {
    throw core::TExcecoesWebService("Nenhum PIS do arquivo corresponde a um funcionário cadastrado.");
  }

  core::db::TransactionScope transacao(ctx.Conexao());
  // Two imports of the same employees take turns: the second replaces what
  // the first stored instead of storing it again.
  for (const int funcionario : funcionarios) core::db::TravarLinha(ctx.Conexao(), "TENTIDADES", "CHAVE", funcionario);
  core::Parametros periodo;
  periodo.ParamByName("INICIO").SetDateTime(inicio);
  periodo.ParamByName("FIM").SetDateTime(fim + 1);
  core::Parametros daEmpresa = periodo;
  daEmpresa.ParamByName("EMPRESA").SetInteger(empresa);
  // A re-import of the period replaces what an earlier import of these
  // employees left, closed punches and those typed in aside.
  std::set<int> comMarcacoesNoPeriodo;
  for (const MarcacaoArquivo& m : marcacoes) {
    if (m.funcionario != 0 && noPeriodo(m)) comMarcacoesNoPeriodo.insert(m.funcionario);
  }
  const std::set<int> comImportadas =
      Dentre(ctx, comMarcacoesNoPeriodo,
             "SELECT DISTINCT NCHFUNCIONARIO FROM TPONTOS_FUNCIONARIOS\r\n"
             " WHERE NCHEMPRESA = :EMPRESA AND NCHFECHAMENTO_PONTO IS NULL AND COALESCE(NTIPO_REGISTRO, 'I') <> 'I'\r\n"
             "   AND DDATAHORAPONTO >= :INICIO AND DDATAHORAPONTO <= :FIM",
             daEmpresa);
  for (const int funcionario : comImportadas) {
    RemoverDoFuncionario(ctx, "TBD_RegistroPonto.SQLRemoverMarcacoesPeriodo", empresa, funcionario, inicio, fim + 1);
  }
  GravadorMarcacoes gravador(ctx);
  // The next morning's punches an earlier import stored are known too.
  core::Parametros comManhaSeguinte = periodo;
  comManhaSeguinte.ParamByName("FIM").SetDateTime(fim + 2);
  MarcacoesGravadas gravadas(ctx, funcionarios, empresa, comManhaSeguinte);
  const bool afdt = !leitor.AFDT().Detalhe.empty();
  const std::vector<DateTime> dias = afdt ? std::vector<DateTime>() : DiasEfetivos(ctx, marcacoes);
  const PeriodosFechados fechados(ctx, periodo);
  DiasDeixados deixados;
  bool algumaAberta = false;
  for (std::size_t i = 0; i < marcacoes.size(); ++i) {
    const MarcacaoArquivo& m = marcacoes[i];
    if (m.funcionario == 0) continue;
    // Of the day after the period, only what closes one of its nights.
    if (m.momento > fim + 1 && (afdt || dias[i] > fim || fechados.Contem(m.funcionario, dias[i]))) continue;
    if (fechados.Contem(m.funcionario, m.momento)) {
      deixados.Deixar(m.funcionario, m.momento);
      continue;
    }
    algumaAberta = true;
    if (afdt) {
      // The AFDT's punches are treated already: each counts for its own day.
      if (gravadas.Nova(m, true)) gravador.Gravar(m, empresa, m.momento.DatePart());
    } else if (gravadas.Nova(m, false)) {
      gravador.Gravar(m, empresa, dias[i]);
    }
  }
  if (deixados.Vazio()) {
    transacao.Commit();
    return rest::ResultadoRest::Booleano(true);
  }
  // A closed period keeps the punches it was closed with: the file's punches
  // of its days are left out, and the answer says which.
  if (!algumaAberta) {
    throw core::TExcecoesWebService(
        "Nenhuma marcação do arquivo foi importada: os dias do período estão em ponto fechado: %s.",
        deixados.Texto(ctx));
  }
  std::string aviso =
      "Marcações importadas, exceto as dos dias de ponto fechado, que ficaram como estavam: " + deixados.Texto(ctx) +
      ".";
  transacao.Commit();
  return rest::ResultadoRest::Texto(aviso);
}

}  // namespace kvt::people
