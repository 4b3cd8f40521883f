// Posting the trips of a sheet into the fleet and into finance, odometers
// and tolls, and the bookings: cloned over a range of days, cancelled, their
// posting undone.

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "core/db/database_error.h"
#include "core/db/transaction_scope.h"
#include "core/db/trava_linha.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/json/leitura_json.h"
#include "core/log/server_log.h"
#include "core/money/validacao_valores.h"
#include "core/system_tables/configuracoes_frota.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/listas.h"
#include "core/text/textos.h"
#include "finance/posting/server_financeiro.h"
#include "fleet/bookings/agendamento_passageiro.h"
#include "fleet/server/server_frota.h"
#include "fleet/sheets/planilha_viagens.h"
#include "fleet/sheets/viagens_lancadas.h"
#include "fleet/vehicles/frota.h"

namespace kvt::fleet {

namespace {

// Turns verified trips into fleet postings and receivables, and manages the bookings that can be
// posted the same way. A posting and its receivable are tied by kOrigemUtilizacaoFrota plus the
// posting's key, and undoing a booking's posting uses that same pair to reverse finance. Methods
// that touch several tables open a transaction and hold the contested row before reading it, so a
// waiting caller sees the other's result. Scopes nest: the batch wraps the single posting, which
// in turn wraps the odometer update. Bookings move between status 0 (open), 1 (posted) and 2
// (cancelled).
constexpr int kOrigemUtilizacaoFrota = 3;
// The origin of the trip itself, used to find its payment condition; the receivable goes under
// origin 3 with the posting's key instead.
constexpr int kOrigemViagemPlanilha = 16;
// Posting and reversal must pass the same value, or the reversal would look for another kind of
// account.
constexpr int kContaReceber = 1;
// The longest range one clone call covers (a year of bookings).
constexpr int kDiasMaximosClonagem = 366;

// Vehicle states of another owner: their trips earn the company nothing.
bool VeiculoTerceiro(int situacao) { return situacao == 4 || situacao == 5; }

// Reads a column by name, which lets the clone loop copy columns without knowing their types. The
// cast is there to reach the dataset of a const table; only a read follows.
core::Value Campo(const core::TInteracaoTabela& tabela, std::string_view nome) {
  core::TKVTClientDataSet& cds = const_cast<core::TInteracaoTabela&>(tabela).CDS();
  return cds.FieldValue(cds.FieldIndex(nome));
}

void DefinirCampo(core::TInteracaoTabela& tabela, std::string_view nome, const core::Value& valor) {
  core::TKVTClientDataSet& cds = tabela.CDS();
  cds.SetFieldValue(cds.FieldIndex(nome), valor);
}

// The statement must take :CHAVE, and its first column is the answer. No row and a null both give
// an empty text, and the emptiness test comes first so that no column is asked of a missing row.
std::string TextoSql(core::RequestContext& ctx, const char* sql, int chave) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  const core::db::RowSet linha = ctx.Conexao().Query(sql, &p);
  return linha.IsEmpty() || linha.IsNull(0) ? std::string() : linha.AsText(0);
}

// Never gives back a missing booking: a key of zero or less, or one without a row, throws.
std::unique_ptr<TBD_AgendamentoPassagerio> AgendamentoExistente(core::RequestContext& ctx, int chave) {
  auto agendamento = core::AbrirTabela<TBD_AgendamentoPassagerio>(ctx, chave);
  if (chave <= 0 || agendamento->Inserindo()) {
    throw core::TExcecoesWebService("O agendamento Nº %d não foi encontrado.", chave);
  }
  return agendamento;
}

// A clone the engine refuses is a clone that was not saved: the day's
// message, not the engine's text, reaches the client (the log keeps it).
bool GravarClone(TBD_AgendamentoPassagerio& clone) {
  // Only database errors become false; other exceptions go on to the caller.
  try {
    return clone.Gravar();
  } catch (const core::db::DatabaseError& e) {
    core::AddLog("Clone de agendamento recusado pelo banco de dados: %s", e.what());
    return false;
  }
}

// Day 5 of month 3 comes out as 05/03 followed by the four-digit year.
std::string DiaMesAno(core::DateTime d) {
  const core::DateParts p = d.Date();
  return core::Format("%02d/%02d/%04d", p.day, p.month, p.year);
}

// A lower reading never lowers the odometer. The vehicle's row is held and
// its reading read under that hold, so that two readings sent at once end
// at the higher one whichever commits first. False for a vehicle that is
// not there: a checked trip without one is refused, not an error.
bool ElevarKMVeiculo(core::RequestContext& ctx, int chaveVeiculo, int km) {
  // Answered before a transaction is opened.
  if (chaveVeiculo <= 0) return false;
  core::db::TransactionScope transacao(ctx.Conexao());
  // A vehicle without a reading counts as 0, so its first positive reading is stored.
  const core::db::RowSet lido =
      core::db::TravarLinha(ctx.Conexao(), TBD_Frota::kTabela, "COALESCE(NKM, 0)", chaveVeiculo);
  if (lido.IsEmpty()) return false;
  bool ok = true;
  // With 50,000 on the odometer, a reading of 49,800 or 50,000 writes nothing and still answers
  // true; 50,200 is saved.
  if (lido.AsInteger(0, 0) < km) {
    // Opened after the row is held, so the record being saved is not older than the reading just
    // compared.
    const auto veiculo = core::AbrirTabela<TBD_Frota>(ctx, chaveVeiculo);
    veiculo->SetKM(km);
    ok = veiculo->Gravar();
  }
  transacao.Finish(ok);
  return ok;
}

}  // namespace

// Copies the trip into a new fleet posting, creates the receivable unless the vehicle is a third
// party's, raises the odometer and marks the trip verified last. All of it stands or falls
// together: a false result has been rolled back, and an exception leaves before the commit.
bool TdmServerFrota::ConferirLancarViagemPlanilha(int AChaveViagemPlanilha) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // The trip's row is held first: a second dispatcher verifying the same
  // trip waits here and then reads it verified.
  if (AChaveViagemPlanilha <= 0 ||
      core::db::TravarLinha(ctx.Conexao(), "TVIAGENS_PLANILHA_VIAGEM", "LCONFERIDA", AChaveViagemPlanilha).IsEmpty()) {
    throw core::TExcecoesWebService("Viagem Nº %d não encontrada.", AChaveViagemPlanilha);
  }
  // Read after the hold, so the verified flag tested next is current; reading it earlier could let
  // the same trip be posted twice.
  const auto viagem = core::AbrirTabela<TBD_ViagensPlanilhaViagem>(ctx, AChaveViagemPlanilha);
  if (viagem->Conferida()) throw core::TExcecoesWebService("A viagem Nº %d já foi conferida.", AChaveViagemPlanilha);
  // Equal readings pass, as a trip of zero kilometres.
  if (viagem->KMFinal() < viagem->KMInicial()) {
    throw core::TExcecoesWebService("O KM inicial não pode ser maior que o KM final (Viagem Nº %d).",
                                    AChaveViagemPlanilha);
  }
  const auto planilha = core::AbrirTabela<TBD_PlanilhasViagens>(ctx, viagem->ChavePlanilha());
  const auto veiculo = core::AbrirTabela<TBD_Frota>(ctx, viagem->Veiculo());
  const auto configuracao = core::AbrirTabela<core::TBD_ConfiguracoesFrota>(ctx, planilha->Empresa());
  // Decides both whether finance is called and how the posting is flagged.
  const bool terceiro = VeiculoTerceiro(Campo(*veiculo, "NSITUACAO_VEICULO").AsInteger());

  // The trip carries only times of day; its day is the sheet's.
  const core::DateTime dia = planilha->Data().DatePart();
  // Times are fractions of a day, so adding 1.0 moves to the next one. A trip from 22:00 (0.9167)
  // to 02:00 (0.0833) ends at day + 1.0833, while equal times end on the same day.
  const double horaInicial = viagem->HoraInicial();
  const double horaFinal = viagem->HoraFinal();
  const core::DateTime inicio = dia + horaInicial;
  // A trip that ends at a time of day before its start ends the next day.
  const core::DateTime fim = dia + horaFinal + (horaFinal < horaInicial ? 1.0 : 0.0);

  const auto lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, 0);
  lancamento->SetFuncionario(viagem->Motorista());
  // The name is copied into the posting as text, and is empty when the driver has no row.
  lancamento->SetNomeFuncionario(
      TextoSql(ctx, "SELECT TDESCRICAO FROM TENTIDADES WHERE CHAVE = :CHAVE", viagem->Motorista()));
  lancamento->SetVeiculo(viagem->Veiculo());
  // The reason for use comes from the vehicle's default, not from the trip.
  lancamento->SetMotivo(veiculo->MotivoUtilizacaoPadrao());
  lancamento->SetTipoLancamento(1);
  lancamento->SetDataHoraLancamento(ctx.Agora());
  lancamento->SetDataInicial(inicio);
  lancamento->SetDataFinal(fim);
  lancamento->SetValor(viagem->Valor());
  lancamento->SetKMinicial(viagem->KMInicial());
  lancamento->SetKMfinal(viagem->KMFinal());
  lancamento->SetObservacoes(viagem->Observacoes());
  lancamento->SetPossuiComprovante(viagem->PossuiComprovante());
  lancamento->SetDestino(viagem->Destino());
  lancamento->SetFuncionarioCaptador(viagem->FuncionarioCaptacao());
  lancamento->SetValorPedagio(viagem->ValorPedagio());
  lancamento->SetEstadoDestino(viagem->EstadoDestino());
  lancamento->SetCidadeDestino(viagem->CidadeDestino());
  lancamento->SetTipoApuracaoViagem(viagem->TipoApuracaoViagem());
  DefinirCampo(*lancamento, "NCHPARCEIRO_INDICACAO", Campo(*viagem, "NCHPARCEIRO_INDICACAO"));
  lancamento->SetPercentualDesconto(Campo(*viagem, "NPERCENTUAL_DESCONTO").AsReal());
  // A trip with no capturing employee counts as captured externally.
  lancamento->SetCaptacaoExterna(viagem->FuncionarioCaptacao() == 0);
  lancamento->SetChaveCliente(0);
  lancamento->SetDescricaoCliente("");
  lancamento->SetOrigem(
      TextoSql(ctx, "SELECT TENDERECO_GOOGLE_MAPS FROM TEMPRESAS WHERE CHAVE = :CHAVE", planilha->Empresa()));
  // Set before finance has run; if finance then refuses, the rollback removes the posting together
  // with this flag. Undoing a booking's posting reads the flag to know whether finance must be
  // reversed.
  lancamento->SetLancadoFinanceiro(!terceiro);
  DefinirCampo(*lancamento, "LVIAGEM_TERCEIRO", core::Value(terceiro ? 1 : 0));
  if (!core::GravarComEstado(ctx, *lancamento)) {
    transacao.Rollback();
    return false;
  }
  // The key is read after the save, and from here on it identifies the posting in the trip link,
  // in finance and on the trip.
  const int chaveLancamento = lancamento->Chave();
  RegistrarViagemLancada(ctx, AChaveViagemPlanilha, chaveLancamento);

  if (!terceiro) {
    core::Parametros p;
    p.ParamByName("TIPODOC").SetInteger(kOrigemViagemPlanilha);
    p.ParamByName("DOCUMENTO").SetInteger(AChaveViagemPlanilha);
    // Looked up by the trip's own origin and key, since the payment condition was attached to the
    // trip and not to the new posting.
    const int condicao = core::ObterInteiroClasseMetodoDecisivo(
        ctx, "TBD_VinculoDocumentosCondicaoPagamentoDoc.SQLCondicaoPagamentoDocumento", &p);
    // The company's configuration decides whether the receivable is in the driver's name;
    // otherwise 0 is passed as the entity.
    const int entidade = configuracao->LancarFinanceiroParaMotorista() ? viagem->Motorista() : 0;
    finance::TdmServerFinanceiro financeiro(ctx);
    if (!financeiro.LancarDocumentoFinanceiroEX2(planilha->Empresa(), condicao, kContaReceber, kOrigemUtilizacaoFrota,
                                                 chaveLancamento, entidade, veiculo->GrupoContaPadraoReceitas(), 0,
                                                 inicio, true)) {
      transacao.Rollback();
      return false;
    }
  }

  // A final reading below the odometer does not fail the trip, but a vehicle that is not there
  // does, and everything above is undone.
  bool ok = ElevarKMVeiculo(ctx, viagem->Veiculo(), viagem->KMFinal());
  if (ok) {
    // Marked only once the rest has succeeded, because a verified trip is refused by later calls.
    viagem->SetConferida(true);
    viagem->SetChaveLancamentoFrota(chaveLancamento);
    ok = core::GravarComEstado(ctx, *viagem);
  }
  transacao.Finish(ok);
  return ok;
}

// All or nothing: the outer transaction covers the list, so one trip that fails also undoes the
// trips posted before it.
bool TdmServerFrota::UpdateConferirLancarViagensPlanilhaLote(const nlohmann::json& AListaChaveViagemPlanilha) {
  const std::vector<int> chaves = core::ChavesDoCorpo(AListaChaveViagemPlanilha, "A lista de viagens da planilha");
  core::db::TransactionScope transacao(Contexto().Conexao());
  for (const int chave : chaves) {
    if (!ConferirLancarViagemPlanilha(chave)) {
      transacao.Rollback();
      return false;
    }
  }
  transacao.Commit();
  return true;
}

// Here a missing vehicle is an error with its own message, checked before the odometer helper
// would quietly answer false. A lower reading answers true without a change.
bool TdmServerFrota::AtualizarKMVeiculo(int aChaveVeiculo, int aKMVeiculo) {
  core::ExigirRegistro(Contexto(), TBD_Frota::kTabela, aChaveVeiculo, "Veículo %d não encontrado.");
  return ElevarKMVeiculo(Contexto(), aChaveVeiculo, aKMVeiculo);
}

// Fills in the toll of postings that have none, from the city recognised in the destination text.
// Each posting is saved on its own, and one without a recognised city is left as it is.
void TdmServerFrota::AjustarPedagiosViagens(core::DateTime ADataInicial, core::DateTime ADataFinal) {
  core::RequestContext& ctx = Contexto();
  struct Cidade {
    std::string nome;
    std::string nomeAscii;
    std::string codigoIbge;
    double pedagio = 0;
  };
  std::vector<Cidade> cidades;
  core::TKVTClientDataSet lidas = core::ConsultarClasseMetodo(ctx, "TBD_Cidades.SQLCadastro", nullptr);
  for (lidas.First(); !lidas.Eof(); lidas.Next()) {
    const std::string nome = lidas.GetStr("TDESCRICAO");
    // The comparison forms are prepared once per city, not again for each posting.
    cidades.push_back({nome, core::UpperAscii(core::ConverterParaASCII(nome)),
                       core::UpperAscii(lidas.GetStr("TCODIGOIBGE")), lidas.GetExt("NVALOR_PEDAGIO")});
  }
  // A piece matches by plain upper-case name, by exact name or by IBGE code, and the first city in
  // the list wins. The pointer returned points into the city list, which must not change while it
  // is in use.
  const auto encontrar = [&cidades](const std::string& trecho) -> const Cidade* {
    const std::string trechoAscii = core::UpperAscii(core::ConverterParaASCII(trecho));
    const std::string trechoMaiusculo = core::UpperAscii(trecho);
    for (const Cidade& c : cidades) {
      if (c.nomeAscii == trechoAscii || c.nome == trecho || c.codigoIbge == trechoMaiusculo) return &c;
    }
    return nullptr;
  };

  core::Parametros p;
  p.ParamByName("DT_INI").SetDate(ADataInicial.DatePart());
  p.ParamByName("DT_FIM").SetDate(ADataFinal.DatePart());
  // Null and zero tolls both count as missing, so tolls already filled in are not overwritten. The
  // limit of one day past the end keeps postings that finish late on the last day, such as at
  // 23:30.
  core::db::RowSet lancamentos = ctx.Conexao().Query(
      "SELECT L.CHAVE, L.TDESTINO FROM TLANCAMENTO_FROTA L\r\n"
      " WHERE L.DDATA_INICIAL >= :DT_INI AND L.DDATA_FINAL < :DT_FIM + 1 AND COALESCE(L.NVALOR_PEDAGIO, 0) = 0",
      &p);
  for (lancamentos.First(); !lancamentos.Eof(); lancamentos.Next()) {
    const int chave = static_cast<int>(lancamentos.AsInteger("CHAVE"));
    const std::string destino = lancamentos.AsText("TDESTINO");
    // The city is usually the part after a comma; a destination without
    // one is tried word by word.
    for (const char* separador : {",", " "}) {
      const Cidade* cidade = nullptr;
      // For "Hotel Central,Campinas" the first piece finds nothing and the second gives the city.
      // Splitting by spaces can only find names of a single word, or codes.
      for (const std::string& trecho : core::SepararTexto(destino, separador)) {
        cidade = encontrar(trecho);
        if (cidade) break;
      }
      // Nothing found with commas, so the next separator is tried.
      if (!cidade) continue;
      const auto lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, chave);
      lancamento->SetValorPedagio(cidade->pedagio);
      // Once a toll is saved, the second separator must not be tried, or it could replace the city
      // found by the first.
      if (lancamento->Gravar()) break;
    }
  }
}

// Creates one open copy of the booking for each chosen weekday in the range, both ends included,
// and returns how many. A day that cannot be saved throws, which abandons the copies made before
// it.
int TdmServerFrota::ClonarAgendamento(int AChaveAgendamento, core::DateTime ADataInicial, core::DateTime ADataFinal,
                                      bool ADomingo, bool ASegunda, bool ATerca, bool AQuarta, bool AQuinta,
                                      bool ASexta, bool ASabado, bool AExcetoFeriados) {
  using A = TBD_AgendamentoPassagerio;
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  try {
    // Index 1 = Sunday ... 7 = Saturday, as DayOfWeek answers.
    const std::array<bool, 8> dias = {false, ADomingo, ASegunda, ATerca, AQuarta, AQuinta, ASexta, ASabado};
    const auto origem = AgendamentoExistente(ctx, AChaveAgendamento);
    // Who the booking was quoted to and how it was posted stay with the
    // original.
    constexpr std::array kNaoCopiadas = {A::Coluna::Chave,
                                         A::Coluna::Status,
                                         A::Coluna::ChaveLancamento,
                                         A::Coluna::MotivoCancelamento,
                                         A::Coluna::DataHora,
                                         A::Coluna::AgendamentoOrigem,
                                         A::Coluna::EmailOrcamentoEnviado,
                                         A::Coluna::CorpoEmailOrcamento,
                                         A::Coluna::DataEnvioOrcamentoEmail,
                                         A::Coluna::UsuarioEnvioEmailOrcamento};
    // The range is of days: a final day given with a time before the start's
    // still counts.
    const core::DateTime inicio = ADataInicial.DatePart();
    const core::DateTime fim = ADataFinal.DatePart();
    // An inverted range skips this check and the loop below, and so returns 0 instead of an error.
    if (fim >= inicio) core::ExigirPeriodo(inicio, fim, kDiasMaximosClonagem, "O período da clonagem");
    int criados = 0;
    for (core::DateTime d = inicio; d <= fim; d = d + 1.0) {
      // Asked again on each day, since a range may run for hundreds of them.
      ctx.ExigirServidorAtivo();
      // Slot 0 is a filler so that the weekday indexes directly: a Monday gives 2, which is
      // ASegunda.
      if (!dias[static_cast<std::size_t>(d.DayOfWeek())]) continue;
      if (AExcetoFeriados) {
        core::Parametros p;
        p.ParamByName("DATA").SetDate(d.DatePart());
        // Any answer other than 0 marks a holiday. The query runs only for weekdays that were
        // chosen.
        if (core::ObterInteiroClasseMetodo(ctx, "TBD_Feriados.SQLDataEFeriado", &p) != 0) continue;
      }
      const auto novo = core::AbrirTabela<A>(ctx, 0);
      // Walks the table's own column list, so a column added later is cloned unless it is listed
      // in kNaoCopiadas.
      for (const core::DescricaoColuna& coluna : A::kColunas) {
        bool copiar = true;
        // Compares the column's position with the enum's number, so the enum must follow the order
        // of the column list.
        for (const A::Coluna c : kNaoCopiadas) copiar = copiar && coluna.posicao != static_cast<std::size_t>(c);
        if (copiar) DefinirCampo(*novo, coluna.nome, Campo(*origem, coluna.nome));
      }
      novo->SetStatus(0);
      novo->SetChaveLancamento(0);
      novo->SetMotivoCancelamento("");
      // The new day with the original's time: a booking at 14:30 is cloned at 14:30 on each day.
      novo->SetDataHora(d.DatePart() + origem->DataHora().TimePart().Serial());
      // Points at the booking given in the call, even when that one is itself a clone.
      novo->SetAgendamentoOrigem(AChaveAgendamento);
      if (!GravarClone(*novo)) {
        throw core::TExcecoesWebService("Ocorreu um erro ao clonar o agendamento para o dia %s.", DiaMesAno(d));
      }
      ++criados;
    }
    // With no copy made there is nothing to commit.
    transacao.Finish(criados > 0);
    return criados;
  } catch (const core::TExcecoesWebService&) {
    // Caught ahead of the general case so that the message reaches the client as it was thrown.
    throw;
  } catch (const core::db::DatabaseError&) {
    throw;  // mapped to a clear message by the dispatcher; the log keeps the engine's
  } catch (const std::exception& e) {
    // The text goes in as an argument, so a percent sign inside it is not read as a format.
    throw core::TExcecoesWebService("%s", core::MensagemDaExcecao(e));
  }
}

bool TdmServerFrota::CancelarAgendamentoViagem(int AChaveAgendamento, const std::string& AMotivoCancelamento) {
  const auto agendamento = AgendamentoExistente(Contexto(), AChaveAgendamento);
  // Cancelling a posted booking would leave its posting and receivable
  // behind with nothing pointing at them.
  if (agendamento->Status() == 1) {
    throw core::TExcecoesWebService("O agendamento Nº %d está lançado; desfaça o lançamento antes de cancelá-lo.",
                                    AChaveAgendamento);
  }
  // A cancelled booking is no longer posted or open, so DesfazerLancamentoAgendamento answers
  // false for it.
  agendamento->SetStatus(2);
  agendamento->SetMotivoCancelamento(AMotivoCancelamento);
  return agendamento->Gravar();
}

// Frees the booking first, then reverses finance, then deletes the posting, in one transaction. A
// failure at a later step puts the booking back as posted.
bool TdmServerFrota::DesfazerLancamentoAgendamento(int AChaveAgendamento) {
  core::RequestContext& ctx = Contexto();
  core::db::TransactionScope transacao(ctx.Conexao());
  // Held first: a second call waits and then reads the booking open.
  if (AChaveAgendamento > 0) {
    // The result is not needed, because a missing booking is reported by the read that follows.
    core::db::TravarLinha(ctx.Conexao(), "TAGENDAMENTO_PASSAGEIRO", "NSTATUS", AChaveAgendamento);
  }
  const auto agendamento = AgendamentoExistente(ctx, AChaveAgendamento);
  // Nothing has been written yet, so a booking that is not posted simply answers false.
  if (agendamento->Status() != 1) return false;
  // Kept before the field is cleared, as the posting is found by this key afterwards.
  const int chaveLancamento = agendamento->ChaveLancamento();
  agendamento->SetStatus(0);
  agendamento->SetChaveLancamento(0);
  if (!agendamento->Gravar()) {
    transacao.Rollback();
    return false;
  }
  auto lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, chaveLancamento);
  // Without its posting the undo cannot be completed, and the booking's new status is taken back.
  if (chaveLancamento <= 0 || lancamento->Inserindo()) {
    transacao.Rollback();
    return false;
  }
  if (lancamento->LancadoFinanceiro()) {
    finance::TdmServerFinanceiro financeiro(ctx);
    financeiro.DesfazerLancamentoFinanceiro(kOrigemUtilizacaoFrota, chaveLancamento, kContaReceber, true);
    // Finance's reversal of a fleet posting may have deleted it already.
    lancamento = core::AbrirTabela<TBD_LancamentosFrota>(ctx, chaveLancamento);
  }
  // Insert mode means the posting is already gone, which counts as done; otherwise it is deleted
  // here.
  const bool ok = lancamento->Inserindo() || lancamento->Excluir();
  transacao.Finish(ok);
  return ok;
}

void TdmServerFrota::RegistrarLancamentos(rest::ClasseModulo<TdmServerFrota>& classe) {
  using M = TdmServerFrota;
  // Clients reach the methods by these registered names.
  classe.Metodo<&M::ConferirLancarViagemPlanilha>("ConferirLancarViagemPlanilha")
      .Metodo<&M::UpdateConferirLancarViagensPlanilhaLote>("UpdateConferirLancarViagensPlanilhaLote")
      .Metodo<&M::AtualizarKMVeiculo>("AtualizarKMVeiculo")
      .Metodo<&M::AjustarPedagiosViagens>("AjustarPedagiosViagens")
      .Metodo<&M::ClonarAgendamento>("ClonarAgendamento")
      .Metodo<&M::CancelarAgendamentoViagem>("CancelarAgendamentoViagem")
      .Metodo<&M::DesfazerLancamentoAgendamento>("DesfazerLancamentoAgendamento");
}

}  // namespace kvt::fleet
