/*
 * Checks a result that a client hands back against the company's certificate, the server's
 * environment, the layout's schema and the tax authority's answer, throwing at the first check
 * that fails. ConfirmarNFeDoCliente sets the client's protocol aside, clears it from the note, has
 * ConsultarParaConfirmar ask by access key, and compares what the note then carries with the copy.
 * Differences leave through RecusarNaoConfirmado, directly or by way of ExigirMesmosCampos, so
 * those refusals share one wording. Nothing is stored here: a caller writes only after the checks
 * it needs have returned.
 */
#include "commerce/invoices/confirmacao_sefaz.h"

#include <cstdio>
#include <filesystem>

#include "commerce/invoices/configuracao_emissao_nfe.h"

#include "core/context/request_context.h"
#include "core/errors/excecoes_web_service.h"
#include "core/errors/mensagem_excecao.h"
#include "core/log/server_log.h"
#include "core/text/format.h"
#include "core/text/utf8.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/proc_nfe.h"
#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/services/component/regras_nfe.h"
#include "nfe/services/ssl/assinante_empresa.h"

namespace kvt::commerce {

void ExigirAssinanteDaEmpresa(nfe::TKVTNFe& componente, std::string_view certificadoDER, const std::string& cnpj,
                              const std::string& documento) {
  nfe::TDFeSSL& ssl = componente.SSL();
  std::string motivo;
  // The signer is compared with the certificate loaded in the component, so the company's
  // certificate must be configured there first, as ConfirmarEventoDoCliente does.
  if (!nfe::AssinanteDaEmpresa(certificadoDER, ssl.Certificado().Certificado(), cnpj, ssl.ArquivoCA(), motivo)) {
    throw core::TExcecoesWebService("A assinatura %s não é de um certificado da empresa (CNPJ %s): %s.", documento,
                                    cnpj, motivo);
  }
}

namespace {

// Every value but taProducao is worded as "homologação"; the tpAmb code beside the word still
// shows the value itself.
std::string NomeAmbiente(nfe::TnfeTipoAmbiente tpAmb) {
  return core::Format("%s (tpAmb %s)", tpAmb == nfe::taProducao ? "produção" : "homologação",
                      nfe::TipoAmbienteToStr(tpAmb));
}

}  // namespace

void ExigirAmbienteDoServidor(nfe::TnfeTipoAmbiente tpAmb, const std::string& documento) {
  const nfe::TnfeTipoAmbiente servidor = AmbienteDoServidor();
  if (tpAmb == servidor) return;
  throw core::TExcecoesWebService(
      "O XML %s é do ambiente de %s, e este servidor trabalha no ambiente de %s. Nada foi gravado.", documento,
      NomeAmbiente(tpAmb), NomeAmbiente(servidor));
}

nfe::TNFeConsulta& ConsultarParaConfirmar(core::RequestContext& ctx, nfe::TKVTNFe& componente,
                                          const std::string& chave) {
  nfe::TNFeConsulta& consulta = componente.WebServices().Consulta();
  // Marked before the request, so the mark stands even when Executar throws halfway.
  ctx.MarcarEfeitoExterno();
  try {
    consulta.SetNFeChave(chave);
    consulta.Executar();
  } catch (const std::exception& e) {
    // A failure to ask gets its own type, so a caller can tell it from a refusal.
    // TSefazInalcancavel derives from TExcecoesWebService, so a handler for it must come before
    // one for the base.
    throw TSefazInalcancavel(
        "A SEFAZ não pôde confirmar a chave %s (%s): nada foi gravado. Tente novamente mais tarde.", chave,
        core::MensagemDaExcecao(e));
  }
  return consulta;
}

void ConfirmarNFeDoCliente(core::RequestContext& ctx, nfe::TKVTNFe& componente, nfe::NotaFiscal& documento) {
  // Read before the protocol is cleared, because it records which result the client claims. After
  // the consultation the same question is put to the note again, and then it concerns the
  // authority's result.
  const bool denegada = documento.Denegada();
  nfe::TProcNFe doCliente;
  // A copy, not a reference: the note's procNFe is cleared and filled again below, and a reference
  // would compare the authority's protocol with itself.
  doCliente.Assign(documento.NFe.procNFe);
  const std::string protocolo = doCliente.nProt;
  const std::string chave = documento.NumID();
  const std::string resultado = denegada ? "a denegação" : "a autorização";
  // Only the authority's own protocol may stand in the note.
  documento.LimparProtocolo();
  const nfe::TNFeConsulta& consulta = ConsultarParaConfirmar(ctx, componente, chave);
  const std::string resposta = RespostaDaSefaz(consulta);
  // Tested before the status, so that the refusal names the other document under the key and not
  // merely a missing authorisation or denial.
  if (documento.DigestDivergente) {
    RecusarNaoConfirmado(resultado, chave, resposta + ", de outro documento sob essa chave (outro digest)");
  }
  if (denegada ? !documento.Denegada() : !documento.Autorizada()) {
    const int cStat = consulta.cStat();
    // Chooses the wording only; the result is refused either way. With an authorisation claimed,
    // an answer of 100 that still left the note unauthorised gets the suffix about the missing
    // protocol, while an answer of 101 already explains itself.
    const bool mesmaClasse = denegada ? nfe::CstatDenegada(cStat) : cStat == 100 || cStat == 150;
    RecusarNaoConfirmado(resultado, chave, mesmaClasse ? resposta + ", sem um protocolo desta NF-e" : resposta);
  }
  // Both protocols name the note's own digest (one of another digest
  // speaks for no document of this one), so the number is what is left.
  if (documento.NFe.procNFe.nProt != protocolo) {
    RecusarNaoConfirmado(resultado, chave,
                         core::Format("%s com o protocolo %s, e o XML enviado traz o protocolo %s", resposta,
                                      documento.NFe.procNFe.nProt, protocolo));
  }
  // The server keeps the authority's protocol; a copy that says anything
  // else of it is not the authority's answer.
  const nfe::TProcNFe& daSefaz = documento.NFe.procNFe;
  // The number and the digest were settled above, so only the remaining fields are listed. Moments
  // are compared as text with their offset: 22:38:05-03:00 and 01:38:05+00:00 of the next day are
  // the same instant but count as different.
  ExigirMesmosCampos(resultado, chave, "do protocolo enviado",
                     {{"cStat", std::to_string(doCliente.cStat), std::to_string(daSefaz.cStat)},
                      {"dhRecbto", TextoMomentoSefaz(doCliente.dhRecbto, doCliente.dhRecbtoFuso),
                       TextoMomentoSefaz(daSefaz.dhRecbto, daSefaz.dhRecbtoFuso)},
                      {"xMotivo", doCliente.xMotivo, daSefaz.xMotivo}});
}

std::string DocumentoDoCliente(std::string_view xml, const char* invalido) {
  try {
    return nfe::DocumentoComoLido(xml);
  } catch (const nfe::MarcacaoRecusada& e) {
    throw core::TExcecoesWebService("%s. Nada foi gravado.", std::string(e.what()));
  } catch (const nfe::ErroXml& e) {
    throw core::TExcecoesWebService("%s: %s", invalido, std::string(e.what()));
  }
}

void ExigirLeiauteGuardado(nfe::TKVTNFe& componente, std::string_view xml, const std::string& esquema,
                           const std::string& documento) {
  // The suffix is joined to the name as text: "procNFe_v4.00" becomes "procNFe_v4.00.xsd".
  // Replacing the path's extension would take ".00" for it and lose part of the version.
  const std::filesystem::path arquivo =
      std::filesystem::path(componente.Configuracoes().Arquivos().PathSchemas()) / (esquema + ".xsd");
  std::string queixas;
  bool valido = false;
  // A validator that throws counts as a failed validation: valido stays false and the exception's
  // text goes to the log as the complaint.
  try {
    valido = componente.SSL().Validar(nfe::SemAtributosDoXml(xml), arquivo, queixas);
  } catch (const std::exception& e) {
    queixas = e.what();
  }
  if (valido) return;
  core::AddLog("O XML %s não segue o leiaute %s: %s", documento, esquema, queixas);
  throw core::TExcecoesWebService(
      "O XML %s não segue o leiaute %s da SEFAZ; a causa está no log do servidor. Nada foi gravado.", documento,
      esquema);
}

void ExigirMesmosCampos(const std::string& resultado, const std::string& chave, const std::string& onde,
                        std::initializer_list<CampoDaSefaz> campos) {
  // The first difference throws, so the order of the list decides which field the message names.
  // The comparison is exact, and a field empty on one side only is a difference too.
  for (const CampoDaSefaz& c : campos) {
    if (c.doCliente == c.daSefaz) continue;
    RecusarNaoConfirmado(resultado, chave,
                         core::Format("o campo %s %s traz %s, e a SEFAZ responde %s", c.nome, onde,
                                      core::TextoParaMensagem(c.doCliente), c.daSefaz));
  }
}

std::string TextoMomentoSefaz(core::DateTime momento, const std::string& fuso) {
  const core::DateParts d = momento.Date();
  const core::TimeParts t = momento.Time();
  char texto[32];
  // The text takes 19 characters with a four-digit year, and snprintf cuts at the buffer's size.
  // The offset is appended as given; the moment is not converted to it.
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, t.hour, t.minute,
                t.second);
  return texto + fuso;
}

void RecusarNaoConfirmado(const std::string& resultado, const std::string& chave, const std::string& diferenca) {
  throw core::TExcecoesWebService("A SEFAZ não confirma %s da chave %s: %s. Nada foi gravado.", resultado, chave,
                                  diferenca);
}

std::string RespostaDaSefaz(const nfe::TNFeConsulta& consulta) {
  return core::Format("ela responde %d – %s", consulta.cStat(), consulta.XMotivo());
}

}  // namespace kvt::commerce
