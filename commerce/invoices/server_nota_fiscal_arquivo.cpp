#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/emails_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/server_nota_fiscal.h"
#include "core/db/connection.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/json_text.h"
#include "core/params/parametros.h"
#include "core/tables/colunas_estado.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "nfe/model/codes/chave_acesso.h"

namespace kvt::commerce {

namespace {

// The archive's text of a file of an invoice that may not have been
// transmitted: no access key, no file.
std::string LerXMLNFe(const std::string& chaveAcesso) {
  return chaveAcesso.empty() ? std::string() : LerArquivoXML(NomeArquivoNFe(chaveAcesso));
}
std::string LerXMLCancelamento(const std::string& chaveAcesso) {
  return chaveAcesso.empty() ? std::string() : LerArquivoXML(NomeArquivoCancelamento(chaveAcesso));
}
std::string LerXMLCCe(const std::string& chaveAcesso, int sequencia) {
  return chaveAcesso.empty() ? std::string() : LerArquivoXML(NomeArquivoCCe(sequencia, chaveAcesso));
}

// The invoice of a method that needs its documents: one not transmitted
// yet has none.
DadosNotaArquivo NotaTransmitida(core::RequestContext& ctx, int chave) {
  DadosNotaArquivo nota = LerDadosNotaArquivo(ctx, chave);
  if (nota.chaveAcesso.empty()) {
    throw core::TExcecoesWebService("A nota fiscal nº %d ainda não foi transmitida.", nota.numero);
  }
  return nota;
}

// The correction letters' sequences of the invoices of a period, newest
// letter first, by invoice: one query for the whole period rather than one
// per invoice.
std::map<int, std::vector<int>> CartasCorrecaoPeriodo(core::RequestContext& ctx, const core::Parametros& periodo) {
  const core::db::RowSet linhas = ctx.Conexao().Query(
      "SELECT CC.NCHNOTA_FISCAL, CC.NSEQUENCIA\r\n"
      "  FROM TCARTAS_CORRECAO_NFE CC\r\n"
      " INNER JOIN TNOTA_FISCAL NF ON NF.CHAVE = CC.NCHNOTA_FISCAL\r\n"
      " WHERE NF.NCHEMPRESA = :EMPRESA\r\n"
      "   AND NF.DDATA_HORA_EMISSAO >= :DATA_INICIAL\r\n"
      "   AND NF.DDATA_HORA_EMISSAO < :DATA_FINAL + 1\r\n"
      " ORDER BY CC.NCHNOTA_FISCAL, CC.DDATA_HORA_CORRECAO DESC, CC.NSEQUENCIA DESC",
      &periodo);
  std::map<int, std::vector<int>> cartas;
  for (std::size_t i = 0; i < linhas.RecordCount(); ++i) {
    cartas[static_cast<int>(linhas.AsInteger(i, 0))].push_back(static_cast<int>(linhas.AsInteger(i, 1)));
  }
  return cartas;
}

// The documents of an invoice of a period with a sound key: the NF-e file,
// the letters newest first, the cancellation when it was cancelled.
struct DocumentosNota {
  std::string acesso;
  std::string nfe;
  std::vector<std::string> cartas;
  std::string cancelamento;  // empty unless cancelled
  std::string protocolo;
};

constexpr char kRespostaXMLsPeriodo[] = "TdmServerNotaFiscal.XMLsNotasFiscaisPeriodo";
constexpr char kPecaPeriodoMenor[] = "Peça menos de cada vez: um período menor ou menos notas de uma vez.";

// The period's listing, one JSON array of an object per invoice, made a few
// invoices at a time as the connection takes them: a period runs to
// megabytes, which are never held whole, and the files are read while the
// pieces before them travel.
class PedacosXMLsPeriodo : public rest::CorpoEmPedacos {
 public:
  PedacosXMLsPeriodo(std::vector<DocumentosNota> notas, std::unique_ptr<PastaArquivoXML> pasta)
      : notas_(std::move(notas)), pasta_(std::move(pasta)) {
    // A piece ends past its size by at most one invoice.
    pedaco_.reserve(2 * kTamanhoPedaco);
  }

  std::string_view Proximo() override {
    pedaco_.clear();
    if (fim_) return {};
    if (proxima_ == 0) pedaco_ += '[';
    while (proxima_ < notas_.size() && pedaco_.size() < kTamanhoPedaco) Acrescentar(notas_[proxima_++]);
    if (proxima_ == notas_.size()) {
      pedaco_ += ']';
      fim_ = true;
    }
    // A file that grew after the list was measured stops the reply short
    // rather than let it pass the bound.
    enviados_ += pedaco_.size();
    core::ConferirTamanhoResposta(enviados_, kRespostaXMLsPeriodo, kPecaPeriodoMenor);
    return pedaco_;
  }

 private:
  // Big enough that a chunk's framing and its write are little beside it,
  // small enough that the first bytes leave soon and stay in the cache.
  static constexpr std::size_t kTamanhoPedaco = 64 * 1024;

  // The invoice's object; nothing when its NF-e file is missing, no
  // protocol pair when its cancellation file is.
  void Acrescentar(const DocumentosNota& d) {
    if (!pasta_->Ler(d.nfe, texto_)) return;
    pedaco_ += algumaNota_ ? ",{" : "{";
    algumaNota_ = true;
    core::AppendJsonString(pedaco_, d.acesso);
    pedaco_ += ":[";
    core::AppendJsonString(pedaco_, texto_);
    for (const std::string& carta : d.cartas) {
      if (!pasta_->Ler(carta, texto_)) continue;
      pedaco_ += ',';
      core::AppendJsonString(pedaco_, texto_);
    }
    if (d.cancelamento.empty()) {
      pedaco_ += "],\"protocolo_cancelamento\":\"\"}";
    } else if (pasta_->Ler(d.cancelamento, texto_)) {
      pedaco_ += ',';
      core::AppendJsonString(pedaco_, texto_);
      pedaco_ += "],\"protocolo_cancelamento\":";
      core::AppendJsonString(pedaco_, d.protocolo);
      pedaco_ += '}';
    } else {
      pedaco_ += "]}";
    }
  }

  std::vector<DocumentosNota> notas_;
  std::unique_ptr<PastaArquivoXML> pasta_;
  std::size_t proxima_ = 0;  // the next invoice to write
  bool algumaNota_ = false;
  bool fim_ = false;
  std::size_t enviados_ = 0;
  std::string pedaco_;
  std::string texto_;  // the file being written, its room kept from file to file
};

// The listing is held to the answer bound before its first byte leaves.
// The files' sizes settle most lists at once, each byte of a file taking
// one to six on the wire and the rest of an invoice's object a little;
// only a list between the two bounds is written once, without being kept,
// to count what it sends.
void ConferirTamanhoXMLsPeriodo(const std::vector<DocumentosNota>& notas, const PastaArquivoXML& pasta) {
  const std::size_t limite = core::TamanhoMaximoResposta();
  std::uintmax_t arquivos = 0;
  std::uintmax_t moldura = 2;
  for (const DocumentosNota& d : notas) {
    arquivos += pasta.Tamanho(d.nfe) + pasta.Tamanho(d.cancelamento);
    for (const std::string& carta : d.cartas) arquivos += pasta.Tamanho(carta);
    moldura += 64 + 6 * (d.acesso.size() + d.protocolo.size()) + 3 * d.cartas.size();
  }
  if (arquivos > limite) core::RecusarRespostaGrande(kRespostaXMLsPeriodo, kPecaPeriodoMenor);
  if (6 * arquivos + moldura <= limite) return;
  PedacosXMLsPeriodo medida(notas, std::make_unique<PastaArquivoXML>());
  while (!medida.Proximo().empty()) {
  }
}

}  // namespace

std::string TdmServerNotaFiscal::XMLNFe(int ANotaFiscal) {
  return LerXMLNFe(LerDadosNotaArquivo(Contexto(), ANotaFiscal).chaveAcesso);
}

std::string TdmServerNotaFiscal::XMLCancelamentoNFe(int ANotaFiscal) {
  return LerXMLCancelamento(LerDadosNotaArquivo(Contexto(), ANotaFiscal).chaveAcesso);
}

std::string TdmServerNotaFiscal::XMLCCe(int ACartaCorrecao) {
  core::Parametros p;
  p.ParamByName("CARTA_CORRECAO").SetInteger(ACartaCorrecao);
  core::TKVTClientDataSet carta =
      core::ConsultarClasseMetodo(Contexto(), "TBD_CartaCorrecaoNFE.SQLNotaFiscalCartaCorrecao", &p);
  if (carta.IsEmpty()) return {};
  carta.First();
  return LerXMLCCe(core::Trim(carta.GetStr("TCHAVE_ACESSO")), carta.GetInt("NSEQUENCIA"));
}

rest::ResultadoRest TdmServerNotaFiscal::XMLsNotasFiscaisPeriodo(int AEmpresa, core::DateTime ADataInicial,
                                                                 core::DateTime ADataFinal) {
  core::RequestContext& ctx = Contexto();
  core::Parametros periodo;
  periodo.ParamByName("EMPRESA").SetInteger(AEmpresa);
  periodo.ParamByName("DATA_INICIAL").SetDate(ADataInicial.DatePart());
  periodo.ParamByName("DATA_FINAL").SetDate(ADataFinal.DatePart());
  core::TKVTClientDataSet notas = core::ConsultarClasseMetodo(ctx, "TBD_NotaFiscal.SQLNotasFiscaisPeriodo", &periodo);
  const std::map<int, std::vector<int>> cartas = CartasCorrecaoPeriodo(ctx, periodo);
  // Opened here: a missing archive is the method's error, before any reply.
  auto pasta = std::make_unique<PastaArquivoXML>();

  std::vector<DocumentosNota> lista;
  const std::size_t campoChave = notas.FieldIndex("CHAVE");
  const std::size_t campoAcesso = notas.FieldIndex("TCHAVE_ACESSO");
  const std::size_t campoCancelada = notas.FieldIndex("LCANCELADA");
  const std::size_t campoProtocolo = notas.FieldIndex("TPROTOCOLO_CANCELAMENTO");
  for (notas.First(); !notas.Eof(); notas.Next()) {
    DocumentosNota d;
    d.acesso = core::Trim(notas.FieldValue(campoAcesso).AsText());
    // A row without a sound key has no file in the archive.
    if (!nfe::ValidarChaveAcesso(d.acesso)) continue;
    d.nfe = NomeArquivoNFe(d.acesso);
    const auto letras = cartas.find(static_cast<int>(notas.FieldValue(campoChave).AsInteger()));
    if (letras != cartas.end()) {
      for (int sequencia : letras->second) d.cartas.push_back(NomeArquivoCCe(sequencia, d.acesso));
    }
    if (notas.FieldValue(campoCancelada).AsInteger() == 1) {
      d.cancelamento = NomeArquivoCancelamento(d.acesso);
      d.protocolo = core::Trim(notas.FieldValue(campoProtocolo).AsText());
    }
    lista.push_back(std::move(d));
  }
  ConferirTamanhoXMLsPeriodo(lista, *pasta);
  // The files are read as the reply goes out, after the module and its
  // connection are let go.
  return rest::ResultadoRest::Pedacos(std::make_unique<PedacosXMLsPeriodo>(std::move(lista), std::move(pasta)));
}

bool TdmServerNotaFiscal::GravarXMLBD(int ANotaFiscal) {
  core::RequestContext& ctx = Contexto();
  const DadosNotaArquivo dados = NotaTransmitida(ctx, ANotaFiscal);
  const std::string nome = NomeArquivoNFe(dados.chaveAcesso);
  std::error_code erro;
  if (!std::filesystem::is_regular_file(PastaXMLs() / nome, erro)) {
    throw core::TExcecoesWebService("O arquivo %s não existe no servidor.", nome);
  }
  const std::string xml = LerArquivoXML(nome);
  core::db::TransactionScope transacao(ctx.Conexao());
  TBD_NotaFiscal nota(ctx);
  nota.ObterCampos(ANotaFiscal);
  core::TKVTClientDataSet& linha = nota.CDS();
  linha.SetFieldValue(linha.FieldIndex("MXML"), core::Value(xml));
  const bool gravada = core::GravarComEstado(ctx, nota);
  transacao.Finish(gravada);
  return gravada;
}

bool TdmServerNotaFiscal::EnviarEmailNFe(int ANotaFiscal, const std::string& AEmailDestino) {
  const DadosNotaArquivo nota = NotaTransmitida(Contexto(), ANotaFiscal);
  const bool cancelada = nota.cancelada && !nota.protocoloCancelamento.empty();
  EmailNFe email;
  email.assunto = core::Format("NFe%s Nº %d", cancelada ? " CANCELADA" : "", nota.numero);
  email.corpo = core::Format("Segue anexo o XML da NFe Nº %d.", nota.numero);
  if (cancelada) email.arquivos.push_back(NomeArquivoCancelamento(nota.chaveAcesso));
  email.arquivos.push_back(NomeArquivoNFe(nota.chaveAcesso));
  return EnviarEmailNotaFiscal(Contexto(), nota, AEmailDestino, email);
}

bool TdmServerNotaFiscal::EnviarEmailCancelamentoNFe(int ANotaFiscal, const std::string& AEmailDestino) {
  const DadosNotaArquivo nota = NotaTransmitida(Contexto(), ANotaFiscal);
  EmailNFe email;
  email.assunto = core::Format("Cancelamento - NFe Nº %d", nota.numero);
  email.corpo = core::Format("Segue anexo o XML de cancelamento da NFe Nº %d, chave de acesso Nº %s.", nota.numero,
                             nota.chaveAcesso);
  email.arquivos.push_back(NomeArquivoCancelamento(nota.chaveAcesso));
  return EnviarEmailNotaFiscal(Contexto(), nota, AEmailDestino, email);
}

bool TdmServerNotaFiscal::EnviarEmailCCe(int AChaveCCe, const std::string& AEmailDestino) {
  core::Parametros p;
  p.ParamByName("CHAVE").SetInteger(AChaveCCe);
  const core::db::RowSet carta = core::db::ConsultaDecisiva(
      Contexto().Conexao(), "SELECT NCHNOTA_FISCAL, NSEQUENCIA FROM TCARTAS_CORRECAO_NFE WHERE CHAVE = :CHAVE", &p);
  if (carta.IsEmpty()) throw core::TExcecoesWebService("Carta de correção %d não encontrada.", AChaveCCe);
  const DadosNotaArquivo nota = NotaTransmitida(Contexto(), static_cast<int>(carta.AsInteger(0, 0)));
  const int sequencia = static_cast<int>(carta.AsInteger(0, 1));
  EmailNFe email;
  email.assunto = core::Format("CCe - NFe Nº %d", nota.numero);
  email.corpo = core::Format("Segue anexo o XML da carta de correção eletrônica da NFe Nº %d, chave de acesso Nº %s.",
                             nota.numero, nota.chaveAcesso);
  email.arquivos.push_back(NomeArquivoCCe(sequencia, nota.chaveAcesso));
  email.arquivos.push_back(NomeArquivoRetornoCCe(sequencia, nota.chaveAcesso));
  return EnviarEmailNotaFiscal(Contexto(), nota, AEmailDestino, email);
}

void TdmServerNotaFiscal::RegistrarArquivo(rest::ClasseModulo<TdmServerNotaFiscal>& classe) {
  using M = TdmServerNotaFiscal;
  classe.Metodo<&M::XMLNFe>("XMLNFe")
      .Metodo<&M::XMLCancelamentoNFe>("XMLCancelamentoNFe")
      .Metodo<&M::XMLCCe>("XMLCCe")
      .Metodo<&M::XMLsNotasFiscaisPeriodo>("XMLsNotasFiscaisPeriodo")
      .Metodo<&M::GravarXMLBD>("GravarXMLBD")
      .Metodo<&M::EnviarEmailNFe>("EnviarEmailNFe")
      .Metodo<&M::EnviarEmailCancelamentoNFe>("EnviarEmailCancelamentoNFe")
      .Metodo<&M::EnviarEmailCCe>("EnviarEmailCCe");
}

}  // namespace kvt::commerce
