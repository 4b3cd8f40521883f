#include <filesystem>
#include <map>
#include <vector>

#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/emails_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/invoices/server_nota_fiscal.h"
#include "core/db/connection.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/json/json_text.h"
#include "core/params/parametros.h"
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
  const PastaArquivoXML pasta;

  // The documents of each invoice with a sound key: the NF-e file, the
  // letters newest first, the cancellation when it was cancelled.
  struct Documentos {
    std::string acesso;
    std::string nfe;
    std::vector<std::string> cartas;
    std::string cancelamento;  // empty unless cancelled
    std::string protocolo;
  };
  std::vector<Documentos> lista;
  const std::size_t campoChave = notas.FieldIndex("CHAVE");
  const std::size_t campoAcesso = notas.FieldIndex("TCHAVE_ACESSO");
  const std::size_t campoCancelada = notas.FieldIndex("LCANCELADA");
  const std::size_t campoProtocolo = notas.FieldIndex("TPROTOCOLO_CANCELAMENTO");
  // The JSON is written into a string sized once for the files: a period
  // runs to megabytes, and a string grown step by step would be copied over
  // and over.
  std::uintmax_t tamanho = 2;
  for (notas.First(); !notas.Eof(); notas.Next()) {
    Documentos d;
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
    tamanho += d.acesso.size() + d.protocolo.size() + 64;
    // Each attribute's quotes get a backslash.
    const auto somar = [&](const std::string& nome) {
      const std::uintmax_t bytes = pasta.Tamanho(nome);
      tamanho += bytes + bytes / 8 + 3;
    };
    somar(d.nfe);
    for (const std::string& carta : d.cartas) somar(carta);
    if (!d.cancelamento.empty()) somar(d.cancelamento);
    lista.push_back(std::move(d));
  }

  std::string json;
  json.reserve(static_cast<std::size_t>(tamanho));
  json += '[';
  std::string texto;
  for (const Documentos& d : lista) {
    if (!pasta.Ler(d.nfe, texto)) continue;
    json += json.size() == 1 ? "{" : ",{";
    core::AppendJsonString(json, d.acesso);
    json += ":[";
    core::AppendJsonString(json, texto);
    for (const std::string& carta : d.cartas) {
      if (!pasta.Ler(carta, texto)) continue;
      json += ',';
      core::AppendJsonString(json, texto);
    }
    if (d.cancelamento.empty()) {
      json += "],\"protocolo_cancelamento\":\"\"}";
    } else if (pasta.Ler(d.cancelamento, texto)) {
      json += ',';
      core::AppendJsonString(json, texto);
      json += "],\"protocolo_cancelamento\":";
      core::AppendJsonString(json, d.protocolo);
      json += '}';
    } else {
      json += "]}";
    }
  }
  json += ']';
  return rest::ResultadoRest::Json(std::move(json));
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
  const bool gravada = nota.Gravar();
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
  const core::db::RowSet carta = Contexto().Conexao().Query(
      "SELECT NCHNOTA_FISCAL, NSEQUENCIA FROM TCARTAS_CORRECAO_NFE WHERE CHAVE = :CHAVE", &p);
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
