#include "fleet/queue/fila_planilha.h"

#include <initializer_list>
#include <string>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros_sql.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "fleet/sheets/planilha_viagens.h"

namespace kvt::fleet {
namespace {

using VM = TBD_VeiculosMotoristasPlanilhaViagem;

constexpr const char* kUltimaPosicao = "TBD_VeiculosMotoristasPlanilhaViagem.SQLGetUltimaPosicaoFila";
constexpr const char* kNaPosicao = "TBD_VeiculosMotoristasPlanilhaViagem.SQLGetVeiculoMotoristaPosicaoFila";
constexpr const char* kModificarPosicao = "TBD_VeiculosMotoristasPlanilhaViagem.SQLModificarPosicaoFila";

struct LinhaFila {
  int chave = 0;
  bool emViagem = false;
};

// The queue of one sheet while a call changes it: the sheet's row is
// locked once, and the statements the moves repeat are built once and run
// again with new values.
class FilaTravada {
 public:
  FilaTravada(core::RequestContext& ctx, int planilha)
      : ctx_(ctx),
        planilha_(planilha),
        ultima_(Preparar(kUltimaPosicao, {"PLANILHA"})),
        naPosicao_(Preparar(kNaPosicao, {"PLANILHA", "POSICAO"})),
        deslocar_(Preparar(kModificarPosicao, {"INCREMENTO", "PLANILHA", "VEICULO_MOTORISTA", "POSICAO"})) {
    TravarPlanilha(ctx, planilha);
  }

  int UltimaPosicao() {
    ultima_.parametros.ParamByName("PLANILHA").SetInteger(planilha_);
    core::db::RowSet linha = core::ConsultarSqlPreparado(ctx_, ultima_);
    if (linha.IsEmpty()) return 0;
    linha.First();
    return static_cast<int>(linha.AsInteger(std::size_t{0}));
  }

  // The row holding a position of the queue (key 0 when none does).
  LinhaFila NaPosicao(int posicao) {
    naPosicao_.parametros.ParamByName("PLANILHA").SetInteger(planilha_);
    naPosicao_.parametros.ParamByName("POSICAO").SetInteger(posicao);
    core::db::RowSet linhas = core::ConsultarSqlPreparado(ctx_, naPosicao_);
    if (linhas.IsEmpty()) return {};
    linhas.First();
    return {static_cast<int>(linhas.AsInteger("CHAVE")), linhas.AsInteger("EM_VIAGEM") == 1};
  }

  // Moves the row (open on this sheet) one place up or down and the row
  // that held that place the other way; false when it cannot move.
  bool Mover(VM& linha, bool subir) {
    const int ultima = UltimaPosicao();
    const int posicao = linha.PosicaoFila();
    int nova = 1;
    if (ultima != 0) {
      // A row off the queue has no place to move from: moving it would take
      // a place of the queue from a row that holds it.
      if (posicao <= 0 || !linha.Ativo()) return false;
      if ((subir && posicao == 1) || (!subir && posicao >= ultima)) return false;
      nova = posicao + (subir ? -1 : 1);
    }
    linha.SetPosicaoFila(nova);
    if (!linha.Gravar(true)) return false;
    if (ultima != 0) {
      core::Parametros& p = deslocar_.parametros;
      p.ParamByName("INCREMENTO").SetInteger(posicao - nova);
      p.ParamByName("PLANILHA").SetInteger(planilha_);
      p.ParamByName("VEICULO_MOTORISTA").SetInteger(linha.Chave());
      p.ParamByName("POSICAO").SetInteger(nova);
      core::ExecutarSqlPreparado(ctx_, deslocar_);
    }
    return true;
  }

 private:
  core::SqlPreparado Preparar(const char* classeMetodo, std::initializer_list<const char*> nomes) {
    core::Parametros p;
    for (const char* nome : nomes) p.ParamByName(nome).SetInteger(0);
    return core::PrepararClasseMetodo(ctx_, classeMetodo, &p);
  }

  core::RequestContext& ctx_;
  int planilha_;
  core::SqlPreparado ultima_;
  core::SqlPreparado naPosicao_;
  core::SqlPreparado deslocar_;
};

bool PlanilhaFechada(core::RequestContext& ctx, int planilha) {
  core::Parametros p;
  p.ParamByName("PLANILHA").SetInteger(planilha);
  return core::ObterInteiroClasseMetodo(ctx, "TBD_PlanilhasViagens.SQLCaixaFechado", &p) != 0;
}

// The least fare of a trip that moves its vehicle in the queue, for the
// sheet's company (NULL as 0).
double ValorMinimoViagemFila(core::RequestContext& ctx, int planilha) {
  core::Parametros p;
  p.ParamByName("PLANILHA").SetInteger(planilha);
  return ctx.Conexao().ScalarReal(
      "SELECT COALESCE(MAX(CF.NVALOR_MINIMO_VIAGEM_FILA), 0) FROM TPLANILHAS_VIAGENS P\r\n"
      "  JOIN TCONFIGFROTA CF ON CF.NCHEMPRESA = P.NCHEMPRESA WHERE P.CHAVE = :PLANILHA",
      &p);
}

// The queue row of a trip's driver and vehicle, 0 when there is none.
int LinhaDaViagem(core::RequestContext& ctx, const TBD_ViagensPlanilhaViagem& viagem) {
  core::Parametros p;
  p.ParamByName("PLANILHA").SetInteger(viagem.ChavePlanilha());
  p.ParamByName("MOTORISTA").SetInteger(viagem.Motorista());
  p.ParamByName("VEICULO").SetInteger(viagem.Veiculo());
  return core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_VeiculosMotoristasPlanilhaViagem.SQLGetChaveVeiculoMotorista",
                                                &p);
}

// A trip moves its vehicle in the queue when its fare is 0 or reaches the
// company's minimum.
bool ViagemMoveFila(core::RequestContext& ctx, const TBD_ViagensPlanilhaViagem& viagem) {
  const double valor = viagem.Valor();
  return valor == 0 || valor >= ValorMinimoViagemFila(ctx, viagem.ChavePlanilha());
}

}  // namespace

void TravarPlanilha(core::RequestContext& ctx, int planilha) {
  try {
    if (core::db::TravarLinha(ctx.Conexao(), "TPLANILHAS_VIAGENS", "CHAVE", planilha).IsEmpty()) {
      throw core::TExcecoesWebService("A planilha de viagens Nº %d não foi encontrada.", planilha);
    }
  } catch (const core::TExcecaoConflito&) {
    throw core::TExcecaoConflito(
        "A planilha de viagens Nº %d está sendo alterada por outro usuário. Tente novamente em instantes.", planilha);
  }
}

std::string TextoFila(core::Parametros& parametros) {
  core::RedefinirInteiros(parametros, {"PLANILHA"});
  parametros.ParamByName("AUX_PLANILHA") = parametros.ParamByName("PLANILHA").value;
  const std::string ativa = kCondicaoAtiva;
  // Counted trips: not lost, and either not over or over with a fare that
  // reaches the company's minimum and the minimum of the row's pickup point.
  return "WITH VIAGENS AS (\r\n"
         "  SELECT V.NCHFUNCIONARIO, V.NCHVEICULO, MAX(V.NHORA_INICIAL) NHORA_INICIAL_ULTIMA_VIAGEM,\r\n"
         "         MAX(V.NHORA_FINAL) NHORA_FINAL_ULTIMA_VIAGEM,\r\n"
         "         MAX(CASE WHEN COALESCE(V.LTERMINOU_VIAGEM, 0) = 0 THEN 1 ELSE 0 END) EM_VIAGEM\r\n"
         "    FROM TVIAGENS_PLANILHA_VIAGEM V\r\n"
         "    JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = V.NCHPLANILHA_VIAGEM\r\n"
         "    LEFT JOIN TVEIC_MOT_PLANILHA_VIAGEM VM ON VM.NCHPLANILHA_VIAGEM = V.NCHPLANILHA_VIAGEM\r\n"
         "     AND VM.NCHVEICULO = V.NCHVEICULO AND VM.NCHFUNCIONARIO IS NOT DISTINCT FROM V.NCHFUNCIONARIO\r\n"
         "    LEFT JOIN TPONTOS_CAPTACAO_PASSAGEIROS PCP ON PCP.CHAVE = VM.NPONTO_CAPTACAO_PASSAGEIRO\r\n"
         "   WHERE V.NCHPLANILHA_VIAGEM = :PLANILHA AND COALESCE(P.LCAIXA_FECHADO, 0) = 0\r\n"
         "     AND COALESCE(V.LVIAGEM_PERDIDA, 0) = 0\r\n"
         "     AND (COALESCE(V.LTERMINOU_VIAGEM, 0) = 0\r\n"
         "          OR (COALESCE(V.NVALOR, 0) >= (SELECT COALESCE(MAX(CF.NVALOR_MINIMO_VIAGEM_FILA), 0)\r\n"
         "                                          FROM TCONFIGFROTA CF WHERE CF.NCHEMPRESA = P.NCHEMPRESA)\r\n"
         "              AND COALESCE(V.NVALOR, 0) >= COALESCE(PCP.NVALOR_MINIMO_POSICAO_FILA, 0)))\r\n"
         "   GROUP BY V.NCHFUNCIONARIO, V.NCHVEICULO),\r\n"
         "LINHAS AS (\r\n"
         "  SELECT VM.CHAVE, P.NCHEMPRESA, VM.NCHFUNCIONARIO, VM.TDESCRICAO FUNCIONARIO, VM.NCHVEICULO,\r\n"
         "         F.TDESCRICAO VEICULO, VM.NHORA_ENTRADA_REAL, VM.NHORA_SAIDA_INTERVALO, VM.NHORA_VOLTA_INTERVALO,\r\n"
         "         CASE WHEN COALESCE(VM.LDUCHA, 0) = 1 AND COALESCE(VM.LDUCHA_RETORNO, 0) = 0 THEN 1 ELSE 0 END\r\n"
         "           LDUCHA,\r\n"
         "         VM.NHORA_DUCHA_INICIO, COALESCE(VM.LDUCHA, 0) FEZ_DUCHA,\r\n"
         "         CASE WHEN COALESCE(VM.LSAIU_INTERVALO, 0) = 1 AND COALESCE(VM.LRETORNOU_INTERVALO, 0) = 0\r\n"
         "              THEN 1 ELSE 0 END EM_INTERVALO,\r\n"
         "         VG.NHORA_INICIAL_ULTIMA_VIAGEM, VG.NHORA_FINAL_ULTIMA_VIAGEM, COALESCE(VG.EM_VIAGEM, 0) "
         "EM_VIAGEM,\r\n"
         "         CASE WHEN VG.NCHVEICULO IS NULL THEN 0 ELSE 1 END FEZ_VIAGEM, VM.NPOSICAO_FILA,\r\n"
         "         VM.TOBSERVACAO_FILA OBSERVACAO, PCP.TDESCRICAO PONTO_CAPTACAO,\r\n"
         "         COALESCE(CF.LFILA_PLANILHA_MANUAL, 0) FILA_MANUAL\r\n"
         "    FROM TVEIC_MOT_PLANILHA_VIAGEM VM\r\n"
         "    JOIN TPLANILHAS_VIAGENS P ON P.CHAVE = VM.NCHPLANILHA_VIAGEM\r\n"
         "    LEFT JOIN TFROTA F ON F.CHAVE = VM.NCHVEICULO\r\n"
         "    LEFT JOIN TCONFIGFROTA CF ON CF.NCHEMPRESA = P.NCHEMPRESA\r\n"
         "    LEFT JOIN TPONTOS_CAPTACAO_PASSAGEIROS PCP ON PCP.CHAVE = VM.NPONTO_CAPTACAO_PASSAGEIRO\r\n"
         "    LEFT JOIN VIAGENS VG ON VG.NCHVEICULO = VM.NCHVEICULO\r\n"
         "     AND VG.NCHFUNCIONARIO IS NOT DISTINCT FROM VM.NCHFUNCIONARIO\r\n"
         "   WHERE VM.NCHPLANILHA_VIAGEM = :AUX_PLANILHA AND COALESCE(P.LCAIXA_FECHADO, 0) = 0\r\n"
         "     AND COALESCE(VM.NPOSICAO_FILA, 0) > 0 AND " +
         ativa +
         "),\r\n"
         // Manual queues follow the stored positions; otherwise the moment a
         // vehicle became free: entry, wash start, or its trips (one day
         // added while away, so those stay behind every waiting vehicle).
         "ORDENADA AS (\r\n"
         "  SELECT L.*,\r\n"
         "         CAST(CASE WHEN L.FILA_MANUAL = 1 THEN L.NPOSICAO_FILA\r\n"
         "              WHEN L.FEZ_VIAGEM = 0 THEN L.NHORA_ENTRADA_REAL\r\n"
         "              WHEN L.LDUCHA = 1 THEN L.NHORA_DUCHA_INICIO\r\n"
         "              WHEN L.FEZ_DUCHA = 1 AND L.NHORA_DUCHA_INICIO > L.NHORA_INICIAL_ULTIMA_VIAGEM\r\n"
         "                THEN L.NHORA_DUCHA_INICIO\r\n"
         "              WHEN L.EM_VIAGEM = 1 THEN L.NHORA_INICIAL_ULTIMA_VIAGEM + 1\r\n"
         "              ELSE L.NHORA_FINAL_ULTIMA_VIAGEM END AS DOUBLE PRECISION) PRIORIDADE\r\n"
         "    FROM LINHAS L)\r\n"
         "SELECT ROW_NUMBER() OVER (ORDER BY O.PRIORIDADE, O.NPOSICAO_FILA, O.CHAVE) POSICAO,\r\n"
         "       O.NCHEMPRESA, O.CHAVE, O.NCHFUNCIONARIO, O.FUNCIONARIO, O.NCHVEICULO, O.VEICULO,\r\n"
         "       O.NHORA_ENTRADA_REAL, O.NHORA_SAIDA_INTERVALO, O.NHORA_VOLTA_INTERVALO, O.LDUCHA,\r\n"
         "       O.NHORA_DUCHA_INICIO, O.FEZ_DUCHA, O.EM_INTERVALO, O.NHORA_INICIAL_ULTIMA_VIAGEM,\r\n"
         "       O.NHORA_FINAL_ULTIMA_VIAGEM, O.EM_VIAGEM, O.FEZ_VIAGEM, O.NPOSICAO_FILA, O.OBSERVACAO,\r\n"
         "       O.PONTO_CAPTACAO, O.PRIORIDADE,\r\n"
         "       CAST(CASE WHEN O.EM_VIAGEM = 1 AND O.LDUCHA = 0 THEN 'Em viagem.'\r\n"
         "            WHEN O.EM_INTERVALO = 1 THEN 'Em intervalo desde as ' ||\r\n"
         "              SUBSTRING(CAST(" +
         Hora("O.NHORA_SAIDA_INTERVALO") +
         " AS VARCHAR(13)) FROM 1 FOR 5) || ' hora(s).'\r\n"
         "            WHEN O.LDUCHA = 1 THEN 'Em Ducha.'\r\n"
         "            ELSE 'Aguardando viagem.' END AS VARCHAR(60)) SITUACAO\r\n"
         "  FROM ORDENADA O\r\n"
         " ORDER BY O.PRIORIDADE, O.NPOSICAO_FILA, O.CHAVE";
}

bool AlterarPosicaoFila(core::RequestContext& ctx, int chaveVeiculoMotorista, bool subir) {
  core::db::TransactionScope transacao(ctx.Conexao());
  const auto linha = core::AbrirTabela<VM>(ctx, chaveVeiculoMotorista);
  if (linha->Inserindo()) return false;
  FilaTravada fila(ctx, linha->ChavePlanilha());
  linha->Reabrir();
  if (!fila.Mover(*linha, subir)) return false;
  transacao.Commit();
  return true;
}

namespace {

// Places the row in the queue of the locked sheet (ReposicionarFila).
bool Reposicionar(FilaTravada& fila, VM& linha, int entrada) {
  const int ultima = fila.UltimaPosicao();
  const int posicaoInicial = linha.PosicaoFila();
  bool propriaViagem = false;
  if (entrada == 0) {
    propriaViagem = posicaoInicial > 0 && fila.NaPosicao(posicaoInicial).emViagem;
  } else {
    linha.SetPosicaoFila(ultima + entrada);
    if (!linha.Gravar(true)) return false;
  }
  for (int p = ultima; p > 0; --p) {
    const LinhaFila outra = fila.NaPosicao(p);
    if (outra.chave == 0) break;
    if (outra.emViagem || propriaViagem) {
      if (entrada == 0 && p >= posicaoInicial && !propriaViagem) continue;
      if (!fila.Mover(linha, !propriaViagem)) break;
      continue;
    }
    if (outra.chave == linha.Chave()) continue;
    break;
  }
  return true;
}

}  // namespace

bool ReposicionarFila(core::RequestContext& ctx, int chaveVeiculoMotorista, int entrada) {
  const auto linha = core::AbrirTabela<VM>(ctx, chaveVeiculoMotorista);
  if (linha->Inserindo() || !linha->Ativo()) return true;
  FilaTravada fila(ctx, linha->ChavePlanilha());
  linha->Reabrir();
  return Reposicionar(fila, *linha, entrada);
}

bool VeiculoMotoristaAlterado(core::RequestContext& ctx, int chaveVeiculoMotorista) {
  const auto linha = core::AbrirTabela<VM>(ctx, chaveVeiculoMotorista);
  if (linha->Inserindo()) return true;
  const bool emIntervalo = linha->SaiuIntervalo() && !linha->RetornouIntervalo();
  const int planilha = linha->ChavePlanilha();
  if (!linha->Saida() && !emIntervalo) {
    // Already in the queue shown for an open sheet: nothing moves.
    if (linha->Ativo() && linha->PosicaoFila() > 0 && !PlanilhaFechada(ctx, planilha)) return true;
    return ReposicionarFila(ctx, chaveVeiculoMotorista, 1);
  }
  // Off duty or on a break: the row leaves the queue (its position kept
  // negated) and the rows behind it close the gap.
  if (linha->PosicaoFila() <= 0) return true;
  TravarPlanilha(ctx, planilha);
  linha->Reabrir();
  linha->SetPosicaoFila(-linha->PosicaoFila());
  if (!linha->Gravar(true)) return false;
  core::Parametros p;
  p.ParamByName("PLANILHA").SetInteger(planilha);
  core::ExecutarClasseMetodo(ctx, "TBD_VeiculosMotoristasPlanilhaViagem.SQLAcertarOrdemFila", &p);
  return true;
}

// A vehicle leaving on a trip goes to the end of the queue; only a row in
// the queue moves.
bool ViagemInserida(core::RequestContext& ctx, int chaveViagem) {
  const auto viagem = core::AbrirTabela<TBD_ViagensPlanilhaViagem>(ctx, chaveViagem);
  if (viagem->Inserindo() || viagem->TerminouViagem() || !ViagemMoveFila(ctx, *viagem)) return true;
  const int chaveLinha = LinhaDaViagem(ctx, *viagem);
  if (chaveLinha == 0) return true;
  const auto linha = core::AbrirTabela<VM>(ctx, chaveLinha);
  if (!linha->Ativo() || linha->PosicaoFila() <= 0) return true;
  FilaTravada fila(ctx, linha->ChavePlanilha());
  linha->Reabrir();
  const int ultima = fila.UltimaPosicao();
  for (int i = linha->PosicaoFila(); i < ultima; ++i) {
    if (!fila.Mover(*linha, false)) break;
  }
  return true;
}

bool ViagemAlterada(core::RequestContext& ctx, int chaveViagem) {
  const auto viagem = core::AbrirTabela<TBD_ViagensPlanilhaViagem>(ctx, chaveViagem);
  if (viagem->Inserindo() || !ViagemMoveFila(ctx, *viagem)) return true;
  const int chaveLinha = LinhaDaViagem(ctx, *viagem);
  if (chaveLinha == 0) return true;
  return ReposicionarFila(ctx, chaveLinha, 0);
}

}  // namespace kvt::fleet
