#include "commerce/invoices/transmissao_nfe.h"

#include <optional>
#include <typeinfo>

#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/configuracao_emissao_nfe.h"
#include "commerce/invoices/confirmacao_sefaz.h"
#include "commerce/invoices/eventos_nfe.h"
#include "commerce/invoices/montagem_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/transacao_envio_nfe.h"
#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecao_conflito.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"
#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/ssl/assinatura_xml.h"

namespace kvt::commerce {
namespace {

// The authority holds no document of that key.
constexpr int kNaoConsta = 217;
// Duplicates: the key already held, or the number held under another key.
constexpr int kDuplicidade = 204;
constexpr int kDuplicidadeOutraChave = 539;

// The invoice row as the road needs it.
struct LinhaNota {
  int chave = 0;
  int numero = 0;
  int serie = 0;
  int modelo = 0;
  int empresa = 0;
  bool transmitida = false;
  bool cancelada = false;
  bool assinada = false;
  bool denegada = false;
  int statusDenegacao = 0;
  std::string motivoDenegacao;
  std::string chaveAcesso;
  std::string xml;
  std::string uf;
  std::optional<core::DateTime> transmissaoAte;

  // Its signed document may be with the authority.
  bool Pendente() const { return assinada && !chaveAcesso.empty() && !xml.empty(); }
};

[[noreturn]] void RecusarSendoTransmitida(int numero) {
  throw core::TExcecoesWebService(
      "A nota fiscal nº %d está sendo transmitida por outra requisição. Aguarde o resultado e tente novamente.",
      numero);
}

LinhaNota LerNota(core::RequestContext& ctx, int chave, bool travar) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  std::string sql =
      "SELECT NNUMERO, NSERIE, NMODELO, NCHEMPRESA, COALESCE(LTRANSMITIDA, 0), COALESCE(LCANCELADA, 0),\r\n"
      "       COALESCE(LASSINADA, 0), TCHAVE_ACESSO, MXML, DTRANSMISSAO_ATE, TUF, COALESCE(LDENEGADA, 0),\r\n"
      "       NSTATUS_DENEGACAO, TMOTIVO_DENEGACAO\r\n"
      "  FROM TNOTA_FISCAL WHERE CHAVE = :CHAVE";
  if (travar) sql += " WITH LOCK";
  core::db::RowSet r;
  try {
    r = travar ? ctx.Conexao().Query(sql, &p) : core::db::ConsultaDecisiva(ctx.Conexao(), sql, &p);
  } catch (const core::db::DatabaseError& e) {
    if (!travar || !e.ConflitoBloqueio()) throw;
    // Another request holds the row: it is claiming the invoice to send it.
    RecusarSendoTransmitida(LerNota(ctx, chave, false).numero);
  }
  // A locked read may skip a row another request changed while it waited:
  // the call runs again.
  if (r.IsEmpty() && travar &&
      core::db::ExisteDecisivo(ctx.Conexao(), "SELECT 1 FROM TNOTA_FISCAL WHERE CHAVE = :CHAVE", &p)) {
    throw core::TExcecaoConflito("%s", core::kMensagemRegistroEmAlteracao);
  }
  if (r.IsEmpty()) throw core::TExcecoesWebService("Nota fiscal %d não encontrada.", chave);
  LinhaNota n;
  n.chave = chave;
  n.numero = static_cast<int>(r.AsInteger(0, 0));
  n.serie = static_cast<int>(r.AsInteger(0, 1));
  n.modelo = static_cast<int>(r.AsInteger(0, 2));
  n.empresa = static_cast<int>(r.AsInteger(0, 3));
  n.transmitida = r.AsInteger(0, 4) == 1;
  n.cancelada = r.AsInteger(0, 5) == 1;
  n.assinada = r.AsInteger(0, 6) == 1;
  n.chaveAcesso = core::Trim(r.AsText(0, 7));
  n.xml = r.AsText(0, 8);
  if (!r.IsNull(0, 9)) n.transmissaoAte = r.AsDateTime(0, 9);
  n.uf = core::Trim(r.AsText(0, 10));
  n.denegada = r.AsInteger(0, 11) == 1;
  n.statusDenegacao = static_cast<int>(r.AsInteger(0, 12));
  n.motivoDenegacao = r.AsText(0, 13);
  return n;
}

// The text every answer about a denied invoice carries.
std::string TextoDenegada(int numero, const std::string& chaveAcesso, int status, const std::string& motivo) {
  return core::Format(
      "A nota fiscal nº %d teve o uso denegado pela SEFAZ (%d - %s): a NF-e %s foi guardada com o protocolo da "
      "SEFAZ, e o número não pode ser usado de novo.",
      numero, status, motivo, chaveAcesso);
}

void ExigirNotaAberta(const LinhaNota& n) {
  if (n.denegada) {
    throw core::TExcecoesWebService("%s", TextoDenegada(n.numero, n.chaveAcesso, n.statusDenegacao, n.motivoDenegacao));
  }
  if (n.cancelada) throw core::TExcecoesWebService("A nota fiscal nº %d está cancelada.", n.numero);
  if (n.transmitida) throw core::TExcecoesWebService("A nota fiscal nº %d já foi transmitida.", n.numero);
}

// The invoice's batch; one is made and linked when the invoice has none,
// so that the stamp of the send always lands on a batch of the invoice.
int LoteDaNota(core::RequestContext& ctx, int chave) {
  core::Parametros p;
  p.ParamByName("NOTA_FISCAL").SetInteger(chave);
  const int lote = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_VinculoLoteNFE.SQLLocalizaLoteNFE", &p);
  return lote != 0 ? lote : CriarLoteNFe(ctx, chave);
}

// Runs `sql` and requires that it changed exactly one row.
void ExecutarUmaLinha(core::RequestContext& ctx, const char* sql, const core::Parametros& p, const std::string& erro) {
  if (ctx.Conexao().Execute(sql, &p) != 1) throw core::TExcecoesWebService("%s", erro);
}

void CarimbarLote(core::RequestContext& ctx, int lote, int status) {
  core::Parametros p;
  p.ParamByName("AGORA").SetDateTime(ctx.Agora());
  p.ParamByName("STATUS").SetInteger(status);
  p.ParamByName("LOTE").SetInteger(lote);
  ExecutarUmaLinha(ctx, "UPDATE TLOTES_NFE SET DDATA_HORA_TRANSMISSAO = :AGORA, NSTATUS = :STATUS WHERE CHAVE = :LOTE",
                   p, "Não foi possível gravar o lote " + std::to_string(lote) + " da nota fiscal.");
}

std::string NomeClasse(const std::exception& e) {
  if (dynamic_cast<const nfe::EKVTNFeResultadoIncerto*>(&e)) return "EKVTNFeResultadoIncerto";
  if (dynamic_cast<const nfe::EKVTNFeException*>(&e)) return "EKVTNFeException";
  if (dynamic_cast<const nfe::EKVTDFeException*>(&e)) return "EKVTDFeException";
  if (dynamic_cast<const core::TExcecoesWebService*>(&e)) return "TExcecoesWebService";
  return "Exception";
}

// What the client reads of a note the schema refused: the writer's alerts,
// or, when the writer found nothing to name, where the cause is.
// The component's text is one line: its title, then ": " and the alerts'
// sentences when there are any.
std::string MensagemValidacao(const std::string& alertas) {
  if (alertas.find(": ") != std::string::npos) return alertas;
  const std::string titulo = core::Trim(alertas);
  return (titulo.empty() ? titulo : titulo + " ") +
         "O XML da nota não segue o leiaute da NF-e; a causa está no log do servidor.";
}

// Adds the invoice's document to the component, assembled from its rows,
// with the settings it travels under.
NFeMontada MontarDocumento(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chave) {
  TBD_NotaFiscal nota(ctx);
  nota.ObterCampos(chave);
  nfe::NotaFiscal& documento = componente.NotasFiscais().Add();
  const NFeMontada montada = MontarNFe(ctx, nota, documento.NFe, ctx.Agora(), ConfiguracaoEmissaoNFeAtual().baseTeste);
  documento.NFe.infNFe.SetVersao(4.0);
  componente.Configuracoes().WebServices().SetUF(montada.ufWebServices);
  componente.Configuracoes().Geral().SetFormaEmissao(montada.formaEmissao);
  return montada;
}

// Generates, signs and checks the assembled document; each failure is
// the message the clients know.
void AssinarEConferir(nfe::TKVTNFe& componente) {
  nfe::TNotasFiscais& notas = componente.NotasFiscais();
  notas.GerarNFe();
  notas.Assinar();
  try {
    notas.Validar();
  } catch (const std::exception& e) {
    // The client gets the writer's alerts as sentences, once each; the
    // schema validator's own text is for the log.
    core::AddLog("%s: %s", NomeClasse(e), notas[0].ErroValidacaoCompleto());
    throw core::TExcecoesWebService("%s", MensagemValidacao(notas[0].ErroValidacao()));
  }
  std::string erros;
  // One note: its line of sentences, without the list's line break.
  if (!notas.VerificarAssinatura(erros))
    throw core::TExcecoesWebService("%s", core::TextoEmUmaLinha(core::Trim(erros)));
  if (!notas.ValidarRegrasdeNegocios(erros)) throw core::TExcecoesWebService("%s", core::Trim(erros));
}

// A stored document back in the component, as it was signed.
nfe::NotaFiscal& CarregarDocumento(nfe::TKVTNFe& componente, const std::string& xml) {
  nfe::TNotasFiscais& notas = componente.NotasFiscais();
  notas.Clear();
  try {
    notas.LoadFromString(xml);
  } catch (const std::exception& e) {
    throw core::TExcecoesWebService("O XML da NF-e não pôde ser lido: %s", core::MensagemDaExcecao(e));
  }
  if (notas.Count() != 1) throw core::TExcecoesWebService("O XML deve conter exatamente uma NF-e.");
  return notas[0];
}

// The archive copy of a document already committed: a file that cannot be
// written is logged, never undoes what the database holds.
void ArquivarGravada(const std::string& chaveAcesso, const std::string& xml, const char* situacao) {
  try {
    GravarArquivoXML(NomeArquivoNFe(chaveAcesso), xml);
  } catch (const std::exception& e) {
    core::AddLog("NF-e %s %s e gravada no banco; o arquivo XML não foi gravado: %s", chaveAcesso, situacao, e.what());
  }
}

// The authorised document written in the connection's transaction: the
// batch stamped, the invoice row signed and transmitted with its key,
// emission, nfeProc and the totals the document carries.
void GravarAutorizada(core::RequestContext& ctx, int chave, int lote, int status, nfe::NotaFiscal& documento,
                      const std::string& chaveAcesso, core::DateTime emissao) {
  const nfe::TICMSTot& t = documento.NFe.Total.ICMSTot;
  CarimbarLote(ctx, lote, status);
  core::Parametros p;
  p.ParamByName("ACESSO").SetText(chaveAcesso);
  p.ParamByName("EMISSAO").SetDateTime(emissao);
  p.ParamByName("XML").SetMemo(documento.XMLOriginal());
  p.ParamByName("VBC").SetReal(t.vBC.ToDouble());
  p.ParamByName("VICMS").SetReal(t.vICMS.ToDouble());
  p.ParamByName("VBCST").SetReal(t.vBCST.ToDouble());
  p.ParamByName("VST").SetReal(t.vST.ToDouble());
  p.ParamByName("VPROD").SetReal(t.vProd.ToDouble());
  p.ParamByName("VFRETE").SetReal(t.vFrete.ToDouble());
  p.ParamByName("VSEG").SetReal(t.vSeg.ToDouble());
  p.ParamByName("VDESC").SetReal(t.vDesc.ToDouble());
  p.ParamByName("VII").SetReal(t.vII.ToDouble());
  p.ParamByName("VIPI").SetReal(t.vIPI.ToDouble());
  p.ParamByName("VPIS").SetReal(t.vPIS.ToDouble());
  p.ParamByName("VCOFINS").SetReal(t.vCOFINS.ToDouble());
  p.ParamByName("VOUTRO").SetReal(t.vOutro.ToDouble());
  p.ParamByName("VNF").SetReal(t.vNF.ToDouble());
  p.ParamByName("VTOTTRIB").SetReal(t.vTotTrib.ToDouble());
  p.ParamByName("CHAVE").SetInteger(chave);
  ExecutarUmaLinha(ctx,
                   "UPDATE TNOTA_FISCAL SET TCHAVE_ACESSO = :ACESSO, DDATA_HORA_EMISSAO = :EMISSAO, MXML = :XML,\r\n"
                   "       LASSINADA = 1, LTRANSMITIDA = 1, DTRANSMISSAO_ATE = NULL,\r\n"
                   "       NBASE_CALCULO_ICMS = :VBC, NVALOR_ICMS = :VICMS, NBASE_CALCULO_ST = :VBCST,\r\n"
                   "       NVALOR_ST = :VST, NVALOR_TOTAL_PRODUTOS = :VPROD, NVALOR_FRETE = :VFRETE,\r\n"
                   "       NVALOR_SEGURO = :VSEG, NVALOR_DESCONTO = :VDESC, NVALOR_II = :VII, NVALOR_IPI = :VIPI,\r\n"
                   "       NVALOR_PIS = :VPIS, NVALOR_COFINS = :VCOFINS, NVALOR_OUTROS = :VOUTRO,\r\n"
                   "       NVALOR_TOTAL = :VNF, NVALOR_TOTAL_TRIBUTOS = :VTOTTRIB\r\n"
                   " WHERE CHAVE = :CHAVE",
                   p, "Não foi possível gravar a nota fiscal " + std::to_string(chave) + ".");
}

// The denied document written in the connection's transaction, kept for
// good as an authorised one is: the batch stamped, the invoice row with its
// key, emission, the nfeProc with the denial protocol, the denial's status
// and reason. The number is spent: the invoice never goes again.
void GravarDenegada(core::RequestContext& ctx, int chave, int lote, nfe::NotaFiscal& documento,
                    const std::string& chaveAcesso, core::DateTime emissao) {
  const nfe::TProcNFe& proc = documento.NFe.procNFe;
  CarimbarLote(ctx, lote, proc.cStat);
  core::Parametros p;
  p.ParamByName("ACESSO").SetText(chaveAcesso);
  p.ParamByName("EMISSAO").SetDateTime(emissao);
  p.ParamByName("XML").SetMemo(documento.XMLOriginal());
  p.ParamByName("STATUS").SetInteger(proc.cStat);
  p.ParamByName("MOTIVO").SetText(std::string(core::TrechoCaracteres(proc.xMotivo, 0, 255)));
  p.ParamByName("CHAVE").SetInteger(chave);
  ExecutarUmaLinha(ctx,
                   "UPDATE TNOTA_FISCAL SET TCHAVE_ACESSO = :ACESSO, DDATA_HORA_EMISSAO = :EMISSAO, MXML = :XML,\r\n"
                   "       LASSINADA = 1, LDENEGADA = 1, NSTATUS_DENEGACAO = :STATUS,\r\n"
                   "       TMOTIVO_DENEGACAO = :MOTIVO, DTRANSMISSAO_ATE = NULL\r\n"
                   " WHERE CHAVE = :CHAVE",
                   p, "Não foi possível gravar a nota fiscal " + std::to_string(chave) + ".");
}

// The authorised document stored and committed, then archived: a file
// that cannot be written is logged, the document stays in MXML.
void ArmazenarAutorizada(core::RequestContext& ctx, int chave, int lote, int status, nfe::NotaFiscal& documento,
                         const std::string& chaveAcesso, core::DateTime emissao) {
  EmTransacao(ctx, [&] { GravarAutorizada(ctx, chave, lote, status, documento, chaveAcesso, emissao); });
  ArquivarGravada(chaveAcesso, documento.XMLOriginal(), "autorizada");
}

// The denied document stored and committed, then archived.
void ArmazenarDenegada(core::RequestContext& ctx, int chave, int lote, nfe::NotaFiscal& documento,
                       const std::string& chaveAcesso, core::DateTime emissao) {
  EmTransacao(ctx, [&] { GravarDenegada(ctx, chave, lote, documento, chaveAcesso, emissao); });
  ArquivarGravada(chaveAcesso, documento.XMLOriginal(), "denegada");
}

// The send claimed, not finished: the claim is let go so that a later call
// may consult the authority; with `limpar` the pending document goes too
// (the authority refused it, the invoice is open for correction).
void EncerrarTentativa(core::RequestContext& ctx, int chave, bool limpar) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  EmTransacao(ctx, [&] {
    ctx.Conexao().Execute(limpar ? "UPDATE TNOTA_FISCAL SET DTRANSMISSAO_ATE = NULL, LASSINADA = 0, "
                                   "TCHAVE_ACESSO = NULL, MXML = NULL WHERE CHAVE = :CHAVE"
                                 : "UPDATE TNOTA_FISCAL SET DTRANSMISSAO_ATE = NULL WHERE CHAVE = :CHAVE",
                          &p);
  });
}

enum class Desfecho { Autorizada, Denegada, Recusada, Pendente };

struct Resultado {
  Desfecho desfecho = Desfecho::Pendente;
  std::string mensagem;
  // The note the authority holds under another key, taken as this
  // invoice's (its component holds the document with the protocol).
  std::unique_ptr<nfe::TKVTNFe> adotada;
};

// The "Envio NFe" text of a batch that ended without an authorised note.
std::string TextoRetorno(nfe::TKVTNFe& componente) {
  nfe::TNFeRetRecepcao& r = componente.WebServices().Retorno();
  return core::Format(
      "Envio NFe\r\ntpAmb: %s\r\nverAplic: %s\r\ncStat: %s\r\ncUF: %s\r\nxMotivo: %s\r\ncMsg: %s\r\nxMsg: %s\r\n"
      "Recibo: %s\r\nProtocolo: %s",
      std::to_string(componente.Configuracoes().WebServices().AmbienteCodigo()), r.verAplic(),
      std::to_string(r.cStat()), std::to_string(r.cUF()), r.xMotivo(), std::to_string(r.cMsg()), r.xMsg(), r.Recibo(),
      r.Protocolo());
}

// Sends the component's one document as batch `lote`, the receipt
// committed on the batch before the result is asked.
Resultado Enviar(core::RequestContext& ctx, nfe::TKVTNFe& componente, int lote) {
  nfe::NotaFiscal& documento = componente.NotasFiscais()[0];
  bool recebido = false;
  ctx.MarcarEfeitoExterno();  // a note sent is never sent again by a rerun
  try {
    // Signed and checked already (or loaded as it was stored): it leaves
    // exactly as committed, never generated again under a new key.
    componente.WebServices().Envia(lote, false, false, [&](const std::string& recibo) {
      core::Parametros p;
      p.ParamByName("RECIBO").SetText(recibo);
      p.ParamByName("LOTE").SetInteger(lote);
      EmTransacao(ctx, [&] {
        ExecutarUmaLinha(ctx, "UPDATE TLOTES_NFE SET TRECIBO = :RECIBO WHERE CHAVE = :LOTE", p,
                         "Não foi possível gravar o recibo do lote " + std::to_string(lote) + ".");
      });
      recebido = true;
    });
  } catch (const nfe::EKVTNFeResultadoIncerto& e) {
    return {Desfecho::Pendente, e.what()};
  } catch (const nfe::EKVTDFeException& e) {
    // Refused, unless the authority does not know the document (217) or it
    // took the batch and nothing says what became of the document.
    const int cStat = documento.cStat();
    if (cStat == kNaoConsta || (recebido && cStat == 0)) return {Desfecho::Pendente, e.what()};
    core::AddLog("%s: %s", NomeClasse(e), std::string(e.what()));
    return {Desfecho::Recusada, e.what()};
  } catch (const std::exception& e) {
    // The batch may be with the authority (the receipt could not be kept).
    return {Desfecho::Pendente, core::MensagemDaExcecao(e)};
  }
  // Only the authority's protocol of this key, environment and digest
  // authorises or denies it.
  if (documento.Autorizada()) return {Desfecho::Autorizada, {}};
  if (documento.Denegada()) return {Desfecho::Denegada, {}};
  if (!documento.Confirmada()) return {Desfecho::Pendente, TextoRetorno(componente)};
  return {Desfecho::Recusada, TextoRetorno(componente)};
}

// A pending document: what the authority holds of its key decides; one it
// does not know is sent again as it was stored.
Resultado Retomar(core::RequestContext& ctx, nfe::TKVTNFe& componente, int lote) {
  nfe::NotaFiscal& documento = componente.NotasFiscais()[0];
  int cStat = 0;
  std::string motivo;
  ctx.MarcarEfeitoExterno();
  try {
    nfe::TNFeConsulta& consulta = componente.WebServices().Consulta();
    consulta.SetNFeChave(documento.NumID());
    consulta.Executar();
    cStat = consulta.cStat();
    motivo = consulta.XMotivo();
  } catch (const std::exception& e) {
    return {Desfecho::Pendente, core::MensagemDaExcecao(e)};
  }
  if (documento.Autorizada()) return {Desfecho::Autorizada, {}};
  if (documento.Denegada()) return {Desfecho::Denegada, {}};
  if (cStat == kNaoConsta) return Enviar(ctx, componente, lote);
  // A status without the protocol of this key and digest settles nothing.
  if (documento.DigestDivergente || documento.AmbienteDivergente()) motivo = documento.Msg;
  return {Desfecho::Pendente, std::to_string(cStat) + " - " + motivo};
}

// The key an authority names in a duplicate's reason ("[chNFe:<key>]");
// empty when it names none.
std::string ChaveNomeada(const std::string& motivo) {
  const std::size_t de = motivo.find("chNFe:");
  if (de == std::string::npos) return {};
  const std::string chave = core::Trim(motivo.substr(de + 6, 45)).substr(0, 44);
  return chave.size() == 44 && core::SomenteNumeros(chave, false) == chave ? chave : std::string();
}

// The same note: number, series, model, emitter, recipient and values.
bool MesmaNota(const nfe::TNFe& a, const nfe::TNFe& b) {
  const nfe::TICMSTot& ta = a.Total.ICMSTot;
  const nfe::TICMSTot& tb = b.Total.ICMSTot;
  return a.Ide.nNF == b.Ide.nNF && a.Ide.serie == b.Ide.serie && a.Ide.modelo == b.Ide.modelo &&
         core::SomenteNumeros(a.Emit.CNPJCPF, false) == core::SomenteNumeros(b.Emit.CNPJCPF, false) &&
         core::SomenteNumeros(a.Dest.CNPJCPF, false) == core::SomenteNumeros(b.Dest.CNPJCPF, false) &&
         ta.vNF == tb.vNF && ta.vProd == tb.vProd && a.Det.size() == b.Det.size();
}

// A duplicate (539, or 204) that names another key: the authority holds
// this number under that key. The held note is this invoice's when the
// archive keeps its document, the authority's protocol of that key is that
// document's (key, environment, digest) and the document is the same note
// as the one sent; then it is adopted, authorised or denied as the
// authority says. Otherwise the refusal names both keys.
Resultado ResolverDuplicidade(core::RequestContext& ctx, nfe::TKVTNFe& componente, const LinhaNota& n,
                              Resultado recusa) {
  const nfe::NotaFiscal& enviada = componente.NotasFiscais()[0];
  const int cStat = enviada.cStat();
  if (cStat != kDuplicidadeOutraChave && cStat != kDuplicidade) return recusa;
  const std::string mantida = ChaveNomeada(enviada.NFe.procNFe.xMotivo);
  if (mantida.empty() || mantida == enviada.NumID()) return recusa;

  const std::string arquivada = LerArquivoXML(NomeArquivoNFe(mantida));
  if (!arquivada.empty()) {
    std::unique_ptr<nfe::TKVTNFe> outra = CriarComponenteNFe(ctx);
    ConfigurarCertificadoDaEmpresa(ctx, *outra, n.empresa);
    outra->Configuracoes().WebServices().SetUF(n.uf);
    try {
      nfe::NotaFiscal& documento = CarregarDocumento(*outra, arquivada);
      documento.LimparProtocolo();
      if (documento.NumID() == mantida && documento.VerificarAssinatura() && MesmaNota(documento.NFe, enviada.NFe)) {
        nfe::TNFeConsulta& consulta = outra->WebServices().Consulta();
        consulta.SetNFeChave(mantida);
        consulta.Executar();
        if (documento.Autorizada() || documento.Denegada()) {
          const Desfecho d = documento.Autorizada() ? Desfecho::Autorizada : Desfecho::Denegada;
          return {d, {}, std::move(outra)};
        }
      }
    } catch (const std::exception& e) {
      core::AddLog("NF-e %s: a chave %s que a SEFAZ indicou não pôde ser conferida: %s", enviada.NumID(), mantida,
                   e.what());
    }
  }
  recusa.mensagem = core::Format(
      "A SEFAZ já tem o número %d da série %d sob a chave %s, que não é a desta nota fiscal; a NF-e enviada tem a "
      "chave %s.\r\n%s",
      n.numero, n.serie, mantida, enviada.NumID(), recusa.mensagem);
  return recusa;
}

}  // namespace

std::string TransmitirNFe(core::RequestContext& ctx, int chave) {
  std::unique_ptr<nfe::TKVTNFe> componente = CriarComponenteNFe(ctx);
  // The polling of the settings' section "NFE" is bounded, and the claim
  // below lasts as long as all of it may take.
  nfe::TWebServicesConf& ws = componente->Configuracoes().WebServices();

  // Claimed under the row lock; the pending document committed before it
  // leaves.
  LinhaNota n;
  int lote = 0;
  core::DateTime emissao;
  {
    core::db::TransactionScope t(ctx.Conexao());
    n = LerNota(ctx, chave, true);
    ExigirNotaAberta(n);
    const core::DateTime agora = ctx.Agora();
    if (n.transmissaoAte && *n.transmissaoAte > agora) RecusarSendoTransmitida(n.numero);
    // A new document is prepared and checked before anything is written
    // for it; a pending one leaves as it was stored.
    if (n.Pendente()) {
      ConfigurarCertificadoDaEmpresa(ctx, *componente, n.empresa);
    } else {
      emissao = PrepararNFe(ctx, *componente, chave).emissao;
    }
    lote = LoteDaNota(ctx, chave);
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(chave);
    p.ParamByName("ATE").SetDateTime(agora + DuracaoMaximaEnvioDias(*componente));
    if (n.Pendente()) {
      nfe::NotaFiscal& documento = CarregarDocumento(*componente, n.xml);
      ws.SetUF(n.uf);
      componente->Configuracoes().Geral().SetFormaEmissao(documento.NFe.Ide.tpEmis);
      emissao = documento.NFe.Ide.dEmi;
      ctx.Conexao().Execute("UPDATE TNOTA_FISCAL SET DTRANSMISSAO_ATE = :ATE WHERE CHAVE = :CHAVE", &p);
    } else {
      nfe::NotaFiscal& documento = componente->NotasFiscais()[0];
      n.chaveAcesso = documento.NumID();
      p.ParamByName("ACESSO").SetText(n.chaveAcesso);
      p.ParamByName("XML").SetMemo(documento.XMLAssinado());
      ctx.Conexao().Execute(
          "UPDATE TNOTA_FISCAL SET DTRANSMISSAO_ATE = :ATE, TCHAVE_ACESSO = :ACESSO, MXML = :XML, LASSINADA = 1 "
          "WHERE CHAVE = :CHAVE",
          &p);
    }
    ConfirmarAntesDoEnvio(ctx, t);
  }

  Resultado r = n.Pendente() ? Retomar(ctx, *componente, lote) : Enviar(ctx, *componente, lote);
  if (r.desfecho == Desfecho::Recusada) r = ResolverDuplicidade(ctx, *componente, n, std::move(r));
  // A note adopted from the authority's duplicate is stored as it was
  // authorised, under its own key and emission.
  nfe::NotaFiscal& documento = (r.adotada ? *r.adotada : *componente).NotasFiscais()[0];
  if (r.adotada) {
    n.chaveAcesso = documento.NumID();
    emissao = documento.NFe.Ide.dEmi;
  }
  switch (r.desfecho) {
    case Desfecho::Autorizada: {
      ArmazenarAutorizada(ctx, chave, lote, documento.cStat(), documento, n.chaveAcesso, emissao);
      return n.chaveAcesso;
    }
    case Desfecho::Denegada: {
      ArmazenarDenegada(ctx, chave, lote, documento, n.chaveAcesso, emissao);
      const nfe::TProcNFe& proc = documento.NFe.procNFe;
      throw core::TExcecoesWebService("%s", TextoDenegada(n.numero, n.chaveAcesso, proc.cStat, proc.xMotivo));
    }
    case Desfecho::Recusada: EncerrarTentativa(ctx, chave, true); throw core::TExcecoesWebService("%s", r.mensagem);
    case Desfecho::Pendente: break;
  }
  EncerrarTentativa(ctx, chave, false);
  throw core::TExcecoesWebService(
      "A nota fiscal nº %d ficou pendente: o resultado do envio da NF-e %s não é conhecido. Transmita-a de novo "
      "para consultar a SEFAZ; ela não será gerada de novo.\r\n%s",
      n.numero, n.chaveAcesso, r.mensagem);
}

NFeMontada PrepararNFe(core::RequestContext& ctx, nfe::TKVTNFe& componente, int chave) {
  ConfigurarCertificadoDaEmpresa(ctx, componente, LerNota(ctx, chave, false).empresa);
  const NFeMontada montada = MontarDocumento(ctx, componente, chave);
  AssinarEConferir(componente);
  return montada;
}

std::string GerarXMLNFe(core::RequestContext& ctx, int chave) {
  const LinhaNota n = LerNota(ctx, chave, false);
  std::unique_ptr<nfe::TKVTNFe> componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, n.empresa);
  MontarDocumento(ctx, *componente, chave);
  componente->NotasFiscais().GerarNFe();
  return componente->NotasFiscais()[0].GerarXML();
}

namespace {

// The document must be this invoice's: its number, series and model, the
// invoice's company as emitter, and a key that is the document's own (made
// of its fields) and carries the company's CNPJ and the invoice's model,
// series and number (digits 7-20, 21-22, 23-25 and 26-34).
void ExigirDocumentoDaNota(const LinhaNota& n, nfe::NotaFiscal& documento, const std::string& acesso,
                           const std::string& cnpj) {
  if (documento.NumID() != acesso || (!n.chaveAcesso.empty() && n.chaveAcesso != acesso)) {
    throw core::TExcecoesWebService("O XML enviado não é o da NF-e de chave %s da nota fiscal nº %d.", acesso,
                                    n.numero);
  }
  const nfe::TIde& ide = documento.NFe.Ide;
  if (ide.nNF != n.numero || ide.serie != n.serie || ide.modelo != n.modelo) {
    throw core::TExcecoesWebService("O XML enviado não é o da nota fiscal nº %d.", n.numero);
  }
  const std::string emitente = core::SomenteNumeros(documento.NFe.Emit.CNPJCPF, false);
  if (emitente != cnpj) {
    throw core::TExcecoesWebService("O emitente da NF-e (CNPJ %s) não é a empresa da nota fiscal nº %d (CNPJ %s).",
                                    core::TextoParaMensagem(emitente), n.numero, cnpj);
  }
  if (acesso.substr(6, 14) != cnpj || std::stoi(acesso.substr(20, 2)) != n.modelo ||
      std::stoi(acesso.substr(22, 3)) != n.serie || std::stoi(acesso.substr(25, 9)) != n.numero ||
      !documento.ConferirChaveAcesso()) {
    throw core::TExcecoesWebService(
        "A chave de acesso %s não é a da nota fiscal nº %d: ela deve trazer o CNPJ %s da empresa, o modelo %d, a "
        "série %d e o número %d da nota.",
        acesso, n.numero, cnpj, n.modelo, n.serie, n.numero);
  }
}

// The note's one signature verifies, is the one its digest was read from
// (what the authority's digest is compared with) and is the company's.
// From then on the note (its text and what is read of it) is the verified
// NFe element serialised from the parse, with the protocol the client
// handed back: what the client wrote around it is neither read nor kept.
void ExigirAssinaturaDaNota(nfe::TKVTNFe& componente, nfe::NotaFiscal& documento, std::string_view xml,
                            const std::string& cnpj) {
  std::string erro;
  nfe::AssinaturaConferida conferida;
  // The whole text the reader read is what is checked. Anything inside NFe
  // beside infNFe, infNFeSupl and the Signature is refused naming it.
  if (!nfe::VerificarAssinaturaXML(xml, {.docElement = "NFe", .infElement = "infNFe"}, erro, &conferida)) {
    throw core::TExcecoesWebService("A assinatura do XML da NF-e não confere: %s", erro);
  }
  if (!nfe::MesmoDigest(documento.NFe.signature.DigestValue, conferida.digest)) {
    throw core::TExcecoesWebService("O DigestValue lido da NF-e %s não é o da assinatura verificada.",
                                    documento.NumID());
  }
  ExigirAssinanteDaEmpresa(componente, conferida.certificado, cnpj, "da NF-e " + documento.NumID());
  nfe::TProcNFe protocolo;
  protocolo.Assign(documento.NFe.procNFe);
  documento.LerXML(conferida.elemento);
  documento.NFe.procNFe.Assign(protocolo);
}

// Whether the invoice keeps already, authorised or denied, this very
// result: the same key and the same protocol of the authority.
bool MesmoResultadoGravado(core::RequestContext& ctx, const LinhaNota& n, const nfe::NotaFiscal& documento) {
  if (n.cancelada || (!n.transmitida && !n.denegada) || n.chaveAcesso != documento.NumID()) return false;
  if (n.denegada != documento.Denegada()) return false;
  std::unique_ptr<nfe::TKVTNFe> componente = CriarComponenteNFe(ctx);
  componente->NotasFiscais().LoadFromString(n.xml);
  return componente->NotasFiscais().Count() == 1 &&
         componente->NotasFiscais()[0].NFe.procNFe.nProt == documento.NFe.procNFe.nProt;
}

}  // namespace

bool GravarDadosTransmissaoNFe(core::RequestContext& ctx, int chave, int status, const std::string& chaveAcesso,
                               const std::string& xml) {
  const std::string acesso = core::Trim(chaveAcesso);
  // A batch takes a status only from an answer of the authority that it
  // confirms for a note of that batch: a status alone speaks for nothing.
  if (acesso.empty()) {
    throw core::TExcecoesWebService(
        "Informe a chave de acesso e o XML da NF-e da nota fiscal %d: o status %d do lote só é gravado com a "
        "resposta da SEFAZ, confirmada por ela. Nada foi gravado.",
        chave, status);
  }

  // Checked before anything is written: the document must be this
  // invoice's, under the key given, signed by the company, with a protocol
  // of its own key, environment and digest that the authority confirms.
  ExigirChaveAcesso(acesso);
  const LinhaNota antes = LerNota(ctx, chave, false);
  const std::string cnpj = CNPJEmpresa(ctx, antes.empresa);
  std::unique_ptr<nfe::TKVTNFe> componente = CriarComponenteNFe(ctx);
  ConfigurarCertificadoDaEmpresa(ctx, *componente, antes.empresa);
  // The reader and the signature check read the same text.
  const std::string lido = DocumentoDoCliente(xml, "O XML da NF-e não pôde ser lido");
  nfe::NotaFiscal& documento = CarregarDocumento(*componente, lido);
  ExigirDocumentoDaNota(antes, documento, acesso, cnpj);
  ExigirAmbienteDoServidor(documento.NFe.Ide.tpAmb.Valor(), "da NF-e " + acesso);
  ExigirAssinaturaDaNota(*componente, documento, lido, cnpj);
  // What decides is what the verified element says.
  ExigirDocumentoDaNota(antes, documento, acesso, cnpj);
  ExigirAmbienteDoServidor(documento.NFe.Ide.tpAmb.Valor(), "da NF-e " + acesso);
  if (!documento.Autorizada() && !documento.Denegada()) {
    throw core::TExcecoesWebService("O XML enviado não traz a autorização da NF-e %s (status %d).", acesso,
                                    documento.cStat());
  }
  // The same result again (its reply lost on the way back) answers as the
  // first did; any other is refused on an invoice the authority decided.
  if (MesmoResultadoGravado(ctx, antes, documento)) return false;
  ExigirNotaAberta(antes);
  ConfirmarNFeDoCliente(ctx, *componente, documento);
  ExigirLeiauteGuardado(*componente, documento.XMLOriginal(), "procNFe_v4.00", "da NF-e " + acesso);

  // Locked and read again: another request may have stored or claimed it
  // while the authority answered (the same result stored meanwhile by a
  // twin call is a repeat).
  bool repetida = false;
  EmTransacao(ctx, [&] {
    const LinhaNota n = LerNota(ctx, chave, true);
    repetida = MesmoResultadoGravado(ctx, n, documento);
    if (repetida) return;
    ExigirNotaAberta(n);
    if (n.transmissaoAte && *n.transmissaoAte > ctx.Agora()) RecusarSendoTransmitida(n.numero);
    ExigirDocumentoDaNota(n, documento, acesso, cnpj);
    const int lote = LoteDaNota(ctx, chave);
    // Emitted when the signed note says, as the server's own notes are.
    const core::DateTime emissao = documento.NFe.Ide.dEmi;
    // What the authority said: a denial is kept as the server keeps its own.
    if (documento.Denegada()) {
      GravarDenegada(ctx, chave, lote, documento, acesso, emissao);
    } else {
      GravarAutorizada(ctx, chave, lote, documento.cStat(), documento, acesso, emissao);
    }
  });
  if (repetida) return false;
  ArquivarGravada(acesso, documento.XMLOriginal(), documento.Denegada() ? "denegada" : "autorizada");
  return true;
}

}  // namespace kvt::commerce
