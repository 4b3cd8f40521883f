// Voucher delivery dates and commission advances stamped on voucher trips, the driver's current
// account, and the e-mail of a trip quote.

#include <string>
#include <string_view>
#include <vector>

#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/leitura_json.h"
#include "core/mail/contas_email.h"
#include "core/mail/email.h"
#include "core/system_tables/configuracoes_frota.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "core/types/regional.h"
#include "finance/conditions/condicao_documento.h"
#include "fleet/bookings/agendamento_passageiro.h"
#include "fleet/server/server_frota.h"
#include "fleet/vehicles/frota.h"

namespace kvt::fleet {

namespace {

// Origin kinds of the driver's account movements.
constexpr int kOrigemUtilizacaoFrota = 3;
// The same 16 marks a sheet trip in planilha_viagens.cpp, where the queries compare
// NORIGEM_DOCUMENTO with it and Excluir passes it as TIPODOC. Those places write the bare number,
// so a change here has to be made there too.
constexpr int kOrigemViagemPlanilha = 16;
constexpr int kOrigemContaCorrenteMotorista = 36;
constexpr int kOrigemTaxaSeguroMotorista = 37;

// Stamps one date column on every row of a JSON array of keys, all or none:
// an unknown key or a refused save rolls the whole call back.
template <typename Tabela>
bool CarimbarData(core::RequestContext& ctx, const nlohmann::json& chavesJson, std::string_view listaEmPalavras,
                  const char* coluna, const core::Value& data, core::FormatText naoEncontrado,
                  core::FormatText naoGravado) {
  // The keys are read before the transaction opens, so a body that cannot be read fails without
  // having touched the database.
  const std::vector<int> chaves = core::ChavesDoCorpo(chavesJson, listaEmPalavras);
  core::db::TransactionScope transacao(ctx.Conexao());
  // A key listed twice is stamped twice with the same value, which changes nothing. With an empty
  // list the loop does not run and the call still returns true.
  for (const int chave : chaves) {
    const auto registro = core::AbrirTabela<Tabela>(ctx, chave);
    // A record left in insert state means that no row has this key. Without the test, saving it
    // would try to create a new row instead of stamping an existing one.
    if (chave <= 0 || registro->Inserindo()) throw core::TExcecoesWebService(naoEncontrado, chave);
    core::TKVTClientDataSet& cds = registro->CDS();
    // The column is found by name because the template serves two tables with different date
    // columns. A null value clears the date.
    cds.SetFieldValue(cds.FieldIndex(coluna), data);
    if (!registro->Gravar()) throw core::TExcecoesWebService(naoGravado, chave);
  }
  // Reached after the last row was saved. An exception in the loop leaves the function before this
  // point.
  transacao.Commit();
  return true;
}

// Setting and undoing an advance share this call, so the table, column and messages stay the same
// for both; they differ in the value alone, a date or null.
bool AntecipacaoComissao(core::RequestContext& ctx, const nlohmann::json& lancamentos, const core::Value& data) {
  return CarimbarData<TBD_LancamentosFrota>(
      ctx, lancamentos, "A lista de lançamentos de frota", "DDATA_ANTECIPACAO_COMISSAO", data,
      "O lançamento da frota Nº %d não foi encontrado.", "Não foi possível gravar o lançamento da frota Nº %d.");
}

// A serial of 0 stands for no date and becomes NULL. SQLVouchersViagens finds undelivered vouchers
// with IS NULL, so a stored zero date would count as a delivery.
core::Value DataOuNulo(core::DateTime data) {
  return data.Serial() == 0 ? core::Value() : core::Value::Timestamp(data);
}

// Gives the five sources of the account one common shape. The date goes out as its serial number,
// and the sign of the value is up to the caller: the insurance fee arrives already negated.
nlohmann::ordered_json Movimento(int tipo, int documento, core::DateTime data, const std::string& descricao,
                                 double valor) {
  return {{"NTIPO_DOCUMENTO", tipo},
          {"NDOCUMENTO", documento},
          {"DDATA_HORA_MOVIMENTACAO", data.Serial()},
          {"TDESCRICAO", descricao},
          {"NVALOR", valor}};
}

// One recipient address: the system mails a quote to the booking's own
// address and nowhere else.
bool EnderecoUnico(const std::string& endereco) {
  // This is a check of form, not proof that the mailbox exists: some text with an @ in it is
  // enough to go on to the next test.
  if (endereco.empty() || endereco.find('@') == std::string::npos) return false;
  return endereco.find_first_of(",;\r\n \t<>") == std::string::npos;
}

}  // namespace

// The keys are those of payment installments, not of trips. A date of 0 takes the delivery back,
// and with it the expected receipt date that SQLVouchersViagens counts from this column.
bool TdmServerFrota::UpdateInformarDataEntregaVouchers(const nlohmann::json& AParcelasVouchers,
                                                       core::DateTime ADataEntrega) {
  return CarimbarData<finance::TBD_ParcelasCondicaoPagamentoDoc>(
      Contexto(), AParcelasVouchers, "A lista de parcelas de vouchers", "DDATA_VOUCHER_ENTREGUE",
      DataOuNulo(ADataEntrega), "A parcela Nº %d não foi encontrada.", "Não foi possível gravar a parcela Nº %d.");
}

// The keys here are those of fleet entries, so the date holds for the whole entry and not for one
// installment. SQLVouchersViagens prefers it to the date counted from the delivery. A date of 0
// has the same effect as the undo method below.
bool TdmServerFrota::UpdateInformarDataAntecipacaoComissaoVouchers(const nlohmann::json& ALancamentosFrota,
                                                                   core::DateTime ADataAntecipacao) {
  return AntecipacaoComissao(Contexto(), ALancamentosFrota, DataOuNulo(ADataAntecipacao));
}

// With the column back at NULL, the commission date in SQLVouchersViagens falls back to the
// delivery date plus the payment type's days.
bool TdmServerFrota::UpdateDesfazerAntecipacaoComissaoVouchers(const nlohmann::json& ALancamentosFrota) {
  return AntecipacaoComissao(Contexto(), ALancamentosFrota, core::Value());
}

// The time of day does not matter, since the limit is cut to its date further on: a call at 10:00
// covers the whole of today.
rest::ResultadoRest TdmServerFrota::ContaCorrenteMotorista(int aChaveMotorista) {
  return ContaCorrenteMotoristaPorData(aChaveMotorista, Contexto().Agora());
}

// Runs five queries over the same period, from admission to the limit date, and appends their rows
// to one array. The result is grouped by source and not sorted by date, and it holds no balance,
// so a reader has to sort and add up the movements.
rest::ResultadoRest TdmServerFrota::ContaCorrenteMotoristaPorData(int aChaveMotorista, core::DateTime ADataLimite) {
  core::RequestContext& ctx = Contexto();
  core::Parametros motorista;
  motorista.ParamByName("CHAVE").SetInteger(aChaveMotorista);
  const core::db::RowSet cadastro = core::db::ConsultaDecisiva(
      ctx.Conexao(), "SELECT DDATA_ADMISSAO_FUNCIONARIO FROM TENTIDADES WHERE CHAVE = :CHAVE", &motorista);
  // Separates an unknown driver from one without movements: the first is an error, the second an
  // empty array.
  if (cadastro.IsEmpty()) throw core::TExcecoesWebService("O motorista Nº %d não foi encontrado.", aChaveMotorista);
  // Without an admission date the account starts at the beginning.
  const core::DateTime admissao = cadastro.IsNull(0) ? core::DateTime() : cadastro.AsDateTime(0).DatePart();
  const core::RegionalFormat& regional = core::Regional();

  // The queries do not agree on the name of the driver's parameter: the commission report calls it
  // FUNCIONARIO, the other four ENTIDADE. Both ends of the period are passed as whole days.
  const auto consultar = [&](const char* classeMetodo, const char* nomeMotorista) {
    core::Parametros p;
    p.ParamByName(nomeMotorista).SetInteger(aChaveMotorista);
    p.ParamByName("DATA_INI").SetDate(admissao);
    p.ParamByName("DATA_FIM").SetDate(ADataLimite.DatePart());
    return core::ConsultarClasseMetodo(ctx, classeMetodo, &p);
  };

  nlohmann::ordered_json movimentos = nlohmann::ordered_json::array();
  core::TKVTClientDataSet comissoes =
      consultar("TBD_ComissaoFaixaDesconto.SQLRelatorioComissaoMotoristasDetalhado", "FUNCIONARIO");
  for (comissoes.First(); !comissoes.Eof(); comissoes.Next()) {
    std::string descricao = "Comissão por faixa de desconto (" + comissoes.GetStr("FAIXA_DESCONTO") + ")";
    // A voucher commission also shows the trip's own date, because the movement itself is dated by
    // DT_COMPETENCIA, which may be another day.
    if (comissoes.GetBln("E_VOUCHER")) {
      descricao += ", voucher de " + regional.FormatDateTime(comissoes.GetDH("DDATA_INICIAL"));
    }
    // The percentage is stored as a whole number, hence the division: a base of 200.00 at 15 gives
    // 30.00.
    movimentos.push_back(Movimento(kOrigemUtilizacaoFrota, comissoes.GetInt("CHAVE"), comissoes.GetDH("DT_COMPETENCIA"),
                                   descricao,
                                   comissoes.GetExt("VALOR_BASE") * comissoes.GetExt("PERC_COMISSAO") / 100));
  }
  core::TKVTClientDataSet caixa =
      consultar("TBD_MovimentacoesCaixaPlanilhaViagem.SQLSangriasSuprimentosMotoristas", "ENTIDADE");
  for (caixa.First(); !caixa.Eof(); caixa.Next()) {
    // The one source whose origin number comes from the row itself, because its rows can stem from
    // different kinds of document.
    movimentos.push_back(Movimento(caixa.GetInt("NTIPODOCORIGEM"), caixa.GetInt("CHAVE"),
                                   caixa.GetDH("DDATA_HORA_MOVIMENTACAO"), caixa.GetStr("TDESCRICAO"),
                                   caixa.GetExt("NVALOR")));
  }
  core::TKVTClientDataSet conta =
      consultar("TBD_LancamentoContaCorrenteMotorista.SQLLancamentosDoMotorista", "ENTIDADE");
  for (conta.First(); !conta.Eof(); conta.Next()) {
    movimentos.push_back(Movimento(kOrigemContaCorrenteMotorista, conta.GetInt("CHAVE"),
                                   conta.GetDH("DDATA_MOVIMENTACAO"), conta.GetStr("TDESCRICAO"),
                                   conta.GetExt("NVALOR")));
  }
  core::TKVTClientDataSet recebido = consultar("TBD_MovimentacoesCaixaPlanilhaViagem.SQLRecebidoMotorista", "ENTIDADE");
  for (recebido.First(); !recebido.Eof(); recebido.Next()) {
    // The two amounts serve the text alone. The movement's value is NVALOR_DIFERENCA as the query
    // returns it and is not worked out again here.
    const std::string descricao =
        "Cliente pagou R$ " + regional.FormatFixed(recebido.GetExt("NVALOR_PAGO_DINHEIRO"), 2) +
        " em dinheiro e o motorista deixou R$ " + regional.FormatFixed(recebido.GetExt("NVALOR_RECEBIDO_CAIXA"), 2) +
        " no caixa (" + recebido.GetStr("TDESCRICAO") + ")";
    // The cut to 255 falls at the end of the text, so a long trip description loses its tail while
    // the amounts in front of it stay.
    movimentos.push_back(
        Movimento(kOrigemViagemPlanilha, recebido.GetInt("CHAVE"), recebido.GetDH("DDATA_HORA_MOVIMENTACAO"),
                  std::string(core::TrechoCaracteres(descricao, 0, 255)), recebido.GetExt("NVALOR_DIFERENCA")));
  }
  core::TKVTClientDataSet taxas = consultar("TBD_MovimentacoesCaixaPlanilhaViagem.SQLTaxasSeguroMotorista", "ENTIDADE");
  for (taxas.First(); !taxas.Eof(); taxas.Next()) {
    // The fee is a charge to the driver, so its sign is turned: a fee of 12.50 enters the account
    // as -12.50.
    movimentos.push_back(Movimento(kOrigemTaxaSeguroMotorista, taxas.GetInt("CHAVE"), taxas.GetDH("DDATA_PLANILHA"),
                                   "Taxa de seguro do motorista", -taxas.GetExt("NTAXA_SEGURO_MOTORISTA")));
  }
  return rest::ResultadoRest::Json(movimentos.dump());
}

// Sends first and stamps the booking afterwards. A malformed body or address raises an error,
// while a missing booking, a company without a quote account, a missing account or a refused mail
// returns false.
bool TdmServerFrota::UpdateEnviarEmailOrcamentoViagem(int AChaveAgendamento, const nlohmann::json& AHtmlEmail) {
  core::RequestContext& ctx = Contexto();
  // The order of the tests matters: reading a missing key with [] from a const JSON object is
  // undefined, so contains comes first. An empty html text passes.
  if (!AHtmlEmail.is_object() || !AHtmlEmail.contains("html") || !AHtmlEmail["html"].is_string()) {
    throw core::TExcecoesWebService("AHtmlEmail deve ser um objeto com o texto \"html\".");
  }
  const auto agendamento = core::AbrirTabela<TBD_AgendamentoPassagerio>(ctx, AChaveAgendamento);
  if (AChaveAgendamento <= 0 || agendamento->Inserindo()) return false;
  // The sending account is set per company, so the booking has to be open before its configuration
  // can be found.
  const auto configuracao = core::AbrirTabela<core::TBD_ConfiguracoesFrota>(ctx, agendamento->Empresa());
  const int chaveConta = configuracao->EmailOrcamentosViagens();
  if (chaveConta == 0) return false;
  const auto conta = core::AbrirTabela<core::TBD_ContasEMail>(ctx, chaveConta);
  if (conta->Inserindo()) return false;
  // Spaces around the stored address are removed first, because EnderecoUnico refuses a space
  // wherever it stands.
  const std::string destino = core::Trim(agendamento->Email());
  if (!EnderecoUnico(destino)) {
    throw core::TExcecoesWebService("O e-mail do agendamento Nº %d não é um endereço válido: \"%s\".",
                                    AChaveAgendamento, destino);
  }
  const std::string assunto =
      core::Format("Orçamento de Viagem Nº %s", core::Regional().FormatFixed(AChaveAgendamento, 0, true));
  // The account's own credentials always log in: a quote is never sent
  // anonymously through a relay that happens to accept it.
  ctx.MarcarEfeitoExterno();  // a mail sent is not sent again by a rerun
  const bool enviado = core::TEmail::EnviarEmail(conta->ServidorSMTP(), conta->Porta(), conta->NomeUsuario(),
                                                 conta->SenhaUsuario(), conta->Email(), conta->Descricao(), destino,
                                                 assunto, AHtmlEmail["html"].get<std::string>(), nullptr, conta->SSL(),
                                                 conta->TipoTLS(), false, nullptr, !conta->NomeUsuario().empty());
  // Leaves before the stamps below, so a booking whose mail was refused is not marked as sent.
  if (!enviado) return false;
  agendamento->SetEmailOrcamentoEnviado(true);
  agendamento->SetDataEnvioOrcamentoEmail(ctx.Agora());
  agendamento->SetUsuarioEnvioEmailOrcamento(ctx.Usuario().Id);
  // The result is that of this save. A false from here comes after the mail has gone out, unlike
  // the false returns above.
  return agendamento->Gravar();
}

// Binds the method names used in calls to the member functions. The names are plain strings, so
// renaming a method in C++ does not rename it for its callers.
void TdmServerFrota::RegistrarVouchers(rest::ClasseModulo<TdmServerFrota>& classe) {
  using M = TdmServerFrota;
  classe.Metodo<&M::UpdateInformarDataEntregaVouchers>("UpdateInformarDataEntregaVouchers")
      .Metodo<&M::UpdateInformarDataAntecipacaoComissaoVouchers>("UpdateInformarDataAntecipacaoComissaoVouchers")
      .Metodo<&M::UpdateDesfazerAntecipacaoComissaoVouchers>("UpdateDesfazerAntecipacaoComissaoVouchers")
      .Metodo<&M::ContaCorrenteMotorista>("ContaCorrenteMotorista")
      .Metodo<&M::ContaCorrenteMotoristaPorData>("ContaCorrenteMotoristaPorData")
      .Metodo<&M::UpdateEnviarEmailOrcamentoViagem>("UpdateEnviarEmailOrcamentoViagem");
}

}  // namespace kvt::fleet
