// The NF-e services against the local tax authority: status, a batch
// authorised asynchronously, synchronously or zipped, the consultation by
// key, Envia's recovery when the outcome of a send is in doubt, and the
// voiding of a range of numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/tests/servico_teste.h"
#include "nfe/services/tests/servicos_autoridade_teste.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

using teste::AutoridadeFiscalLocal;
using Falha = AutoridadeFiscalLocal::Falha;
using teste_servico::ServicosNFe;

// A cancellation event for the key, signed and sent as it stands (the
// event services are not this file's subject).
class EnvioCancelamento : public teste_servico::TServicoTeste {
 public:
  EnvioCancelamento(TKVTDFe& componente, const AutoridadeFiscalLocal& autoridade, const std::string& chave,
                    const std::string& nProt)
      : TServicoTeste(componente) {
    url = autoridade.Url("/ws/nferecepcaoevento4");
    soapAction = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento";
    SemCabecalho();
    dados =
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>7</idLote>"
        "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
        chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + chave.substr(6, 14) + "</CNPJ><chNFe>" + chave +
        "</chNFe><dhEvento>2026-12-15T01:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
        "<descEvento>Cancelamento</descEvento><nProt>" +
        nProt +
        "</nProt><xJust>Cancelamento por erro de digitacao</xJust></detEvento></infEvento></evento>"
        "</envEvento>";
  }

 protected:
  void DefinirDadosMsg() override { AssinarDadosMsg(dados, "evento", "infEvento"); }
};

TEST_F(ServicosNFe, StatusAnswers107AndCanSetTheWaitBeforeTheResult) {
  componente_.Configuracoes().WebServices().SetAjustaAguardaConsultaRet(true);
  TNFeStatusServico& status = ws_.StatusServico();
  ASSERT_TRUE(status.Executar()) << status.Msg();
  EXPECT_EQ(status.cStat(), 107);
  EXPECT_EQ(status.cUF(), 35);
  EXPECT_EQ(status.TMed(), 1);
  EXPECT_EQ(componente_.Configuracoes().WebServices().AguardarConsultaRet(), 1000u);
  // Layout 4.00 goes without the SOAP header; the status is idle again.
  EXPECT_EQ(status.EnvelopeSoap().find("Header"), std::string::npos);
  EXPECT_EQ(status.Status(), stIdle);
  EXPECT_EQ(autoridade_.PedidosDe("consStatServ").at(0).queixa, "");

  // A failed exchange raises the service's own text before the cause.
  autoridade_.Programar("consStatServ", Falha::FalhaSoap);
  try {
    status.Executar();
    ADD_FAILURE() << "no error";
  } catch (const EKVTDFeException& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(
        "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n"))
        << e.what();
  }
  EXPECT_EQ(status.Status(), stIdle);
}

// Asynchronous: received (103), in processing (105), processed (104) with
// the note authorised; the caller hears of the receipt before the result
// is asked for.
TEST_F(ServicosNFe, AsynchronousBatchIsPolledUntilProcessed) {
  autoridade_.DefinirConsultasEmProcessamento(1);
  NotaFiscal& nota = Nota(301);
  std::string recibo;
  std::size_t consultasAntes = 99;
  ASSERT_TRUE(ws_.Envia(17, false, false, [&](const std::string& r) {
    recibo = r;
    consultasAntes = autoridade_.PedidosDe("consReciNFe").size();
  }));
  EXPECT_EQ(recibo.size(), 15u);
  EXPECT_EQ(recibo, ws_.Enviar().Recibo());
  EXPECT_EQ(consultasAntes, 0u);
  EXPECT_EQ(autoridade_.PedidosDe("consReciNFe").size(), 2u);
  EXPECT_EQ(esperas_, std::vector<unsigned>{1000});
  ExpectAutorizada(nota);
  EXPECT_EQ(ws_.Retorno().ChaveNFe(), nota.NumID());
  EXPECT_EQ(ws_.Retorno().Protocolo(), nota.NFe.procNFe.nProt);
  const auto lote = autoridade_.PedidosDe("enviNFe").at(0);
  EXPECT_EQ(lote.queixa, "");
  EXPECT_NE(lote.mensagem.find("<idLote>17</idLote><indSinc>0</indSinc>"), std::string::npos);
}

// Each way a batch is sent and answered: the protocol reaches the note,
// and the result service is asked only when the answer was a receipt.
TEST_F(ServicosNFe, SynchronousZippedAndDeniedBatches) {
  struct Caso {
    const char* nome;
    bool sincrono, zipado, sincronoComoAssincrono;
    int situacao;
    std::size_t consultasRecibo;
  };
  const Caso casos[] = {
      {"synchronous, 104", true, false, false, 100, 0},
      {"synchronous answered 103", true, false, true, 100, 1},
      {"zipped", false, true, false, 100, 1},
      {"denied, 301", true, false, false, 301, 0},
  };
  int nNF = 400;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    notas_.Clear();
    NotaFiscal& nota = Nota(++nNF);
    autoridade_.DefinirSituacao(nota.NumID(), caso.situacao);
    autoridade_.DefinirSincronoComoAssincrono(caso.sincronoComoAssincrono);
    const std::size_t antes = autoridade_.PedidosDe("consReciNFe").size();
    ASSERT_TRUE(ws_.Envia("5", caso.sincrono, caso.zipado)) << ws_.Enviar().Msg();
    ExpectAutorizada(nota, caso.situacao);
    EXPECT_EQ(autoridade_.PedidosDe("consReciNFe").size() - antes, caso.consultasRecibo);
    EXPECT_EQ(autoridade_.PedidosDe("enviNFe").back().compactada, caso.zipado);
  }
}

TEST_F(ServicosNFe, RejectedBatchOrNoteIsAnErrorAndSafeToSendAgain) {
  NotaFiscal& nota = Nota(501);
  autoridade_.DefinirSituacao(nota.NumID(), 539);
  try {
    ws_.Envia(1, false, false);
    ADD_FAILURE() << "accepted";
  } catch (const EKVTNFeResultadoIncerto& e) {
    ADD_FAILURE() << "uncertain: " << e.what();
  } catch (const EKVTNFeException& e) {
    EXPECT_NE(std::string(e.what()).find("Nota(s) não confirmadas:\r\n501->539-Rejeição"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(nota.cStat(), 539);
  EXPECT_EQ(nota.XMLOriginal(), nota.XMLAssinadoAtual());

  // A batch number that is no number never leaves.
  const std::size_t antes = autoridade_.Pedidos().size();
  EXPECT_THROW(ws_.Envia("12a", false, false), EKVTDFeException);
  EXPECT_THROW(ws_.Envia("1234567890123456", false, false), EKVTDFeException);
  EXPECT_EQ(autoridade_.Pedidos().size(), antes);
}

// When the outcome of a send is in doubt the note is consulted by key
// before anything else: what the authority holds decides, and a note is
// never sent twice by the component.
TEST_F(ServicosNFe, UncertainSendsAreSettledByConsultation) {
  enum Resultado { Autorizada, NaoRecebida, Incerta };
  struct Caso {
    const char* nome;
    Falha falhaEnvio;
    bool falhaConsulta;
    Resultado resultado;
  };
  const Caso casos[] = {
      {"held before processing", Falha::AtrasarSemProcessar, false, NaoRecebida},
      {"dropped after processing", Falha::CairAposProcessar, false, Autorizada},
      {"held after processing", Falha::AtrasarAposProcessar, false, Autorizada},
      {"unreadable answer", Falha::NaoXml, false, NaoRecebida},
      {"dropped, consultation failing", Falha::CairAposProcessar, true, Incerta},
  };
  int nNF = 600;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    notas_.Clear();
    NotaFiscal& nota = Nota(++nNF);
    autoridade_.Programar("enviNFe", caso.falhaEnvio);
    if (caso.falhaConsulta) autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
    const std::size_t envios = autoridade_.PedidosDe("enviNFe").size();
    const std::size_t consultas = autoridade_.PedidosDe("consSitNFe").size();
    Resultado obtido = Autorizada;
    try {
      ws_.Envia(2, false, false);
    } catch (const EKVTNFeResultadoIncerto& e) {
      obtido = Incerta;
      EXPECT_EQ(e.Chaves, std::vector<std::string>{nota.NumID()});
    } catch (const EKVTNFeException& e) {
      obtido = NaoRecebida;
      EXPECT_NE(std::string(e.what()).find("217"), std::string::npos) << e.what();
    }
    EXPECT_EQ(obtido, caso.resultado);
    EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), envios + 1);
    EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), consultas + 1);
    if (caso.resultado == Autorizada) {
      ExpectAutorizada(nota);
      EXPECT_EQ(ws_.Retorno().ChaveNFe(), nota.NumID());
      EXPECT_EQ(ws_.Retorno().Protocolo(), nota.NFe.procNFe.nProt);
    } else {
      EXPECT_TRUE(nota.NFe.procNFe.nProt.empty());
    }
    if (caso.resultado == NaoRecebida) {
      // Not received: the same note may go again, and is authorised.
      ASSERT_TRUE(ws_.Envia(3, true, false));
      ExpectAutorizada(nota);
    }
  }
}

// A note the authority already holds comes back as a duplicate (204); the
// consultation recovers its protocol, synchronously and asynchronously.
TEST_F(ServicosNFe, DuplicateIsRecoveredByConsultation) {
  for (const bool sincrono : {true, false}) {
    SCOPED_TRACE(sincrono ? "synchronous" : "asynchronous");
    notas_.Clear();
    NotaFiscal& nota = Nota(sincrono ? 701 : 702);
    autoridade_.Programar("enviNFe", Falha::CairAposProcessar);
    autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
    EXPECT_THROW(ws_.Envia(4, sincrono, false), EKVTNFeResultadoIncerto);
    // Sent again by hand: the duplicate is consulted and recovered.
    ASSERT_TRUE(ws_.Envia(5, sincrono, false));
    ExpectAutorizada(nota);
    EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").back().queixa, "");
  }
}

TEST_F(ServicosNFe, BatchStillInProcessAfterTheLastAttemptIsConsulted) {
  componente_.Configuracoes().WebServices().SetTentativas(3);
  componente_.Configuracoes().WebServices().SetIntervaloTentativas(2500);
  componente_.Configuracoes().WebServices().SetAguardarConsultaRet(700);
  autoridade_.DefinirConsultasEmProcessamento(10);
  NotaFiscal& nota = Nota(801);
  ASSERT_TRUE(ws_.Envia(6, false, false));
  EXPECT_EQ(autoridade_.PedidosDe("consReciNFe").size(), 4u);
  EXPECT_EQ(esperas_, (std::vector<unsigned>{700, 2500, 2500, 2500}));
  EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), 1u);
  const auto pedidos = autoridade_.Pedidos();
  EXPECT_EQ(pedidos.back().raiz, "consSitNFe");
  ExpectAutorizada(nota);
}

// Answers that do not speak for the note: a note is authorised only by a
// protocol of its own key and digest, after the batch was acknowledged
// every failure of the result service is settled by consultation, and a
// SOAP Fault on the submission is certain only when it blames the request.
TEST_F(ServicosNFe, OnlyTheProtocolOfTheNoteAuthorisesIt) {
  enum Desfecho { Autorizada, Recusada, Incerta };
  using Engano = AutoridadeFiscalLocal::Engano;
  struct Caso {
    const char* nome;
    bool autorizarAntes;  // sent and authorised once before, so that the send is a duplicate
    std::vector<std::pair<std::string, Falha>> falhas;
    std::vector<std::pair<std::string, Engano>> enganos;
    Desfecho desfecho;
    std::size_t consultas;
    const char* texto;  // in the error's message
  };
  const Caso casos[] = {
      {"100 without protNFe after HTTP 500", false, {{"enviNFe", Falha::ErroHttpAposProcessar}},
       {{"consSitNFe", Engano::SemProtNFe}}, Incerta, 1, "sem o protocolo da nota"},
      {"100 without protNFe after a duplicate", true, {}, {{"consSitNFe", Engano::SemProtNFe}}, Incerta, 1,
       "sem o protocolo da nota"},
      {"consultation about another key", false, {{"enviNFe", Falha::ErroHttpAposProcessar}},
       {{"consSitNFe", Engano::OutraChave}}, Incerta, 1, "não da chave consultada"},
      {"protocol of another digest", false, {}, {{"enviNFe", Engano::DigestDiferente}}, Incerta, 1,
       "não confere."},
      {"SOAP Fault of the result after 103", false, {{"consReciNFe", Falha::FalhaSoap}}, {}, Autorizada, 1, ""},
      {"999 after 103", false, {}, {{"consReciNFe", Engano::Lote999}}, Autorizada, 1, ""},
      {"106 after 103", false, {}, {{"consReciNFe", Engano::Lote106}}, Autorizada, 1, ""},
      {"Fault after 103, consultation failing", false,
       {{"consReciNFe", Falha::FalhaSoap}, {"consSitNFe", Falha::FalhaSoap}}, {}, Incerta, 1, "Falha interna"},
      {"Fault of the server on the submission, processed", false, {{"enviNFe", Falha::FalhaSoapAposProcessar}}, {},
       Autorizada, 1, ""},
      {"Fault of the server on the submission, not processed", false, {{"enviNFe", Falha::FalhaSoap}}, {},
       Recusada, 1, "217"},
      {"Fault blaming the submission", false, {{"enviNFe", Falha::FalhaSoapRemetente}}, {}, Recusada, 0,
       "mensagem recusada"},
  };
  int nNF = 900;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    notas_.Clear();
    NotaFiscal& nota = Nota(++nNF);
    if (caso.autorizarAntes) {
      ASSERT_TRUE(ws_.Envia(10, false, false));
    }
    for (const auto& [raiz, falha] : caso.falhas) autoridade_.Programar(raiz, falha);
    for (const auto& [raiz, engano] : caso.enganos) autoridade_.Enganar(raiz, engano);
    const std::size_t consultas = autoridade_.PedidosDe("consSitNFe").size();
    Desfecho obtido = Autorizada;
    std::string mensagem;
    try {
      EXPECT_TRUE(ws_.Envia(11, false, false));
    } catch (const EKVTNFeResultadoIncerto& e) {
      obtido = Incerta;
      mensagem = e.what();
      EXPECT_EQ(e.Chaves, std::vector<std::string>{nota.NumID()});
      EXPECT_NE(mensagem.find(nota.NumID()), std::string::npos) << mensagem;
    } catch (const EKVTDFeException& e) {
      obtido = Recusada;
      mensagem = e.what();
    }
    EXPECT_EQ(obtido, caso.desfecho) << mensagem;
    EXPECT_NE(mensagem.find(caso.texto), std::string::npos) << mensagem;
    EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), consultas + caso.consultas);
    if (caso.desfecho == Autorizada) {
      ExpectAutorizada(nota);
      EXPECT_EQ(ws_.Retorno().ChaveNFe(), nota.NumID());
      EXPECT_EQ(ws_.Retorno().Protocolo(), nota.NFe.procNFe.nProt);
    } else {
      // Never authorised, never an authorised document, never another's key.
      EXPECT_FALSE(nota.Autorizada());
      EXPECT_FALSE(nota.Confirmada());
      if (!caso.autorizarAntes) {
        EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
      }
      EXPECT_NE(ws_.Retorno().ChaveNFe(), nota.NumID());
    }
  }
}

// A certificate not yet valid, or expired, signs nothing and opens no
// connection: the operator sees its validity instead of a TLS failure.
TEST_F(ServicosNFe, ACertificateOutOfItsValiditySignsAndSendsNothing) {
  NotaFiscal& assinada = Nota(961);
  const TDadosCertificado dados = componente_.SSL().DadosCertificado();
  const std::string validade = "validade de " + TextoValidade(dados) + ".";
  struct Caso {
    const char* nome;
    core::DateTime agora;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"not yet valid", dados.DataInicio - core::DateTime::kSecond, "Certificado Digital ainda não é válido: " + validade},
      {"expired", dados.DataVenc + core::DateTime::kSecond, "Certificado Digital vencido: " + validade},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    componente_.SSL().SetRelogioUtc([&] { return caso.agora; });
    const std::size_t pedidos = autoridade_.Pedidos().size();
    NotaFiscal& nova = notas_.Add();
    teste_servico::PreencherNotaDaEmpresa(nova, 962);
    try {
      nova.Assinar();
      ADD_FAILURE() << "signed";
    } catch (const EKVTDFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
    }
    notas_.Delete(notas_.Count() - 1);
    // A note signed before does not leave either.
    for (const std::function<void()>& chamada :
         std::vector<std::function<void()>>{[&] { ws_.StatusServico().Executar(); }, [&] { ws_.Envia(12, false, false); }}) {
      try {
        chamada();
        ADD_FAILURE() << "sent";
      } catch (const EKVTNFeResultadoIncerto& e) {
        ADD_FAILURE() << "uncertain: " << e.what();
      } catch (const EKVTDFeException& e) {
        EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(autoridade_.Pedidos().size(), pedidos);
    EXPECT_FALSE(assinada.Confirmada());
  }
  componente_.SSL().SetRelogioUtc({});
  EXPECT_TRUE(ws_.Envia(13, false, false));
  ExpectAutorizada(assinada);
}

// The authority's digest differs from the note's: the protocol's fields are
// kept for a look, the note flagged and logged, and it is not authorised.
TEST_F(ServicosNFe, DigestMismatchIsFlaggedAndNeverAuthorised) {
  NotaFiscal& nota = Nota(951);
  const std::string digestEnviado = nota.NFe.signature.DigestValue;
  nota.NFe.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  try {
    ws_.Envia(7, true, false);
    ADD_FAILURE() << "accepted";
  } catch (const EKVTNFeResultadoIncerto& e) {
    EXPECT_NE(std::string(e.what()).find("DigestValue do documento " + nota.NumID() + " não confere."),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(nota.DigestDivergente);
  EXPECT_EQ(nota.Msg, "DigestValue do documento " + nota.NumID() + " não confere.");
  EXPECT_EQ(nota.cStat(), 100);
  EXPECT_EQ(nota.NFe.procNFe.digVal, digestEnviado);
  EXPECT_FALSE(nota.Autorizada());
  EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
  bool logado = false;
  for (const std::string& linha : log_) logado = logado || linha == nota.Msg;
  EXPECT_TRUE(logado);
}

// Consultation by key: authorised, cancelled by an event, cancelled the
// old way, unknown; the note held by the component follows.
TEST_F(ServicosNFe, ConsultationReportsWhatTheAuthorityHolds) {
  TNFeConsulta& consulta = ws_.Consulta();
  EXPECT_THROW(consulta.SetNFeChave("35190511222333000181550010000001231123456789"), EKVTNFeException);
  try {
    consulta.SetNFeChave("123");
  } catch (const EKVTNFeException& e) {
    EXPECT_STREQ(e.what(), "Chave \"123\" inválida.");
  }

  // A CT-e's key is valid but not the service's document: nothing is asked.
  const std::size_t antes = autoridade_.Pedidos().size();
  consulta.SetNFeChave("35190511222333000181570010000000011000000010");
  EXPECT_THROW(consulta.Executar(), EKVTNFeException);
  EXPECT_EQ(autoridade_.Pedidos().size(), antes);
  EXPECT_EQ(consulta.Status(), stIdle);

  NotaFiscal& nota = Nota(1001);
  const std::string chave = nota.NumID();
  consulta.SetNFeChave(chave);
  EXPECT_FALSE(consulta.Executar());
  EXPECT_EQ(consulta.cStat(), 217);
  EXPECT_EQ(nota.cStat(), 217);
  EXPECT_EQ(nota.XMLOriginal(), nota.XMLAssinadoAtual());

  ASSERT_TRUE(ws_.Envia(8, true, false));
  const std::string nProt = nota.NFe.procNFe.nProt;
  nota.LimparProtocolo();
  nota.SetXMLOriginal(nota.XMLAssinadoAtual());
  consulta.SetNFeChave(" " + chave.substr(0, 20) + "." + chave.substr(20) + " ");
  EXPECT_EQ(consulta.NFeChave(), chave);
  ASSERT_TRUE(consulta.Executar());
  EXPECT_EQ(consulta.cStat(), 100);
  EXPECT_EQ(consulta.Protocolo(), nProt);
  ExpectAutorizada(nota);

  // Cancelled by an event: the answer holds the protocol and the event,
  // and the event's protocol is the situation's. The note keeps its
  // authorised document and protocol number and takes the status; the
  // document and its events go together into RetNFeDFe.
  componente_.Configuracoes().Geral().SetAtualizarXMLCancelado(true);
  EnvioCancelamento cancelamento(componente_, autoridade_, chave, nProt);
  cancelamento.Executar();
  ASSERT_NE(cancelamento.RetWS().find("<cStat>135</cStat>"), std::string::npos) << cancelamento.RetWS();
  ASSERT_TRUE(consulta.Executar());
  EXPECT_EQ(consulta.cStat(), 101);
  ASSERT_EQ(consulta.procEventoNFe().size(), 1u);
  EXPECT_EQ(consulta.procEventoNFe()[0].tpEvento, "110111");
  EXPECT_EQ(consulta.Protocolo(), consulta.procEventoNFe()[0].nProt);
  EXPECT_NE(consulta.Protocolo(), nProt);
  EXPECT_EQ(consulta.protNFe().nProt, nProt);
  EXPECT_EQ(nota.cStat(), 101);
  EXPECT_EQ(nota.NFe.procNFe.nProt, nProt);
  EXPECT_EQ(teste::QueixasDoEsquema("procNFe_v4.00.xsd", nota.XMLOriginal()), std::vector<std::string>{});
  EXPECT_TRUE(consulta.RetNFeDFe().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe"));
  EXPECT_EQ(teste::Texto(consulta.RetNFeDFe(), "/NFeDFe/procEventoNFe/n:procEventoNFe/n:retEvento/n:infEvento/n:nProt"),
            consulta.Protocolo());
  EXPECT_EQ(teste::Texto(consulta.RetNFeDFe(), "/NFeDFe/procNFe/n:protNFe/n:infProt/n:nProt"), nProt);
}

// Cancelled the old way: the cancellation result stands beside the
// protocol. With AtualizarXMLCancelado off only the note's status changes.
TEST_F(ServicosNFe, ConsultationOfAnOldStyleCancellation) {
  NotaFiscal& nota = Nota(1101);
  ASSERT_TRUE(ws_.Envia(9, true, false));
  const std::string autorizado = nota.XMLOriginal();
  const std::string nProt = nota.NFe.procNFe.nProt;
  ASSERT_TRUE(autoridade_.CancelarComInfCanc(nota.NumID()));
  TNFeConsulta& consulta = ws_.Consulta();
  consulta.SetNFeChave(nota.NumID());
  ASSERT_TRUE(consulta.Executar());
  EXPECT_EQ(consulta.cStat(), 101);
  EXPECT_EQ(consulta.retCancNFe().cStat, 101);
  EXPECT_EQ(consulta.retCancNFe().chNFE, nota.NumID());
  EXPECT_EQ(consulta.Protocolo(), consulta.retCancNFe().nProt);
  EXPECT_NE(consulta.Protocolo(), nProt);
  EXPECT_EQ(teste::QueixasDoEsquema("retConsSitNFe_v4.00.xsd", consulta.RetWS()), std::vector<std::string>{});
  EXPECT_EQ(nota.cStat(), 101);
  EXPECT_EQ(nota.NFe.procNFe.nProt, nProt);
  EXPECT_EQ(nota.XMLOriginal(), autorizado);
  EXPECT_EQ(consulta.RetNFeDFe(), "");
}

}  // namespace
}  // namespace kvt::nfe

namespace kvt::nfe {
namespace {

// The SOAP header goes only before layout 4.00, and the notes' own version
// decides it for a batch: envelopes caught before they leave.
TEST(ServicosNFeCabecalho, HeaderOnlyBeforeLayout400) {
  TKVTDFe componente;
  TConfiguracoesNFe& c = componente.Configuracoes();
  c.WebServices().SetUF("SP");
  c.WebServices().SetAmbiente(taHomologacao);
  c.WebServices().SetParams(
      "[NFe_SP_H]\nNfeStatusServico_3.10=https://127.0.0.1:1/s3\nNfeStatusServico_4.00=https://127.0.0.1:1/s4\n"
      "NfeAutorizacao_3.10=https://127.0.0.1:1/a3\nNfeAutorizacao_4.00=https://127.0.0.1:1/a4\n");
  c.Geral().SetSalvar(false);
  std::string enviado;
  componente.OnTransmit = [&](const std::string& dados, const std::string&, const std::string&, const std::string&,
                              std::string& resposta, int&, int&) {
    enviado = dados;
    const bool lote = dados.find("<enviNFe") != std::string::npos;
    resposta = std::string(
                   "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                   "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\">") +
               (lote ? "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                       "<verAplic>T</verAplic><cStat>103</cStat><xMotivo>Lote recebido</xMotivo><cUF>35</cUF>"
                       "<dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto><infRec><nRec>351000000000001</nRec>"
                       "<tMed>1</tMed></infRec></retEnviNFe>"
                     : "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><tpAmb>2"
                       "</tpAmb><verAplic>T</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
                       "<cUF>35</cUF><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto><tMed>1</tMed>"
                       "</retConsStatServ>") +
               "</nfeResultMsg></soap:Body></soap:Envelope>";
  };

  c.Geral().SetVersaoDF(ve310);
  TNFeStatusServico status(componente);
  ASSERT_TRUE(status.Executar()) << status.Msg();
  EXPECT_NE(enviado.find("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                         "NfeStatusServico2\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"),
            std::string::npos)
      << enviado;
  EXPECT_EQ(status.URL(), "https://127.0.0.1:1/s3");

  c.Geral().SetVersaoDF(ve400);
  ASSERT_TRUE(status.Executar());
  EXPECT_EQ(enviado.find("Header"), std::string::npos) << enviado;

  // A 4.00 note with 3.10 configured: the note decides.
  c.Geral().SetVersaoDF(ve310);
  TNotasFiscais notas;
  NotaFiscal& nota = notas.Add();
  nota.NFe = teste::NotaValida();
  nota.NFe.Ide.tpAmb = taHomologacao;
  nota.DefinirAssinada("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"/></NFe>");
  c.Arquivos().SetPathSchemas("/nenhuma");
  TNFeRecepcao recepcao(componente, notas);
  recepcao.SetLote("1");
  ASSERT_TRUE(recepcao.Executar()) << recepcao.Msg();
  EXPECT_EQ(enviado.find("Header"), std::string::npos) << enviado;
  EXPECT_EQ(recepcao.URL(), "https://127.0.0.1:1/a4");
  EXPECT_EQ(recepcao.Recibo(), "351000000000001");
}

// ---- Voiding a range of numbers ---------------------------------------------

constexpr const char* kCNPJFormatado = "11.222.333/0001-81";
constexpr const char* kCNPJDaInutilizacao = "11222333000181";

// Voided (102): the request went signed and schema-valid with the CNPJ's
// digits; the proof joins it to the answer, passes its schema and is
// written, with the request and the answer, in the CNPJ's voiding folder.
TEST_F(ServicosNFe, VoidingBuildsAndSavesTheProof) {
  teste::PastaTemporaria pasta;
  TConfiguracoesNFe& c = componente_.Configuracoes();
  c.Arquivos().SetPathSalvar((pasta / "docs").string());
  c.Arquivos().SetPathInu((pasta / "inu").string());
  c.Arquivos().SetSepararPorCNPJ(true);
  c.Arquivos().SetSalvar(true);
  c.Geral().SetSalvar(true);

  // Exactly fifteen characters once trimmed.
  ws_.Inutiliza(kCNPJFormatado, "   Faixa pulada 15   ", 2026, 55, 1, 40, 42);

  const TNFeInutilizacao& inu = ws_.Inutilizacao();
  EXPECT_EQ(inu.cStat(), 102);
  EXPECT_EQ(inu.Justificativa(), "Faixa pulada 15");
  EXPECT_EQ(inu.ID(), std::string("ID3526") + kCNPJDaInutilizacao + "55001000000040000000042");
  EXPECT_FALSE(inu.Protocolo().empty());
  const auto pedidos = autoridade_.PedidosDe("inutNFe");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].queixa, "");
  EXPECT_NE(pedidos[0].mensagem.find(std::string("<CNPJ>") + kCNPJDaInutilizacao + "</CNPJ>"), std::string::npos);

  EXPECT_EQ(teste::QueixasDoEsquema("procInutNFe_v4.00.xsd", inu.XML_ProcInutNFe()), std::vector<std::string>{});
  EXPECT_NE(inu.XML_ProcInutNFe().find("<nProt>" + inu.Protocolo() + "</nProt>"), std::string::npos);
  const std::filesystem::path pastaCnpj = pasta / "inu" / kCNPJDaInutilizacao;
  const std::string prefixo = inu.ID().substr(2);
  EXPECT_EQ(std::filesystem::path(inu.NomeArquivo()), pastaCnpj / (prefixo + "-procInutNFe.xml"));
  EXPECT_EQ(teste_servico::LerArquivo(inu.NomeArquivo()), inu.XML_ProcInutNFe());
  // Request and answer files: the texts as they travelled, after a declaration.
  EXPECT_TRUE(teste_servico::LerArquivo(pastaCnpj / (prefixo + "-ped-inu.xml")).ends_with(inu.DadosMsg()));
  EXPECT_TRUE(teste_servico::LerArquivo(pastaCnpj / (prefixo + "-inu.xml")).ends_with(inu.RetWS()));
}

// Refused (the same range again: 563; a number already authorised: 241):
// the authority's text is the error, and no proof is built or named.
TEST_F(ServicosNFe, RefusedVoidingLeavesNoProof) {
  teste::PastaTemporaria pasta;
  TConfiguracoesNFe& c = componente_.Configuracoes();
  c.Arquivos().SetPathSalvar((pasta / "docs").string());
  c.Arquivos().SetPathInu((pasta / "inu").string());
  c.Arquivos().SetSalvar(true);
  const NotaFiscal& usada = Nota(75);
  ASSERT_TRUE(ws_.Envia(1, true, false));
  ASSERT_EQ(usada.cStat(), 100);
  const int serie = usada.NFe.Ide.serie;
  // The range of the company that issued the note.
  const std::string cnpj = usada.NFe.Emit.CNPJCPF;
  ws_.Inutiliza(cnpj, "Numeracao pulada no sistema", 2026, 55, serie, 70, 71);

  struct Caso {
    int inicio, fim, cStat;
    const char* motivo;
  };
  const Caso casos[] = {
      {70, 71, 563, "Já existe pedido de Inutilização com a mesma faixa"},
      {74, 76, 241, "Um número da faixa já foi utilizado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.cStat);
    try {
      ws_.Inutiliza(cnpj, "Numeracao pulada no sistema", 2026, 55, serie, caso.inicio, caso.fim);
      ADD_FAILURE() << "no error";
    } catch (const EKVTNFeResultadoIncerto& e) {
      ADD_FAILURE() << e.what();
    } catch (const EKVTNFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.motivo), std::string::npos) << e.what();
    }
    const TNFeInutilizacao& inu = ws_.Inutilizacao();
    EXPECT_EQ(inu.cStat(), caso.cStat);
    EXPECT_EQ(inu.Protocolo(), "");
    EXPECT_EQ(inu.XML_ProcInutNFe(), "");
    EXPECT_EQ(inu.NomeArquivo(), "");
  }
  // Only the first range's proof is on disk.
  std::vector<std::string> provas;
  for (const auto& entrada : std::filesystem::recursive_directory_iterator(pasta.Caminho())) {
    if (entrada.path().string().ends_with("-procInutNFe.xml")) provas.push_back(entrada.path().filename().string());
  }
  std::string serie3 = std::to_string(serie);
  serie3.insert(0, 3 - serie3.size(), '0');
  EXPECT_EQ(provas, std::vector<std::string>{"3526" + cnpj + "55" + serie3 + "000000070000000071-procInutNFe.xml"});
}

// An answer lost or unreadable: uncertain, naming the request, never asked
// again by the component; the authority may have voided the range.
TEST_F(ServicosNFe, UncertainVoidingIsReportedNotRepeated) {
  struct Caso {
    const char* nome;
    Falha falha;
    bool voided;
  };
  const Caso casos[] = {
      {"dropped after processing", Falha::CairAposProcessar, true},
      {"held before processing", Falha::AtrasarSemProcessar, false},
      {"unreadable answer", Falha::NaoXml, false},
  };
  int inicio = 100;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    inicio += 10;
    autoridade_.Programar("inutNFe", caso.falha);
    const std::size_t antes = autoridade_.PedidosDe("inutNFe").size();
    try {
      ws_.Inutiliza(kCNPJDaInutilizacao, "Numeracao pulada no sistema", 2026, 55, 1, inicio, inicio);
      ADD_FAILURE() << "no error";
    } catch (const EKVTNFeResultadoIncerto& e) {
      EXPECT_EQ(e.Chaves, std::vector<std::string>{ws_.Inutilizacao().ID()});
    }
    EXPECT_EQ(autoridade_.PedidosDe("inutNFe").size(), antes + 1);
    EXPECT_EQ(ws_.Inutilizacao().XML_ProcInutNFe(), "");
    // Asked again by the caller, the authority tells what happened.
    bool voidedAgora = true;
    try {
      ws_.Inutiliza(kCNPJDaInutilizacao, "Numeracao pulada no sistema", 2026, 55, 1, inicio, inicio);
    } catch (const EKVTNFeException&) {
      voidedAgora = false;
    }
    EXPECT_EQ(ws_.Inutilizacao().cStat(), caso.voided ? 563 : 102);
    EXPECT_EQ(voidedAgora, !caso.voided);
  }
}

// Bad input fails with its own message before anything is sent.
TEST_F(ServicosNFe, VoidingRefusesBadInputBeforeSending) {
  struct Caso {
    const char* cnpj;
    const char* justificativa;
    int modelo, inicio, fim;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"11.222.333/0001-82", "Numeracao pulada no sistema", 55, 1, 2, "CNPJ: 11222333000182, inválido."},
      {kCNPJDaInutilizacao, "   ", 55, 1, 2, "Informar uma Justificativa para Inutilização"},
      {kCNPJDaInutilizacao, "   abc      ", 55, 1, 2, "deve ter no minimo 15 caracteres"},
      {kCNPJDaInutilizacao, "Numeracao pulada no sistema", 57, 1, 2, "Modelo Inválido: 57"},
      {kCNPJDaInutilizacao, "Numeracao pulada no sistema", 55, 9, 2, "O numero final não pode ser menor que o inicial"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.mensagem);
    try {
      ws_.Inutiliza(caso.cnpj, caso.justificativa, 2026, caso.modelo, 1, caso.inicio, caso.fim);
      ADD_FAILURE() << "no error";
    } catch (const EKVTDFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(autoridade_.PedidosDe("inutNFe").size(), 0u);
}

}  // namespace
}  // namespace kvt::nfe
