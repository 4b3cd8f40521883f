/*
 * Judges a supplier's NF-e in two steps and keeps the outcome in the receipt.
 * ExigirAutorizacaoDaNota looks only at the protocol the note carries, and the other functions do
 * not call it. ConfirmarComSefaz consults the authority and returns the outcome as a value, which
 * GravarConfirmacaoSefaz writes to the row. ConfirmarNFeRecebimento runs that consultation again
 * for a stored receipt, starting from the XML kept there. Refusals travel as exceptions; an
 * authority that cannot be reached is an ordinary result until ConfirmarNFeRecebimento turns it
 * into an error.
 */
#include "commerce/receiving/autorizacao_nfe_fornecedor.h"

#include <memory>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/confirmacao_sefaz.h"
#include "core/context/request_context.h"
#include "core/db/row_set.h"
#include "core/db/trava_linha.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/component/notas_fiscais.h"

namespace kvt::commerce {

using core::TExcecoesWebService;

void ExigirAutorizacaoDaNota(const nfe::NotaFiscal& nota) {
  const nfe::TProcNFe& protocolo = nota.NFe.procNFe;
  const std::string chave = nota.NumID();
  // The three tests go from no protocol, to a protocol of another note, to a status that does not
  // authorise, so each refusal names the first thing wrong. This one needs both the number and the
  // status missing: a protocol with a status but no number goes on to the next tests.
  if (protocolo.nProt.empty() && protocolo.cStat == 0) {
    throw TExcecoesWebService(
        "O XML da NF-e %s não traz a autorização da SEFAZ (o protNFe do nfeProc): importe o XML autorizado que o "
        "fornecedor enviou, com o protocolo. Nada foi gravado.",
        chave);
  }
  if (!nota.ProtocoloDaNota()) {
    throw TExcecoesWebService(
        "O protocolo do XML não é o da NF-e %s: ele deve trazer a chave, o ambiente (tpAmb) e o digest (digVal) da "
        "nota, e um número de protocolo. Nada foi gravado.",
        chave);
  }
  if (!nota.Autorizada()) {
    throw TExcecoesWebService(
        "A NF-e %s não está autorizada: o protocolo %s traz o status %d (%s), e só uma NF-e autorizada (status 100 ou "
        "150) pode ser importada. Nada foi gravado.",
        chave, protocolo.nProt, protocolo.cStat, core::TextoParaMensagem(protocolo.xMotivo));
  }
}

ConfirmacaoSefaz ConfirmarComSefaz(core::RequestContext& ctx, int empresa, std::string_view nfeProc) {
  ConfirmacaoSefaz r;
  // Set before anything can fail, so the unconfirmed result returned below still carries the XML
  // to store.
  r.xml = std::string(nfeProc);
  std::unique_ptr<nfe::TKVTNFe> componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, empresa);
  // Exactly one note is required, because the result holds a single XML and a single verdict.
  if (!componente->NotasFiscais().LoadFromString(nfeProc) || componente->NotasFiscais().Count() != 1) {
    throw TExcecoesWebService("Não foi possível ler o XML. Possívelmente a estrutura do mesmo está errada.");
  }
  nfe::NotaFiscal& nota = componente->NotasFiscais()[0];
  const std::string chave = nota.NumID();
  try {
    // The consultation asks the authority of the key's state, in the
    // note's environment.
    ConfirmarNFeDoCliente(ctx, *componente, nota);
  } catch (const TSefazInalcancavel& e) {
    // Only an unreachable authority is turned into a result here; any other exception leaves the
    // function, and the caller gets nothing to store.
    r.motivo = e.what();
    core::AddLog("NF-e de fornecedor %s guardada sem a confirmação da SEFAZ: %s", chave, r.motivo);
    return r;
  }
  r.confirmada = true;
  // Read after the consultation and from the same note object that was passed to it, replacing the
  // input text set at the start.
  r.xml = nota.XMLOriginal();
  return r;
}

void GravarConfirmacaoSefaz(core::RequestContext& ctx, int recebimento, const ConfirmacaoSefaz& confirmacao) {
  core::Parametros p;
  p.ParamByName("CONFIRMADA").SetInteger(confirmacao.confirmada ? 1 : 0);
  // The moment is filled only on confirmation, so a row marked 0 has no confirmation time.
  p.ParamByName("MOMENTO").value = confirmacao.confirmada ? core::Value::Timestamp(ctx.Agora()) : core::Value();
  p.ParamByName("XML").SetText(confirmacao.xml);
  p.ParamByName("CHAVE").SetInteger(recebimento);
  // The count of updated rows doubles as the existence check: zero rows means there is no receipt
  // with that key.
  if (ctx.Conexao().Execute("UPDATE TRECEBIMENTO_PRODUTOS SET LNFE_CONFIRMADA_SEFAZ = :CONFIRMADA,\r\n"
                            "  DDHCONFIRMACAO_SEFAZ = :MOMENTO, MXML = :XML WHERE CHAVE = :CHAVE",
                            &p) != 1) {
    throw TExcecoesWebService("O recebimento %d não foi encontrado.", recebimento);
  }
}

namespace {

// The company the stored note is addressed to: its certificate asks.
int EmpresaDestinataria(core::RequestContext& ctx, const std::string& cnpjDestinatario) {
  const core::db::RowSet empresas = ctx.Conexao().Query("SELECT CHAVE, TCNPJ FROM TEMPRESAS ORDER BY CHAVE");
  for (std::size_t i = 0; i < empresas.RecordCount(); ++i) {
    // Both sides are compared as digits, so a company stored as 12.345.678/0001-95 matches
    // 12345678000195. Companies without a CNPJ are skipped, otherwise an empty recipient would
    // match one of them. If two companies share a CNPJ, the lower CHAVE wins.
    const std::string cnpj = core::SomenteNumeros(empresas.AsText(i, 1), false);
    if (!cnpj.empty() && cnpj == cnpjDestinatario) return static_cast<int>(empresas.AsInteger(i, 0));
  }
  throw TExcecoesWebService("Nenhuma empresa cadastrada tem o CNPJ %s, a quem a NF-e do recebimento é destinada.",
                            core::TextoParaMensagem(cnpjDestinatario));
}

struct RecebimentoImportado {
  bool confirmado = false;
  std::string xml;
};

// Reads the same two columns with or without locking the row; `travar` is meant for use inside a
// transaction, just before writing.
RecebimentoImportado LerRecebimento(core::RequestContext& ctx, int recebimento, bool travar) {
  const char* colunas = "COALESCE(LNFE_CONFIRMADA_SEFAZ, -1), MXML";
  const core::db::RowSet linha =
      travar ? core::db::TravarLinha(ctx.Conexao(), "TRECEBIMENTO_PRODUTOS", colunas, recebimento)
             : ctx.Conexao().Query(std::string("SELECT ") + colunas + " FROM TRECEBIMENTO_PRODUTOS WHERE CHAVE = " +
                                   std::to_string(recebimento));
  if (linha.IsEmpty()) throw TExcecoesWebService("O recebimento %d não foi encontrado.", recebimento);
  // COALESCE turns a null flag into -1, which separates a receipt that never had one from an
  // imported receipt still waiting (0) or confirmed (1).
  if (linha.AsInteger(0, 0) == -1 || linha.AsText(0, 1).empty()) {
    throw TExcecoesWebService("O recebimento %d não veio da importação de uma NF-e: não há o que confirmar.",
                              recebimento);
  }
  return {linha.AsInteger(0, 0) == 1, linha.AsText(0, 1)};
}

}  // namespace

bool ConfirmarNFeRecebimento(core::RequestContext& ctx, int recebimento) {
  // This first read takes no lock, so the row is not held while the authority is being asked.
  const RecebimentoImportado antes = LerRecebimento(ctx, recebimento, false);
  if (antes.confirmado) return true;
  std::unique_ptr<nfe::TKVTNFe> leitor = CriarComponenteNFe(ctx);
  if (!leitor->NotasFiscais().LoadFromString(antes.xml) || leitor->NotasFiscais().Count() != 1) {
    throw TExcecoesWebService("O XML guardado no recebimento %d não pôde ser lido.", recebimento);
  }
  const int empresa = EmpresaDestinataria(ctx, core::SomenteNumeros(leitor->NotasFiscais()[0].NFe.Dest.CNPJCPF, false));
  const ConfirmacaoSefaz confirmacao = ConfirmarComSefaz(ctx, empresa, antes.xml);
  // The reason goes in as an argument, not as the format, so a percent sign in it stays plain
  // text. Leaving here keeps the row as it was, ready for another attempt.
  if (!confirmacao.confirmada) throw TSefazInalcancavel("%s", confirmacao.motivo);
  core::db::TransactionScope transacao(ctx.Conexao());
  // Another request may have confirmed it while the authority answered.
  if (!LerRecebimento(ctx, recebimento, true).confirmado) GravarConfirmacaoSefaz(ctx, recebimento, confirmacao);
  transacao.Commit();
  return true;
}

}  // namespace kvt::commerce
