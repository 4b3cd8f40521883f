/*
 * Sends the day's due notices by e-mail and records those the mail server accepted. EnviarAvisos
 * holds a process-wide lock, creates one EnvioAvisos for the request and runs it. Executar first
 * loads the fleet settings, then takes the kinds in turn through PorTipo, which checks their
 * tables, runs the query and hands the rows to the kind's own method. That method builds a page
 * per row, or per company for vouchers, and passes it to Enviar and then Registrar. Errors are
 * caught per item and again per kind, gathered in log_ and erro_, and raised only after the
 * remaining notices were tried.
 */
#include "server/notices/servidor_controle_avisos.h"

#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/dataset/kvt_client_dataset.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/log/server_log.h"
#include "core/mail/contas_email.h"
#include "core/mail/email.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "server/notices/paginas_avisos.h"

namespace kvt::server {
namespace {

using core::db::RowSet;

// A kind of notice and the tables its query reads: a database that lacks
// one (its business area not installed yet) skips the kind.
struct TipoAviso {
  const char* nome;
  const char* consulta;
  // Only the existence of these tables is checked. One that the query reads but the list lacks
  // would turn the quiet skip into an error of the kind, which makes the whole call fail.
  std::vector<const char*> tabelas;
};

// The address of this constant is its identity: AvisosFrota compares it to choose page and origin,
// so a kind must travel by reference or pointer. A copy would match no branch and fall into the
// last one.
const TipoAviso kManutencoes{"manutenção da frota",
                             "TBD_ControleAvisos.SQLManutencoesFrota",
                             {"TFROTA", "TMANUTENCOES_FROTA", "TITENS_MANUTENCAO", "TPECAS_SERVICOS_FROTA"}};
const TipoAviso kRevisoes{
    "revisão de veículos", "TBD_ControleAvisos.SQLRevisoesFrota", {"TFROTA", "TMANUTENCOES_FROTA"}};
const TipoAviso kDocumentosVeiculos{
    "documentos de veículos", "TBD_ControleAvisos.SQLDocumentosFrota", {"TFROTA", "TDOCS_VEICULO"}};
const TipoAviso kVouchers{"vouchers de viagens",
                          "TBD_ControleAvisos.SQLRecebimentoVouchersViagensFrota",
                          {"TVINCULO_DOC_COND_PAG_DOC", "TPARCELAS_COND_PAGAMENTO_DOC", "TVIAGENS_PLANILHA_VIAGEM",
                           "TLANCAMENTO_FROTA", "TPLANILHAS_VIAGENS", "TTIPOSPAGAMENTO"}};
const TipoAviso kDocumentosFuncionarios{
    "documentos de funcionários", "TBD_ControleAvisos.SQLDocsExamesVacinasFuncionarios", {"TDOCS_EXAMES_FUNC"}};
const TipoAviso kAniversarios{
    "aniversário de clientes", "TBD_ControleAvisos.SQLAniversariantes", {"TENTIDADES", "TRELACOESENTIDADES"}};

// One call at a time: two calls at once would both find the same items unsent.
std::mutex& SerializacaoAvisos() {
  static std::mutex trava;
  return trava;
}

// The fleet settings of one company that the notices use.
struct ConfiguracaoFrota {
  // LerConfiguracoesFrota fills these fields by position. Swapping the two accounts or the two
  // recipient fields here would still compile and send one notice with the other's settings.
  bool enviarManutencao = false;
  int contaManutencao = 0;
  std::string destinoManutencao;
  int contaVouchers = 0;
  std::string destinoVouchers;
};

// An account and the recipients it sends to; no account when either is missing.
struct Remessa {
  int conta = 0;
  std::string destino;
  // Account 0 and recipients made of blanks alone both count as missing. The test trims a copy;
  // destino itself goes out as it was stored.
  bool Valida() const { return conta > 0 && !core::Trim(destino).empty(); }
};

// The state of a single run: settings, accounts already read, log lines and first error. It keeps
// a reference to the request context and so must not outlive it.
class EnvioAvisos {
 public:
  explicit EnvioAvisos(core::RequestContext& ctx) : ctx_(ctx) {}

  void Executar() {
    // This must come first, because the fleet and voucher notices look their company up in what it
    // loads. It runs outside Isolado, so a failure here ends the run before any notice goes out.
    LerConfiguracoesFrota();
    for (const TipoAviso* tipo : {&kManutencoes, &kRevisoes, &kDocumentosVeiculos}) {
      PorTipo(*tipo, [&](const RowSet& linhas) { AvisosFrota(*tipo, linhas); });
    }
    PorTipo(kVouchers, [&](const RowSet& linhas) { AvisosVouchers(linhas); });
    PorTipo(kDocumentosFuncionarios, [&](const RowSet& linhas) { AvisosFuncionarios(linhas); });
    PorTipo(kAniversarios, [&](const RowSet& linhas) { AvisosAniversarios(linhas); });
  }

  const std::vector<std::string>& Log() const { return log_; }
  const std::optional<std::string>& Erro() const { return erro_; }

 private:
  // Runs the kind's query and hands its rows on; a failure is logged and kept.
  void PorTipo(const TipoAviso& tipo, const std::function<void(const RowSet&)>& enviar) {
    const auto catalogo = ctx_.Catalogo();
    for (const char* tabela : tipo.tabelas) {
      if (!catalogo->FindTable(tabela)) {
        // A missing table is only logged. erro_ stays untouched, so the call can still end without
        // an error.
        log_.push_back(
            core::Format("Avisos de %s não enviados: a tabela %s não existe no banco de dados.", tipo.nome, tabela));
        return;
      }
    }
    // The outer net of the kind: it catches a failing query and whatever the kind's method raises
    // outside its own items, such as a failure while reading its settings row.
    Isolado(core::Format("Erro nos avisos de %s", tipo.nome), [&] {
      core::TKVTClientDataSet consulta = core::ConsultarClasseMetodo(ctx_, tipo.consulta);
      enviar(consulta.Linhas());
    });
  }

  // One item or kind: what it raises is logged and the first error kept, so
  // that the others still go out.
  void Isolado(const std::string& contexto, const std::function<void()>& passo) {
    try {
      passo();
    } catch (const std::exception& e) {
      log_.push_back(contexto + ": " + e.what());
      // Only the first message is kept for the caller, while the log gets each of them. An error
      // caught for an item does not reach the kind's own Isolado, so it is logged once.
      if (!erro_) erro_ = core::MensagemDaExcecao(e);
    }
  }

  void LerConfiguracoesFrota() {
    core::TKVTClientDataSet linhas = core::ConsultarClasseMetodo(ctx_, "TBD_ConfiguracoesFrota.SQLCadastro");
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      const int empresa = linhas.GetInt("NCHEMPRESA");
      if (frota_.count(empresa)) continue;  // a company with two rows: the first one
      frota_[empresa] = {linhas.GetInt("LENVIAR_EMAIL_MANUTENCAO") == 1, linhas.GetInt("NNCHCONTA_EMAIL"),
                         linhas.GetStr("TDEST_EMAIL_MANUT_FROTA"), linhas.GetInt("NCHCONTA_EMAIL_REM_VOUCHERS"),
                         linhas.GetStr("TDEST_EMAIL_CONTROLE_VOUCHER")};
    }
  }

  // Gives nullptr for a company without a settings row. The pointer stays good for the run, since
  // frota_ is not changed after LerConfiguracoesFrota.
  const ConfiguracaoFrota* Frota(int empresa) const {
    const auto it = frota_.find(empresa);
    return it == frota_.end() ? nullptr : &it->second;
  }

  // Each fleet row goes with its own company's flag, account and recipients.
  void AvisosFrota(const TipoAviso& tipo, const RowSet& consulta) {
    RowSet linhas = consulta;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      const ConfiguracaoFrota* frota = Frota(static_cast<int>(linhas.AsInteger("NCHEMPRESA")));
      // A company without settings, or with the flag off, is passed over without a log line.
      if (!frota || !frota->enviarManutencao) continue;
      const Remessa remessa{frota->contaManutencao, frota->destinoManutencao};
      Isolado(core::Format("Erro no aviso de %s", tipo.nome), [&] {
        if (&tipo == &kManutencoes) {
          EnviarERegistrar(remessa, PaginaManutencao(linhas), core::tdManutencaoFrota,
                           static_cast<int>(linhas.AsInteger("CHAVE")),
                           static_cast<int>(linhas.AsInteger("CHAVE_ITEM")));
        } else if (&tipo == &kRevisoes) {
          // Revisions share the origin tdManutencaoFrota with the maintenance notices. They are
          // recorded with document 0 and the vehicle as item, where maintenance records CHAVE and
          // CHAVE_ITEM.
          EnviarERegistrar(remessa, PaginaRevisao(linhas), core::tdManutencaoFrota, 0,
                           static_cast<int>(linhas.AsInteger("NCHVEICULO")));
        } else {
          // This branch takes whatever kind is left, today the vehicle documents. A further fleet
          // kind added in Executar needs a branch of its own before it.
          EnviarERegistrar(remessa, PaginaDocumentoVeiculo(linhas), core::tdDocsVeiculo,
                           static_cast<int>(linhas.AsInteger("CHAVE")),
                           static_cast<int>(linhas.AsInteger("CHAVE_VEICULO")));
        }
      });
    }
  }

  // One page per company, with that company's account and recipients,
  // recording only that company's rows.
  void AvisosVouchers(const RowSet& consulta) {
    RowSet linhas = consulta;
    std::map<int, std::vector<std::size_t>> porEmpresa;
    std::vector<int> ordem;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      const int empresa = static_cast<int>(linhas.AsInteger("NCHEMPRESA"));
      // The test has to precede the next line, whose operator[] creates the entry. Rows of
      // companies 2, 1, 2 give ordem {2, 1}, with the first and third rows under company 2.
      if (!porEmpresa.count(empresa)) ordem.push_back(empresa);
      porEmpresa[empresa].push_back(linhas.RecNo());
    }
    for (const int empresa : ordem) {
      const ConfiguracaoFrota* frota = Frota(empresa);
      if (!frota) continue;
      const Remessa remessa{frota->contaVouchers, frota->destinoVouchers};
      Isolado(core::Format("Erro no aviso de %s", kVouchers.nome), [&] {
        std::vector<std::string> blocos;
        for (const std::size_t n : porEmpresa[empresa]) {
          linhas.SetRecNo(n);
          blocos.push_back(BlocoVoucher(linhas));
        }
        const PaginaAviso pagina = PaginaVouchers(blocos);
        // When the page was not accepted, none of its vouchers is recorded, so they all remain due
        // for a later call.
        if (!Enviar(remessa, pagina)) return;
        // One message went out, but each voucher on it gets its own record, holding the text of
        // the whole page. The cursor must be set back to each row, as building the blocks moved
        // it.
        for (const std::size_t n : porEmpresa[empresa]) {
          linhas.SetRecNo(n);
          Registrar(core::tdVoucherViagemFrota, static_cast<int>(linhas.AsInteger("CHAVE")),
                    static_cast<int>(linhas.AsInteger("CHAVE_VIAGEM")), pagina.pagina, remessa.destino);
        }
      });
    }
  }

  void AvisosFuncionarios(const RowSet& consulta) {
    core::TKVTClientDataSet config = ConfiguracaoEmpresaPadrao("TCONFIGFUNCIONARIOS");
    // Without any settings row there is no account to send from, and the kind ends without an
    // error.
    if (config.IsEmpty()) return;
    const Remessa remessa{config.GetInt("NNCHCONTA_EMAIL"), config.GetStr("TDEST_EMAIL_DOCS_VENC_FUNC")};
    RowSet linhas = consulta;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      Isolado(core::Format("Erro no aviso de %s", kDocumentosFuncionarios.nome), [&] {
        EnviarERegistrar(remessa, PaginaDocumentoFuncionario(linhas), core::tdDocsExamesFunc,
                         static_cast<int>(linhas.AsInteger("CHAVE")),
                         static_cast<int>(linhas.AsInteger("COD_FUNCIONARIO")));
      });
    }
  }

  void AvisosAniversarios(const RowSet& consulta) {
    core::TKVTClientDataSet config = ConfiguracaoEmpresaPadrao("TCONFIGCADASTROS");
    if (config.IsEmpty()) return;
    const int conta = config.GetInt("NNCHCONTA_EMAIL_RELAC_CLIENTE");
    const std::string saudacao = config.GetStr("MEMAIL_ANIVERSARIO_CLIENTE");
    // A blank greeting switches the birthday notices off altogether.
    if (core::Trim(saudacao).empty()) return;
    RowSet linhas = consulta;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
      // The recipient here comes from the row and not from the settings. A client without an
      // e-mail gives an invalid Remessa, which Enviar turns down, so nothing is sent or recorded
      // for that row.
      const Remessa remessa{conta, linhas.AsText("TEMAIL")};
      Isolado(core::Format("Erro no aviso de %s", kAniversarios.nome), [&] {
        EnviarERegistrar(remessa, PaginaAniversario(linhas, saudacao), core::tdAniversarioCliente,
                         static_cast<int>(linhas.AsInteger("CHAVE")), 0);
      });
    }
  }

  // The settings row of the default company (the highest key flagged), or
  // the lowest row when that company has none.
  core::TKVTClientDataSet ConfiguracaoEmpresaPadrao(std::string_view tabela) {
    // Rows of the default company sort as 0 and the others as 1, then by CHAVE. With company 3 as
    // default, a row with CHAVE 5 of company 3 beats CHAVE 1 of company 1. With no company
    // flagged, MAX gives NULL, all rows sort as 1 and the lowest CHAVE wins. The table name is put
    // into the text itself, so pass only fixed names, as both callers do.
    const std::string sql = core::Format(
        "SELECT FIRST 1 C.* FROM %s C\r\n"
        " ORDER BY CASE WHEN C.NCHEMPRESA = (SELECT MAX(CHAVE) FROM TEMPRESAS WHERE LPADRAO = 'T') THEN 0 ELSE 1 "
        "END,\r\n"
        "          C.CHAVE",
        tabela);
    core::TKVTClientDataSet linhas(core::db::ConsultaDecisiva(ctx_.Conexao(), sql));
    linhas.First();
    return linhas;
  }

  void EnviarERegistrar(const Remessa& remessa, const PaginaAviso& pagina, core::TOrigemDocumento tipo, int documento,
                        int item) {
    if (Enviar(remessa, pagina)) Registrar(tipo, documento, item, pagina.pagina, remessa.destino);
  }

  // False when there is no account or recipient, or the server did not accept
  // the message (the sender's lines say why).
  bool Enviar(const Remessa& remessa, const PaginaAviso& pagina) {
    if (!remessa.Valida()) return false;
    const core::TBD_ContasEMail* conta = Conta(remessa.conta);
    if (!conta) return false;
    // Marked before the send, so that the mark stands even when the send itself raises an error.
    ctx_.MarcarEfeitoExterno();  // a mail sent is not sent again by a rerun
    // The sender writes into log_ too, so its lines reach the server log in order with those of
    // this class.
    return core::TEmail::EnviarEmail(conta->ServidorSMTP(), conta->Porta(), conta->NomeUsuario(), conta->SenhaUsuario(),
                                     conta->Email(), conta->Descricao(), remessa.destino, pagina.assunto, pagina.pagina,
                                     nullptr, conta->SSL(), conta->TipoTLS(), false, &log_, conta->ExigirLogon());
  }

  // Accounts are read once per call; nullptr for a key without a row.
  const core::TBD_ContasEMail* Conta(int chave) {
    auto it = contas_.find(chave);
    if (it == contas_.end()) {
      auto conta = core::AbrirTabela<core::TBD_ContasEMail>(ctx_, chave);
      // A key that comes back different means there was no such row. The nullptr is stored as
      // well: if account 7 does not exist, the next row that names 7 is answered from the map
      // without another read.
      if (conta->Chave() != chave) conta.reset();
      it = contas_.emplace(chave, std::move(conta)).first;
    }
    return it->second.get();
  }

  // The notice and its recipients, together, once the server accepted the
  // message: one statement, so that a day of many notices costs one round
  // trip each.
  void Registrar(core::TOrigemDocumento tipo, int documento, int item, const std::string& pagina,
                 const std::string& destino) {
    core::Parametros p;
    p.Add("ORIGEM").SetInteger(tipo);
    p.Add("DOCUMENTO").SetInteger(documento);
    p.Add("ITEM").SetInteger(item);
    p.Add("DATA_AVISO").SetDateTime(ctx_.Agora());
    p.Add("MENSAGEM").SetMemo(pagina);
    p.Add("DESTINO").SetText(destino);
    // The scope covers this one notice. Its commit does not depend on later items, so a failure
    // further on leaves the records already made in place.
    core::db::TransactionScope transacao(ctx_.Conexao());
    // The key is drawn inside the block, so both inserts share it without a trip to fetch it. The
    // single colons in the header bind the values of p; the doubled ones in the body refer to the
    // block's own variables.
    ctx_.Conexao().Execute(
        "EXECUTE BLOCK (ORIGEM INTEGER = :ORIGEM, DOCUMENTO INTEGER = :DOCUMENTO, ITEM INTEGER = :ITEM,\r\n"
        "               DATA_AVISO TIMESTAMP = :DATA_AVISO, MENSAGEM BLOB SUB_TYPE TEXT = :MENSAGEM,\r\n"
        "               DESTINO VARCHAR(255) = :DESTINO)\r\n"
        "AS\r\n"
        "DECLARE VARIABLE CHAVE INTEGER;\r\n"
        "BEGIN\r\n"
        "  CHAVE = GEN_ID(GNCONTROLE_AVISOS, 1);\r\n"
        "  INSERT INTO TCONTROLE_AVISOS (CHAVE, NORIGEM_DOCUMENTO, NDOCUMENTO, DDATA_AVISO, MMENSAGEM, LEMAIL,\r\n"
        "                                LWORKFLOW, NITEM_DOCUMENTO)\r\n"
        "  VALUES (::CHAVE, ::ORIGEM, ::DOCUMENTO, ::DATA_AVISO, ::MENSAGEM, 1, 0, ::ITEM);\r\n"
        "  INSERT INTO TCONTROLE_AVISOS_DEST_EMAIL (NCHCONTROLE_AVISOS, TEMAIL_DESTINATARIO) VALUES (::CHAVE, "
        "::DESTINO);\r\n"
        "END",
        &p);
    transacao.Commit();
  }

  core::RequestContext& ctx_;
  std::map<int, ConfiguracaoFrota> frota_;
  // A null pointer here is an answer too: the account was looked for and has no row.
  std::map<int, std::unique_ptr<core::TBD_ContasEMail>> contas_;
  std::vector<std::string> log_;
  std::optional<std::string> erro_;
};

}  // namespace

void TdmServerControleAvisos::EnviarAvisos() {
  // Taken before anything is read and held until the end, sending included. A second call thus
  // runs its queries only after the first has recorded its notices.
  const std::lock_guard<std::mutex> trava(SerializacaoAvisos());
  if (core::ConfiguracaoEmailAtual().baseTeste) {
    core::AddLog("Os avisos do sistema não são enviados em uma base de teste.");
    return;
  }
  EnvioAvisos envio(Contexto());
  try {
    envio.Executar();
  } catch (...) {
    // Reached by what Isolado does not cover, such as a failure in the fleet settings. The lines
    // gathered so far would vanish with envio, so they are written before the error goes on. The
    // "%s" keeps a percent sign in a line from being read as a format.
    for (const std::string& linha : envio.Log()) core::AddLog("%s", linha);
    throw;
  }
  for (const std::string& linha : envio.Log()) core::AddLog("%s", linha);
  // Raised last, after the log is written and the other notices have gone out and been recorded.
  if (envio.Erro()) throw core::TExcecoesWebService("%s", *envio.Erro());
}

}  // namespace kvt::server
