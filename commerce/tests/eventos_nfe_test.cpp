// Events of an authorised invoice, number voiding and consultation, called
// over HTTP against the local tax authority: a cancellation (in time or
// out of it) stores the authority's proof in the row and the archive; a
// cancellation the authority already holds is stored from its record;
// correction letters are numbered 1, 2, ... and a refused one stores
// nothing and answers the reason with the reply (a letter the authority
// holds under the sequence a later one took is stored from its record); a voided range is kept
// with its company and archived by protocol, a refused one leaves nothing;
// a consultation answers and archives the authority's answer. Bad keys
// and invoices in the wrong state are refused before anything reaches the
// authority; what a client hands over to be stored is stored only when it
// is the proof of that invoice's event, the company's, and the authority,
// consulted by key, holds that event.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "core/db/connection.h"
#include "core/errors/excecao_conflito.h"
#include "nfe/services/calls/evento.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/messages/eventos.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "testing/espera.h"
#include "testing/log_teste.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/pki_teste.h"
#include "testing/rest/corrida_rest.h"

namespace kvt::commerce::testes {
namespace {

using kvt::teste::PkiTeste;
using kvt::teste::RespostaRest;

constexpr const char* kModuloNota = "TdmServerNotaFiscal";
constexpr const char* kJustificativa = "Cliente desistiu da compra após a emissão";
// As the event carries it: the NF-e texts go without accents.
constexpr const char* kJustificativaEscrita = "Cliente desistiu da compra apos a emissao";
constexpr const char* kQuando = "15/12/2026 10:30:00";

// The text of an element in `xml` (the first one); empty when absent.
std::string Elemento(const std::string& xml, const std::string& nome) {
  const std::string abre = "<" + nome + ">";
  const std::size_t inicio = xml.find(abre);
  if (inicio == std::string::npos) return {};
  const std::size_t fim = xml.find("</" + nome + ">", inicio);
  return xml.substr(inicio + abre.size(), fim - inicio - abre.size());
}

// The signed evento element of a proof.
std::string EventoAssinado(const std::string& prova) {
  const std::size_t inicio = prova.find("<evento");
  const std::size_t fim = prova.find("</evento>");
  return inicio == std::string::npos || fim == std::string::npos ? std::string() : prova.substr(inicio, fim - inicio);
}

// The authority's part of a proof (after the signed event).
std::string Resultado(const std::string& prova) {
  const std::size_t inicio = prova.find("<retEvento");
  return inicio == std::string::npos ? std::string() : prova.substr(inicio);
}

// What a client that sends an event by itself hands over to be stored.
struct EventoDoCliente {
  std::string prova;     // procEventoNFe
  std::string resposta;  // the authority's whole answer
  std::string protocolo;
};

// The refusal of a letter whose sequence the authority holds with another
// correction, which was stored.
std::string MensagemSequenciaOcupada(int sequencia) {
  return "A sequência " + std::to_string(sequencia) +
         " da carta de correção já estava registrada na SEFAZ com outra correção, que foi gravada agora. Envie a "
         "carta de correção novamente.";
}

class EventosNFeTest : public EmissaoNFeTeste {
 protected:
  RespostaRest Chamar(const std::string& metodo, const std::vector<std::string>& segmentos) {
    return rest().Chamar(kModuloNota, metodo, segmentos);
  }

  std::string Texto(const std::string& sql) {
    const core::db::RowSet linhas = conexao().Query(sql);
    return linhas.IsEmpty() ? std::string() : linhas.AsText(0, 0);
  }
  std::string DaNota(int nota, const std::string& coluna) {
    return Texto("SELECT " + coluna + " FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota));
  }

  bool Existe(const std::string& arquivo) const { return std::filesystem::exists(pasta_ / "XLMs" / arquivo); }

  // The batch of the last event sent is one of the invoice's batches.
  void LoteDoUltimoEventoEDaNota(int nota) {
    const auto pedidos = autoridade_.PedidosDe("envEvento");
    ASSERT_FALSE(pedidos.empty());
    const std::string lote = Elemento(pedidos.back().mensagem, "idLote");
    ASSERT_FALSE(lote.empty());
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TVINCULO_LOTE_NFE WHERE NCHLOTE_NFE = " + lote +
                      " AND NCHNOTA_FISCAL = " + std::to_string(nota)),
              1);
  }

  // A cancellation (its justification `texto`, the note's authorisation
  // protocol) or a correction letter (its correction `texto`, its condition
  // of use `condicaoUso`, empty: the fixed one) of `acesso` by `autor`.
  void PreencherEvento(nfe::TInfEvento& ev, const std::string& acesso, const std::string& autor, nfe::TnfeTpEvento tipo,
                       int sequencia, const std::string& texto, std::string_view condicaoUso) {
    ev.chNFe = acesso;
    ev.CNPJ = autor;
    ev.dhEvento = ctx().Agora();
    ev.tpEvento = tipo;
    ev.nSeqEvento = sequencia;
    ev.versaoEvento = "1.00";
    if (tipo == nfe::teCancelamento) {
      ev.detEvento.versao = "1.00";
      ev.detEvento.xJust = texto;
      ev.detEvento.nProt = autoridade_.Protocolo(acesso);
    } else {
      ev.detEvento.xCorrecao = texto;
      ev.detEvento.SetxCondUso(condicaoUso);
    }
  }

  // The event a client may make itself, never sent: author `autor`,
  // signed by `certificado`, its proof with a result the client wrote
  // (135, protocol number `protocolo`).
  EventoDoCliente EscritoPeloCliente(const std::string& acesso, const std::string& autor, nfe::TnfeTpEvento tipo,
                                     int sequencia, const std::string& texto,
                                     const kvt::teste::CertificadoPki& certificado,
                                     const std::string& protocolo = "135269999999999") {
    nfe::TEventoNFe lote;
    lote.idLote = 1;
    lote.Versao = "1.00";
    nfe::TInfEvento& ev = lote.Evento.emplace_back().InfEvento;
    ev.tpAmb = nfe::taHomologacao;
    PreencherEvento(ev, acesso, autor, tipo, sequencia, texto, {});
    EXPECT_TRUE(lote.GerarXML()) << lote.Gerador.MensagemDosAlertas();
    const std::string assinado = AssinarCom(certificado, lote.Gerador.ArquivoFormatoXML, "evento", "infEvento");
    const std::size_t de = assinado.find("<evento");
    const std::size_t ate = assinado.rfind("</evento>") + 9;
    const std::string resultado = "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + protocolo +
                                  "\"><tpAmb>2</tpAmb><verAplic>CLIENTE</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                                  "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
                                  acesso + "</chNFe><tpEvento>" + nfe::TpEventoToStr(tipo) + "</tpEvento><nSeqEvento>" +
                                  std::to_string(sequencia) +
                                  "</nSeqEvento><dhRegEvento>2026-12-15T10:30:00-03:00</dhRegEvento><nProt>" +
                                  protocolo + "</nProt></infEvento></retEvento>";
    return {nfe::ProcEventoNFe(assinado.substr(de, ate - de), resultado, "1.00"), "<x/>", protocolo};
  }

  // An event sent by a component of the test, as a client would.
  // `condicaoUso` empty: the fixed one; `comAcentos`: the client's
  // program writes its texts with their accents.
  EventoDoCliente EnviarPeloCliente(const std::string& acesso, nfe::TnfeTpEvento tipo, int sequencia,
                                    const std::string& texto, bool comAcentos = false,
                                    std::string_view condicaoUso = {}) {
    auto componente = CriarComponenteNFe(ctx());
    ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
    componente->Configuracoes().Geral().SetRetirarAcentos(!comAcentos);
    PreencherEvento(componente->EventoNFe().Evento.emplace_back().InfEvento, acesso, PkiTeste::kCNPJEmpresa, tipo,
                    sequencia, texto, condicaoUso);
    EXPECT_TRUE(componente->EnviarEvento(900000 + sequencia));
    const nfe::TRetInfEvento& r = componente->EventoNFe().Evento.front().RetInfEvento;
    return {r.XML, componente->WebServices().EnvEvento().RetornoWS(), r.nProt};
  }
};

TEST_F(EventosNFeTest, ACancellationTheAuthorityRegistersIsStoredWithItsProofAndArchived) {
  struct Caso {
    const char* nome;
    bool foraDoPrazo;
    bool semArquivoNFe;  // only the row's copy of the authorised document left
    const char* cStatEvento;
    const char* cStatConsulta;
  };
  const Caso casos[] = {
      {"in time", false, false, "135", "101"},
      {"out of time", true, false, "155", "151"},
      {"archive file missing", false, true, "135", "101"},
  };
  int numero = 700;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string acesso;
    const int nota = NotaAutorizada(++numero, &acesso);
    if (caso.foraDoPrazo) autoridade_.CancelarForaDoPrazo(acesso);
    if (caso.semArquivoNFe) std::filesystem::remove(pasta_ / "XLMs" / (acesso + "-nfe.xml"));

    const RespostaRest r = Chamar("UpdateCancelarNotaFiscal", {std::to_string(nota), kJustificativa});
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, nlohmann::json::array({true}));
    LoteDoUltimoEventoEDaNota(nota);

    const std::string prova = DaNota(nota, "MXML_CANCELAMENTO");
    EXPECT_NE(prova.find("<procEventoNFe"), std::string::npos) << prova;
    EXPECT_EQ(Elemento(Resultado(prova), "cStat"), caso.cStatEvento);
    EXPECT_EQ(Elemento(prova, "xJust"), kJustificativaEscrita);
    EXPECT_EQ(DaNota(nota, "LCANCELADA"), "1");
    EXPECT_EQ(DaNota(nota, "TMOTIVO_CANCELAMENTO"), kJustificativa);
    EXPECT_EQ(DaNota(nota, "TPROTOCOLO_CANCELAMENTO"), Elemento(Resultado(prova), "nProt"));
    EXPECT_EQ(ArquivoXML("CANCELAMENTO_" + acesso + ".xml"), prova);
    const std::string resposta = ArquivoXML("CANCELAMENTO_RET_" + acesso + ".xml");
    EXPECT_NE(resposta.find("retEnvEvento"), std::string::npos) << resposta;
    EXPECT_NE(resposta.find("Envelope"), std::string::npos) << "the whole answer is archived";

    // The authority now holds the invoice cancelled, and says so to a
    // consultation, whose answer is archived.
    const RespostaRest consulta = Chamar("ConsultarNFe", {std::to_string(empresa_), acesso});
    ASSERT_EQ(consulta.status, 200) << consulta.corpo;
    const std::string texto = consulta.json.at(0).get<std::string>();
    EXPECT_EQ(Elemento(texto, "cStat"), caso.cStatConsulta) << texto;
    EXPECT_EQ(ArquivoXML("CONSULTA_" + acesso + ".xml"), texto);
  }
}

// The server lost what it stored (or its answer never came back): sending
// the same cancellation again is answered 573, and the cancellation the
// authority holds is stored from its own record.
TEST_F(EventosNFeTest, ACancellationTheAuthorityAlreadyHoldsIsStoredFromItsRecord) {
  std::string acesso;
  const int nota = NotaAutorizada(720, &acesso);
  const EventoDoCliente enviado = EnviarPeloCliente(acesso, nfe::teCancelamento, 1, kJustificativa);

  const RespostaRest r = Chamar("UpdateCancelarNotaFiscal", {std::to_string(nota), kJustificativa});
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_NE(ArquivoXML("CANCELAMENTO_RET_" + acesso + ".xml").find("<cStat>573</cStat>"), std::string::npos);
  EXPECT_EQ(DaNota(nota, "LCANCELADA"), "1");
  EXPECT_EQ(DaNota(nota, "TPROTOCOLO_CANCELAMENTO"), enviado.protocolo);
  EXPECT_NE(DaNota(nota, "MXML_CANCELAMENTO").find(enviado.protocolo), std::string::npos);
}

// The server's transactions give up a held row after a second, so that the
// conflict below comes soon.
class EventosNFeConflitoTest : public EventosNFeTest {
 protected:
  int LockTimeoutSeconds() const override { return 1; }
};

// Another transaction holds the invoice's row from the moment the authority
// registered the cancellation until the server's save gave up: the call
// that reached the authority answers 409 and is not run again, which would
// send the cancellation a second time. The client's retry is answered by
// the authority's record (573) and stores the cancellation it holds.
TEST_F(EventosNFeConflitoTest, ACancellationWhoseSaveMeetsAConflictReachesTheAuthorityOnce) {
  std::string acesso;
  const int nota = NotaAutorizada(790, &acesso);
  const std::string chave = std::to_string(nota);
  std::optional<core::db::Connection> dono;
  autoridade_.AposProcessar("envEvento", [&] {
    dono.emplace(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
    dono->StartTransaction();
    dono->Execute("UPDATE TNOTA_FISCAL SET NNUMERO = NNUMERO WHERE CHAVE = " + chave);
  });
  const kvt::teste::LinhasNovasDoLog log;
  std::future<RespostaRest> chamada = std::async(std::launch::async, [&] {
    return Chamar("UpdateCancelarNotaFiscal", {chave, kJustificativa});
  });
  // The row stays held until the call is answered, or until the server runs
  // it again: a second run would find it free and send once more.
  ASSERT_TRUE(kvt::teste::EsperarAte([&] {
    return chamada.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
           log.Contar("a chamada é repetida") > 0;
  }));
  ASSERT_TRUE(dono.has_value());
  dono->Rollback();
  const RespostaRest r = chamada.get();
  EXPECT_EQ(r.status, 409) << r.corpo;
  EXPECT_EQ(r.Erro(), core::kMensagemRegistroEmAlteracao);
  ASSERT_EQ(autoridade_.PedidosDe("envEvento").size(), 1u);
  EXPECT_EQ(DaNota(nota, "COALESCE(LCANCELADA, 0)"), "0");

  const RespostaRest retentativa = Chamar("UpdateCancelarNotaFiscal", {chave, kJustificativa});
  ASSERT_EQ(retentativa.status, 200) << retentativa.corpo;
  EXPECT_EQ(DaNota(nota, "LCANCELADA"), "1");
  EXPECT_EQ(DaNota(nota, "TPROTOCOLO_CANCELAMENTO"),
            Elemento(Resultado(ArquivoXML("CANCELAMENTO_" + acesso + ".xml")), "nProt"));
  EXPECT_NE(ArquivoXML("CANCELAMENTO_RET_" + acesso + ".xml").find("<cStat>573</cStat>"), std::string::npos);
}

TEST_F(EventosNFeTest, EventsOfAnInvoiceInTheWrongStateOrWithoutItsDocumentAreRefusedBeforeContact) {
  const int naoTransmitida = NotaEmissao(730);
  std::string acesso;
  const int cancelada = NotaAutorizada(731, &acesso);
  Executar("UPDATE TNOTA_FISCAL SET LCANCELADA = 1 WHERE CHAVE = " + std::to_string(cancelada));
  std::string acessoSemXML;
  const int semXML = NotaAutorizada(732, &acessoSemXML);
  std::filesystem::remove(pasta_ / "XLMs" / (acessoSemXML + "-nfe.xml"));
  Executar("UPDATE TNOTA_FISCAL SET MXML = NULL WHERE CHAVE = " + std::to_string(semXML));
  const int chaveRuim = NotaAutorizada(733);
  Executar("UPDATE TNOTA_FISCAL SET TCHAVE_ACESSO = '35261212345678000195550010000007331000007339' WHERE CHAVE = " +
           std::to_string(chaveRuim));

  struct Caso {
    const char* metodo;
    int nota;
    std::string erro;
  };
  const Caso casos[] = {
      {"UpdateCancelarNotaFiscal", naoTransmitida,
       "A nota fiscal não pode ser cancelada porque a mesma ainda não foi transmitida."},
      {"UpdateCancelarNotaFiscal", cancelada, "A nota fiscal não pode ser cancelada porque a mesma já está cancelada."},
      {"UpdateCancelarNotaFiscal", semXML, "O XML autorizado da nota fiscal nº 732 não foi encontrado no servidor."},
      {"UpdateCancelarNotaFiscal", chaveRuim, "Chave de acesso inválida: 35261212345678000195550010000007331000007339"},
      {"UpdateCancelarNotaFiscal", 987654, "Nota fiscal 987654 não encontrada."},
      {"UpdateCartaCorrecaoNotaFiscal", naoTransmitida,
       "Não é possível gerar uma carta de correção para uma nota fiscal que não foi transmitida."},
      {"UpdateCartaCorrecaoNotaFiscal", cancelada,
       "A carta de correção não pode ser gerada porque a nota fiscal está cancelada."},
      {"UpdateCartaCorrecaoNotaFiscal", chaveRuim,
       "Chave de acesso inválida: 35261212345678000195550010000007331000007339"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.metodo) + " " + std::to_string(caso.nota));
    const RespostaRest r = Chamar(caso.metodo, {std::to_string(caso.nota), "Texto da correção da nota fiscal"});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro(), caso.erro);
  }
  EXPECT_TRUE(autoridade_.PedidosDe("envEvento").empty());
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE"), 0);
  EXPECT_EQ(DaNota(naoTransmitida, "COALESCE(LCANCELADA, 0)"), "0");
  EXPECT_FALSE(Existe("CANCELAMENTO_" + acessoSemXML + ".xml"));
}

TEST_F(EventosNFeTest, CorrectionLettersAreNumberedAndARefusedOneStoresNothing) {
  std::string acesso;
  const int nota = NotaAutorizada(740, &acesso);
  struct Carta {
    std::string texto;
    std::string escrito;  // as the event carries it
  };
  const Carta correcoes[] = {{"Endereço de entrega: Rua das Flores, 100", "Endereco de entrega: Rua das Flores, 100"},
                             {"Placa do veículo: ABC1D23", "Placa do veiculo: ABC1D23"}};
  for (int sequencia = 1; sequencia <= 2; ++sequencia) {
    SCOPED_TRACE(sequencia);
    const std::string& correcao = correcoes[sequencia - 1].texto;
    const RespostaRest r = Chamar("UpdateCartaCorrecaoNotaFiscal", {std::to_string(nota), correcao});
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.json, nlohmann::json::array({true}));
    LoteDoUltimoEventoEDaNota(nota);
    const std::string onde = " FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " + std::to_string(nota) +
                             " AND NSEQUENCIA = " + std::to_string(sequencia);
    EXPECT_EQ(Texto("SELECT MCORRECAO" + onde), correcao);
    const std::string prova = Texto("SELECT MXML_CORRECAO" + onde);
    EXPECT_NE(prova.find("<procEventoNFe"), std::string::npos) << prova;
    EXPECT_EQ(Elemento(prova, "xCorrecao"), correcoes[sequencia - 1].escrito);
    EXPECT_EQ(Elemento(Resultado(prova), "cStat"), "135");
    const std::string seq = std::to_string(sequencia);
    EXPECT_EQ(ArquivoXML("CCE_" + seq + "_" + acesso + ".xml"), prova);
    EXPECT_NE(ArquivoXML("CCE_" + seq + "_RET_" + acesso + ".xml").find("retEnvEvento"), std::string::npos);
  }

  // The second letter's row lost: the same letter sent again is the one
  // the authority holds (which holds it as written, without its accents):
  // it is stored from the authority's record under its sequence.
  Executar("DELETE FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2");
  const RespostaRest repetida = Chamar("UpdateCartaCorrecaoNotaFiscal", {std::to_string(nota), correcoes[1].texto});
  ASSERT_EQ(repetida.status, 200) << repetida.corpo;
  EXPECT_EQ(Texto("SELECT MCORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2"), correcoes[1].texto);

  // Lost again, another letter takes sequence 2, which the authority holds
  // with another text (573): this one is refused and stores nothing of its
  // own; letter 2 is kept as the authority holds it.
  Executar("DELETE FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2");
  const RespostaRest recusada =
      Chamar("UpdateCartaCorrecaoNotaFiscal", {std::to_string(nota), "Outra correção qualquer"});
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.Erro(), MensagemSequenciaOcupada(2));
  EXPECT_EQ(Texto("SELECT MCORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2"), correcoes[1].escrito);
  EXPECT_EQ(ArquivoXML("CCE_2_" + acesso + ".xml"),
            Texto("SELECT MXML_CORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2"));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE WHERE MCORRECAO LIKE 'Outra%'"), 0);
}

// Letter A reached the authority under sequence 1 but its answer was lost
// and the consultation failed, so it was never stored and its claim was let
// go. Letter B then takes sequence 1 again: the authority holds A there, so
// A is stored from the authority's record and B is refused; B sent again
// goes with sequence 2 and is stored, instead of meeting A's sequence
// forever.
TEST_F(EventosNFeTest, ALetterWhoseAnswerWasLostIsStoredWhenTheNextOneMeetsItsSequence) {
  using Falha = kvt::teste::AutoridadeFiscalLocal::Falha;
  std::string acesso;
  const int nota = NotaAutorizada(745, &acesso);
  const std::string chave = std::to_string(nota);
  const std::string cartaA = "Endereço de entrega: Rua das Flores, 100";
  const std::string cartaB = "Placa do veículo: ABC1D23";
  autoridade_.Programar("envEvento", Falha::CairAposProcessar);
  autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
  const RespostaRest perdida = Chamar("UpdateCartaCorrecaoNotaFiscal", {chave, cartaA});
  EXPECT_NE(perdida.status, 200) << perdida.corpo;
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " + chave), 0);

  const RespostaRest recusada = Chamar("UpdateCartaCorrecaoNotaFiscal", {chave, cartaB});
  EXPECT_EQ(recusada.status, 500);
  EXPECT_EQ(recusada.Erro(), MensagemSequenciaOcupada(1));
  const std::string onde1 = " FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " + chave + " AND NSEQUENCIA = 1";
  EXPECT_EQ(Texto("SELECT MCORRECAO" + onde1), "Endereco de entrega: Rua das Flores, 100");
  const std::string provaA = Texto("SELECT MXML_CORRECAO" + onde1);
  EXPECT_NE(provaA.find("<procEventoNFe"), std::string::npos) << provaA;
  EXPECT_EQ(Elemento(provaA, "xCorrecao"), "Endereco de entrega: Rua das Flores, 100");
  EXPECT_EQ(Elemento(Resultado(provaA), "cStat"), "135");
  EXPECT_EQ(Elemento(Resultado(provaA), "nSeqEvento"), "1");
  EXPECT_FALSE(Elemento(Resultado(provaA), "nProt").empty());
  EXPECT_EQ(ArquivoXML("CCE_1_" + acesso + ".xml"), provaA);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " + chave), 1);

  const RespostaRest reenviada = Chamar("UpdateCartaCorrecaoNotaFiscal", {chave, cartaB});
  ASSERT_EQ(reenviada.status, 200) << reenviada.corpo;
  const std::string onde2 = " FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " + chave + " AND NSEQUENCIA = 2";
  EXPECT_EQ(Texto("SELECT MCORRECAO" + onde2), cartaB);
  EXPECT_EQ(Elemento(Resultado(Texto("SELECT MXML_CORRECAO" + onde2)), "cStat"), "135");
  // A keeps the moment it was made, before B's.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE A JOIN TCARTAS_CORRECAO_NFE B ON B.NCHNOTA_FISCAL = "
                    "A.NCHNOTA_FISCAL AND B.NSEQUENCIA = 2 WHERE A.NSEQUENCIA = 1 AND A.NCHNOTA_FISCAL = " +
                    chave + " AND A.DDATA_HORA_CORRECAO <= B.DDATA_HORA_CORRECAO"),
            1);
  EXPECT_EQ(autoridade_.PedidosDe("envEvento").size(), 3u);
}

// Two clients sending a correction letter for one invoice at once: the
// sequence is claimed under the invoice's lock before the letter leaves,
// so each letter the authority gets carries a sequence of its own, and
// every letter answered as stored is stored under the sequence it went
// with. A client that could not have the lock in time is told so (409).
TEST_F(EventosNFeTest, TwoLettersAtOnceNeverCarryTheSameSequence) {
  struct Nota {
    int chave = 0;
    std::string acesso;
  };
  std::vector<Nota> notas;
  kvt::teste::CorridaRest(
      Porta(), kUsuario, kSenha, 2, 4,
      [&](int rodada) {
        Nota n;
        n.chave = NotaAutorizada(780 + rodada, &n.acesso);
        notas.push_back(n);
      },
      [&](int cliente, int rodada) {
        return kvt::teste::ChamadaCorrida{
            kModuloNota,
            "UpdateCartaCorrecaoNotaFiscal",
            {std::to_string(notas[rodada].chave), "Carta enviada pelo cliente " + std::to_string(cliente)}};
      },
      [&](int rodada, const std::vector<RespostaRest>& respostas) {
        SCOPED_TRACE(rodada);
        const Nota& n = notas[rodada];
        const int gravadas = kvt::teste::ContarStatus(respostas, 200);
        EXPECT_GE(gravadas, 1);
        EXPECT_EQ(gravadas + kvt::teste::ContarStatus(respostas, 409), 2);
        std::vector<std::string> sequencias;
        for (const auto& pedido : autoridade_.PedidosDe("envEvento")) {
          if (Elemento(pedido.mensagem, "chNFe") == n.acesso) {
            sequencias.push_back(Elemento(pedido.mensagem, "nSeqEvento"));
          }
        }
        EXPECT_EQ(std::set<std::string>(sequencias.begin(), sequencias.end()).size(), sequencias.size());
        EXPECT_EQ(sequencias.size(), static_cast<std::size_t>(gravadas));
        EXPECT_EQ(Inteiro("SELECT COUNT(DISTINCT NSEQUENCIA) FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " +
                          std::to_string(n.chave)),
                  gravadas);
        EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TEVENTOS_NFE_RESERVADOS WHERE DENVIO_ATE IS NOT NULL"), 0);
      });
}

TEST_F(EventosNFeTest, AVoidedRangeIsKeptWithItsCompanyAndARefusedOneLeavesNothing) {
  const std::string empresa = std::to_string(empresa_);
  const std::string justificativa = "Números pulados por falha no sistema emissor";
  const RespostaRest r =
      Chamar("UpdateInutilizarNumeracaoNFe", {empresa, justificativa, "55", "1", "26", "900", "905"});
  ASSERT_EQ(r.status, 200) << r.corpo;
  const int chave = r.json.at(0).get<int>();
  ASSERT_GT(chave, 0);
  const std::string onde = " FROM TINUTILIZACAO_NUMERACAO_NFE WHERE CHAVE = " + std::to_string(chave);
  EXPECT_EQ(Texto("SELECT NCHEMPRESA" + onde), empresa);
  EXPECT_EQ(Texto("SELECT TDESCRICAO" + onde), justificativa);
  EXPECT_EQ(Texto("SELECT NSTATUS" + onde), "102");
  EXPECT_EQ(Texto("SELECT NMODELO || '/' || NSERIE || '/' || NANO || '/' || NNUMERO_INICIAL || '-' || "
                  "NNUMERO_FINAL" +
                  onde),
            "55/1/26/900-905");
  const std::string protocolo = Texto("SELECT TPROTOCOLO" + onde);
  ASSERT_FALSE(protocolo.empty());
  const std::string arquivo = ArquivoXML("INUTILIZACAO_" + protocolo + ".xml");
  EXPECT_EQ(Elemento(arquivo, "nProt"), protocolo);
  EXPECT_EQ(Elemento(arquivo, "cStat"), "102");

  // A range holding an authorised number (241) and the same range again
  // (563) are refused with the authority's reason; nothing is stored.
  NotaAutorizada(950);
  struct Caso {
    const char* inicio;
    const char* fim;
    const char* motivo;
  };
  const Caso recusas[] = {
      {"948", "952", "Rejeição: Um número da faixa já foi utilizado"},
      {"900", "905", "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização"},
  };
  for (const Caso& caso : recusas) {
    SCOPED_TRACE(caso.inicio);
    const RespostaRest recusa =
        Chamar("UpdateInutilizarNumeracaoNFe", {empresa, justificativa, "55", "1", "26", caso.inicio, caso.fim});
    EXPECT_EQ(recusa.status, 500);
    EXPECT_NE(recusa.Erro().find(caso.motivo), std::string::npos) << recusa.Erro();
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TINUTILIZACAO_NUMERACAO_NFE"), 1);
  int arquivos = 0;
  for (const auto& f : std::filesystem::directory_iterator(pasta_ / "XLMs")) {
    arquivos += f.path().filename().string().starts_with("INUTILIZACAO_") ? 1 : 0;
  }
  EXPECT_EQ(arquivos, 1);
}

// A text the layout refuses is answered with one sentence a user can act
// on (the field in words and its bounds, no XML) before anything leaves.
TEST_F(EventosNFeTest, AShortTextIsRefusedNamingItsBounds) {
  const int nota = NotaAutorizada(760);
  const std::string empresa = std::to_string(empresa_);
  struct Caso {
    const char* metodo;
    std::vector<std::string> argumentos;
    const char* erro;
  };
  const Caso casos[] = {
      {"UpdateCartaCorrecaoNotaFiscal",
       {std::to_string(nota), "curta"},
       "A correção deve ter de 15 a 1.000 caracteres."},
      {"UpdateCartaCorrecaoNotaFiscal",
       {std::to_string(nota), std::string(1001, 'c')},
       "A correção deve ter de 15 a 1.000 caracteres."},
      {"UpdateCancelarNotaFiscal", {std::to_string(nota), "curto"}, "A justificativa deve ter de 15 a 255 caracteres."},
      {"UpdateInutilizarNumeracaoNFe",
       {empresa, std::string(256, 'j'), "55", "1", "26", "900", "905"},
       "A justificativa deve ter de 15 a 255 caracteres."},
  };
  const kvt::teste::LinhasNovasDoLog log;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.metodo);
    const RespostaRest r = Chamar(caso.metodo, caso.argumentos);
    EXPECT_EQ(r.status, 500) << r.corpo;
    EXPECT_EQ(r.Erro(), caso.erro);
  }
  // The log keeps the writer's own alert, which names the element.
  EXPECT_EQ(log.Contar("/xCorrecao() - Tamanho menor que o mínimo permitido [curta]"), 1) << log.Todas();
  EXPECT_EQ(log.Contar("/xJust() - Tamanho menor que o mínimo permitido [curto]"), 1) << log.Todas();
  EXPECT_EQ(log.Contar("/xJust(Justificativa) - Tamanho maior que o máximo permitido"), 1) << log.Todas();
  EXPECT_TRUE(autoridade_.PedidosDe("envEvento").empty());
  EXPECT_TRUE(autoridade_.PedidosDe("inutNFe").empty());
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE"), 0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TINUTILIZACAO_NUMERACAO_NFE"), 0);
  EXPECT_EQ(DaNota(nota, "COALESCE(LCANCELADA, 0)"), "0");
}

TEST_F(EventosNFeTest, AConsultationAnswersAndArchivesAndABadKeyNeverLeaves) {
  const std::string empresa = std::to_string(empresa_);
  // A valid key the authority does not know: its answer, archived.
  const std::string desconhecida = "35261212345678000195550010000009991000009991";
  const RespostaRest r = Chamar("ConsultarNFe", {empresa, desconhecida});
  ASSERT_EQ(r.status, 200) << r.corpo;
  const std::string resposta = r.json.at(0).get<std::string>();
  EXPECT_EQ(Elemento(resposta, "cStat"), "217") << resposta;
  EXPECT_EQ(ArquivoXML("CONSULTA_" + desconhecida + ".xml"), resposta);

  const std::string ruins[] = {"123", "35261212345678000195550010000009991000009995", "../../etc/passwd",
                               "3526121234567800019555001000000999100000999A"};
  for (const std::string& chave : ruins) {
    SCOPED_TRACE(chave);
    const RespostaRest recusa = Chamar("ConsultarNFe", {empresa, chave});
    EXPECT_EQ(recusa.status, 500);
    EXPECT_EQ(recusa.Erro(), "Chave de acesso inválida: " + chave);
  }
  EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), 1u);
}

// A cancellation a client hands back is stored only when it is the
// company's (its CNPJ, its certificate) and the authority, consulted by
// key, holds that very event under that protocol; anything a client can
// write itself is refused, for an ordinary user as for the master, and
// nothing is written to the invoice or the archive. The authority's own
// proof is stored; the same one again answers as the first did.
TEST_F(EventosNFeTest, AClientsCancellationIsStoredOnlyWhenTheAuthorityHoldsThatEvent) {
  const PkiTeste& pki = PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioComum();
  std::string acesso;
  const int nota = NotaAutorizada(760, &acesso);
  std::string outroAcesso;
  const int outra = NotaAutorizada(761, &outroAcesso);
  const EventoDoCliente cancelamento = EnviarPeloCliente(acesso, nfe::teCancelamento, 1, kJustificativa);
  const EventoDoCliente daOutra = EnviarPeloCliente(outroAcesso, nfe::teCancelamento, 1, kJustificativa);
  const EventoDoCliente carta = EnviarPeloCliente(acesso, nfe::teCCe, 1, "Correção do endereço de entrega");
  ASSERT_FALSE(cancelamento.prova.empty());
  // Invoice 762: authorised, never cancelled at the authority.
  std::string acessoNaoCancelado;
  const int naoCancelada = NotaAutorizada(762, &acessoNaoCancelado);
  const EventoDoCliente escrito = EscritoPeloCliente(acessoNaoCancelado, PkiTeste::kCNPJEmpresa, nfe::teCancelamento, 1,
                                                     kJustificativa, pki.empresa);
  const EventoDoCliente proprio =
      EscritoPeloCliente(acesso, PkiTeste::kCNPJEmpresa, nfe::teCancelamento, 1, kJustificativa, pki.propria);
  const EventoDoCliente deOutraEmpresa =
      EscritoPeloCliente(acesso, PkiTeste::kCNPJOutraEmpresa, nfe::teCancelamento, 1, kJustificativa, pki.outraEmpresa);
  const std::string outroProtocolo = "135269999999998";
  const EventoDoCliente outroTexto =
      EscritoPeloCliente(acesso, PkiTeste::kCNPJEmpresa, nfe::teCancelamento, 1, "Outra justificativa qualquer",
                         pki.empresa, cancelamento.protocolo);
  const std::string registro = Elemento(Resultado(cancelamento.prova), "dhRegEvento");

  struct Caso {
    const char* nome;
    int nota;
    std::string protocolo;
    std::string prova;
    std::string resposta;
    std::string erro;  // the start of the error
  };
  const std::string naoConfirma = "A SEFAZ não confirma o cancelamento da chave ";
  const Caso casos[] = {
      {"no XML", nota, cancelamento.protocolo, "não é XML", cancelamento.resposta, "O XML do evento não é válido"},
      {"with a DTD", nota, cancelamento.protocolo, "<!DOCTYPE x [<!ENTITY e \"x\">]>" + cancelamento.prova,
       cancelamento.resposta, "O XML do evento não é válido"},
      {"another invoice's proof", nota, daOutra.protocolo, daOutra.prova, daOutra.resposta,
       "O evento do XML é da chave de acesso " + outroAcesso},
      {"a correction letter", nota, carta.protocolo, carta.prova, carta.resposta, "O XML informado não é um evento de"},
      {"a changed justification", nota, cancelamento.protocolo,
       Trocar(cancelamento.prova, "Cliente desistiu", "Cliente insistiu"), cancelamento.resposta,
       "A assinatura do XML do evento não confere"},
      {"a status the authority does not register", nota, cancelamento.protocolo,
       Trocar(cancelamento.prova, "<cStat>135</cStat>", "<cStat>573</cStat>"), cancelamento.resposta,
       "O evento não foi registrado pela SEFAZ: 573"},
      {"a protocol that is no number", nota, "1'; DROP", cancelamento.prova, cancelamento.resposta,
       "Protocolo inválido: 1'; DROP"},
      {"a protocol that is not the proof's", nota, outroProtocolo, cancelamento.prova, cancelamento.resposta,
       "O protocolo informado (" + outroProtocolo + ") não é o do evento do XML (" + cancelamento.protocolo + ")."},
      {"an answer that is no XML", nota, cancelamento.protocolo, cancelamento.prova, "<a>",
       "O XML de retorno do evento não é válido"},
      {"a self-signed event with a written result", nota, proprio.protocolo, proprio.prova, "<x/>",
       "A assinatura do evento não é de um certificado da empresa (CNPJ " + std::string(PkiTeste::kCNPJEmpresa) +
           "): o certificado da assinatura é de "},
      {"another company's event", nota, deOutraEmpresa.protocolo, deOutraEmpresa.prova, "<x/>",
       "O autor do evento (CNPJ " + std::string(PkiTeste::kCNPJOutraEmpresa) + ") não é a empresa da nota fiscal"},
      {"the company's event the authority never had, with a written result", naoCancelada, escrito.protocolo,
       escrito.prova, "<x/>",
       naoConfirma + acessoNaoCancelado + ": ela responde 100 – Autorizado o uso da NF-e, sem esse evento"},
      {"the authority's event under another protocol", nota, outroProtocolo,
       Trocar(cancelamento.prova, "<nProt>" + cancelamento.protocolo, "<nProt>" + outroProtocolo),
       cancelamento.resposta,
       naoConfirma + acesso + ": ela registrou o evento com o protocolo " + cancelamento.protocolo +
           ", e o XML enviado traz o protocolo " + outroProtocolo},
      {"another event of the company under the authority's protocol", nota, cancelamento.protocolo, outroTexto.prova,
       "<x/>", naoConfirma + acesso + ": o evento que ela registrou sob esse protocolo não é o do XML enviado"},
      {"the registration moment rewritten in the proof", nota, cancelamento.protocolo,
       Trocar(cancelamento.prova, "<dhRegEvento>" + registro, "<dhRegEvento>2020-01-01T10:00:00-03:00"),
       cancelamento.resposta,
       naoConfirma + acesso + ": o campo dhRegEvento do retEvento do XML do evento traz 01/01/2020 10:00:00-03:00"},
      {"the registration moment rewritten in the answer", nota, cancelamento.protocolo, cancelamento.prova,
       Trocar(cancelamento.resposta, "<dhRegEvento>" + registro, "<dhRegEvento>2020-01-01T10:00:00-03:00"),
       naoConfirma + acesso + ": o campo dhRegEvento do XML de retorno traz 01/01/2020 10:00:00-03:00"},
      {"an answer the client wrote", nota, cancelamento.protocolo, cancelamento.prova,
       "<retEnvEvento><xMotivo>RESPOSTA FORJADA PELO CLIENTE</xMotivo></retEnvEvento>",
       "O XML de retorno do evento não traz o retorno da SEFAZ para o evento."},
      {"a decoy event in an instruction before the proof's event", nota, cancelamento.protocolo,
       Trocar(cancelamento.prova, "<evento", "<?x " + outroTexto.prova + " ?><evento"), cancelamento.resposta,
       "O XML traz a instrução de processamento <?x?> dentro do elemento procEventoNFe"},
  };
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r = cliente->Chamar(
          kModuloNota, "UpdateGravarDadosCancelamentoNFe",
          {std::to_string(caso.nota), kQuando, kJustificativa, caso.protocolo, caso.prova, caso.resposta});
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro().rfind(caso.erro, 0), 0u) << r.Erro();
    }
  }
  // An authority that does not answer: nothing stored, the client may try
  // again.
  autoridade_.Programar("consSitNFe", kvt::teste::AutoridadeFiscalLocal::Falha::CairAposProcessar);
  const RespostaRest semResposta =
      Chamar("UpdateGravarDadosCancelamentoNFe", {std::to_string(nota), kQuando, kJustificativa, cancelamento.protocolo,
                                                  cancelamento.prova, cancelamento.resposta});
  EXPECT_EQ(semResposta.Erro().rfind("A SEFAZ não pôde confirmar a chave " + acesso, 0), 0u) << semResposta.Erro();
  for (const int n : {nota, naoCancelada}) {
    EXPECT_EQ(DaNota(n, "COALESCE(LCANCELADA, 0)"), "0");
    EXPECT_EQ(DaNota(n, "COALESCE(TPROTOCOLO_CANCELAMENTO, '')"), "");
  }
  for (const std::string& chave : {acesso, acessoNaoCancelado}) {
    EXPECT_FALSE(Existe("CANCELAMENTO_" + chave + ".xml"));
    EXPECT_FALSE(Existe("CANCELAMENTO_RET_" + chave + ".xml"));
  }

  // The proof of this invoice: stored with its own reason and the moment
  // the authority registered it, whatever reason and moment the call names.
  std::string motivo;  // 320 characters
  for (int i = 0; i < 80; ++i) motivo += "ção ";
  const RespostaRest r = comum.Chamar(
      kModuloNota, "UpdateGravarDadosCancelamentoNFe",
      {std::to_string(nota), kQuando, motivo, cancelamento.protocolo, cancelamento.prova, cancelamento.resposta});
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  EXPECT_EQ(DaNota(nota, "LCANCELADA"), "1");
  EXPECT_EQ(DaNota(nota, "TMOTIVO_CANCELAMENTO"), kJustificativaEscrita);
  EXPECT_EQ(DaNota(nota, "DDATA_HORA_CANCELAMENTO").substr(0, 16),
            MomentoDoXML(Resultado(cancelamento.prova), "dhRegEvento"));
  EXPECT_EQ(DaNota(nota, "TPROTOCOLO_CANCELAMENTO"), cancelamento.protocolo);
  // The proof kept is the verified event beside the authority's record;
  // the answer archived is that event's own answer, from the authority's
  // consultation.
  const std::string guardada = DaNota(nota, "MXML_CANCELAMENTO");
  EXPECT_EQ(EventoAssinado(guardada), EventoAssinado(cancelamento.prova));
  EXPECT_NE(guardada.find("<nProt>" + cancelamento.protocolo + "</nProt></infEvento></retEvento></procEventoNFe>"),
            std::string::npos);
  EXPECT_EQ(ArquivoXML("CANCELAMENTO_" + acesso + ".xml"), guardada);
  const std::string arquivada = ArquivoXML("CANCELAMENTO_RET_" + acesso + ".xml");
  EXPECT_NE(arquivada.find("<retEnvEvento"), std::string::npos) << arquivada;
  EXPECT_NE(arquivada.find("<nProt>" + cancelamento.protocolo + "</nProt>"), std::string::npos);
  EXPECT_EQ(DaNota(outra, "COALESCE(LCANCELADA, 0)"), "0");

  // The same proof again answers as the first did; another is refused.
  const RespostaRest repetida = Chamar(
      "UpdateGravarDadosCancelamentoNFe",
      {std::to_string(nota), kQuando, motivo, cancelamento.protocolo, cancelamento.prova, cancelamento.resposta});
  EXPECT_EQ(repetida.json, nlohmann::json::array({true})) << repetida.corpo;
  const RespostaRest outraProva =
      Chamar("UpdateGravarDadosCancelamentoNFe",
             {std::to_string(nota), kQuando, motivo, proprio.protocolo, proprio.prova, cancelamento.resposta});
  EXPECT_EQ(outraProva.Erro(), "A nota fiscal não pode ser cancelada porque a mesma já está cancelada.");
  EXPECT_EQ(DaNota(nota, "MXML_CANCELAMENTO"), guardada);
}

// A correction letter a client hands back likewise: only the company's
// letter the authority holds under that sequence and protocol; a sequence
// is kept once.
TEST_F(EventosNFeTest, AClientsCorrectionLetterIsStoredOnlyWhenTheAuthorityHoldsItUnderItsSequence) {
  const PkiTeste& pki = PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioComum();
  std::string acesso;
  const int nota = NotaAutorizada(770, &acesso);
  const std::string correcao = "Correção do endereço de entrega";
  const EventoDoCliente carta = EnviarPeloCliente(acesso, nfe::teCCe, 1, correcao);
  const EventoDoCliente cancelamento = EnviarPeloCliente(acesso, nfe::teCancelamento, 1, kJustificativa);
  const EventoDoCliente escrita =
      EscritoPeloCliente(acesso, PkiTeste::kCNPJEmpresa, nfe::teCCe, 2, correcao, pki.empresa);
  const EventoDoCliente propria =
      EscritoPeloCliente(acesso, PkiTeste::kCNPJEmpresa, nfe::teCCe, 2, correcao, pki.propria);

  struct Caso {
    const char* nome;
    const char* sequencia;
    std::string prova;
    std::string erro;
  };
  const Caso casos[] = {
      {"another sequence", "2", carta.prova, "A sequência do evento do XML (1) não é a informada (2)."},
      {"no sequence", "0", carta.prova, "Sequência de carta de correção inválida: 0"},
      {"a cancellation", "1", cancelamento.prova, "O XML informado não é um evento de"},
      {"no XML", "1", "", "O XML do evento não é válido"},
      {"a self-signed letter with a written result", "2", propria.prova,
       "A assinatura do evento não é de um certificado da empresa"},
      {"the company's letter the authority never had, with a written result", "2", escrita.prova,
       "A SEFAZ não confirma a carta de correção de sequência 2 da chave " + acesso +
           ": ela responde 101 – Cancelamento de NF-e homologado, sem esse evento"},
      {"the registration moment rewritten in the proof", "1",
       Trocar(carta.prova, "<dhRegEvento>" + Elemento(Resultado(carta.prova), "dhRegEvento"),
              "<dhRegEvento>2020-01-01T10:00:00-03:00"),
       "A SEFAZ não confirma a carta de correção de sequência 1 da chave " + acesso +
           ": o campo dhRegEvento do retEvento do XML do evento traz 01/01/2020 10:00:00-03:00"},
  };
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r =
          cliente->Chamar(kModuloNota, "UpdateGravarDadosCCe",
                          {std::to_string(nota), kQuando, correcao, caso.sequencia, caso.prova, carta.resposta});
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro().rfind(caso.erro, 0), 0u) << r.Erro();
    }
  }
  autoridade_.Programar("consSitNFe", kvt::teste::AutoridadeFiscalLocal::Falha::CairAposProcessar);
  const RespostaRest semResposta =
      Chamar("UpdateGravarDadosCCe", {std::to_string(nota), kQuando, correcao, "1", carta.prova, carta.resposta});
  EXPECT_EQ(semResposta.Erro().rfind("A SEFAZ não pôde confirmar a chave " + acesso, 0), 0u) << semResposta.Erro();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE"), 0);
  EXPECT_FALSE(Existe("CCE_1_" + acesso + ".xml"));
  EXPECT_FALSE(Existe("CCE_2_" + acesso + ".xml"));
  EXPECT_FALSE(Existe("CCE_1_RET_" + acesso + ".xml"));

  const RespostaRest r = comum.Chamar(kModuloNota, "UpdateGravarDadosCCe",
                                      {std::to_string(nota), kQuando, correcao, "1", carta.prova, carta.resposta});
  ASSERT_EQ(r.status, 200) << r.corpo;
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  // The letter's own text (as the client's program wrote it, without
  // accents) and registration moment, not the call's.
  EXPECT_EQ(Texto("SELECT MCORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 1"),
            Elemento(carta.prova, "xCorrecao"));
  EXPECT_EQ(Texto("SELECT MCORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 1"),
            "Correcao do endereco de entrega");
  EXPECT_EQ(Texto("SELECT DDATA_HORA_CORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 1").substr(0, 16),
            MomentoDoXML(Resultado(carta.prova), "dhRegEvento"));
  const std::string guardada = Texto("SELECT MXML_CORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 1");
  EXPECT_EQ(EventoAssinado(guardada), EventoAssinado(carta.prova));
  EXPECT_NE(guardada.find("<nProt>" + carta.protocolo + "</nProt>"), std::string::npos);
  EXPECT_EQ(ArquivoXML("CCE_1_" + acesso + ".xml"), guardada);
  EXPECT_NE(ArquivoXML("CCE_1_RET_" + acesso + ".xml").find("<retEnvEvento"), std::string::npos);

  // The same letter again answers as the first did; another under its
  // sequence is refused.
  const RespostaRest repetida =
      Chamar("UpdateGravarDadosCCe", {std::to_string(nota), kQuando, correcao, "1", carta.prova, carta.resposta});
  EXPECT_EQ(repetida.json, nlohmann::json::array({true})) << repetida.corpo;
  const RespostaRest outra =
      Chamar("UpdateGravarDadosCCe", {std::to_string(nota), kQuando, correcao, "1", propria.prova, carta.resposta});
  EXPECT_EQ(outra.Erro(), "A carta de correção de sequência 1 da nota fiscal nº 770 já está gravada.");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE"), 1);
}

// A letter another program signed with its accents (the correction and the
// schema's accented condition of use) is stored as it was signed, and read
// back over HTTP it is the same text, its accents and signature holding.
TEST_F(EventosNFeTest, AnAccentedSignedLetterIsStoredAndReadBackAsItWasSigned) {
  constexpr std::string_view kCondicaoUsoAcentuada =
      "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e pode "
      "ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro não esteja "
      "relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, "
      "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção de dados cadastrais que "
      "implique mudança do remetente ou do destinatário; III - a data de emissão ou de saída.";
  std::string acesso;
  const int nota = NotaAutorizada(790, &acesso);
  const std::string correcao = "Endereço de entrega: Praça São João, nº 5";
  const EventoDoCliente carta = EnviarPeloCliente(acesso, nfe::teCCe, 1, correcao, true, kCondicaoUsoAcentuada);
  ASSERT_EQ(Elemento(carta.prova, "xCorrecao"), correcao) << carta.prova;
  ASSERT_EQ(Elemento(carta.prova, "xCondUso"), kCondicaoUsoAcentuada) << carta.prova;

  const RespostaRest r =
      Chamar("UpdateGravarDadosCCe", {std::to_string(nota), kQuando, correcao, "1", carta.prova, carta.resposta});
  ASSERT_EQ(r.status, 200) << r.corpo;
  const std::string onde = " FROM TCARTAS_CORRECAO_NFE WHERE NCHNOTA_FISCAL = " + std::to_string(nota);
  const std::string guardada = Texto("SELECT MXML_CORRECAO" + onde);
  EXPECT_EQ(EventoAssinado(guardada), EventoAssinado(carta.prova));

  const RespostaRest lida = Chamar("XMLCCe", {Texto("SELECT CHAVE" + onde)});
  ASSERT_EQ(lida.status, 200) << lida.corpo;
  const std::string xml = lida.json.at(0).get<std::string>();
  EXPECT_EQ(xml, guardada);
  EXPECT_EQ(Elemento(xml, "xCorrecao"), correcao);
  EXPECT_EQ(Elemento(xml, "xCondUso"), kCondicaoUsoAcentuada);
  std::string erro;
  EXPECT_TRUE(nfe::VerificarAssinaturaXML(xml, {.docElement = "evento", .infElement = "infEvento"}, erro)) << erro;
}

// A proof handed back is read once too: a letter or a cancellation the
// company signed and never sent, behind a decoy carrying the registered
// event's digest, is refused, and so is a registered event of the other
// environment, for an ordinary user as for the master; nothing is written.
// The registered events are then stored as they say, whatever the call.
TEST_F(EventosNFeTest, AClientsEventIsStoredOnlyAsItsOneVerifiedSignatureAndItsOwnEnvironmentSay) {
  const PkiTeste& pki = PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioComum();
  std::string acesso;
  const int nota = NotaAutorizada(796, &acesso);
  const EventoDoCliente carta = EnviarPeloCliente(acesso, nfe::teCCe, 1, "Correção do endereço de entrega");
  const EventoDoCliente cancelamento = EnviarPeloCliente(acesso, nfe::teCancelamento, 1, kJustificativa);
  const EventoDoCliente cartaNuncaEnviada = EscritoPeloCliente(
      acesso, PkiTeste::kCNPJEmpresa, nfe::teCCe, 1, "Troca do produto por outro", pki.empresa, carta.protocolo);
  const EventoDoCliente cancelamentoNuncaEnviado =
      EscritoPeloCliente(acesso, PkiTeste::kCNPJEmpresa, nfe::teCancelamento, 1, "Justificativa que nunca foi enviada",
                         pki.empresa, cancelamento.protocolo);
  const auto gravarCarta = [&](kvt::teste::ClienteRest& cliente, const std::string& prova) {
    return cliente.Chamar(kModuloNota, "UpdateGravarDadosCCe",
                          {std::to_string(nota), kQuando, "Texto que o cliente informou", "1", prova, carta.resposta});
  };
  const auto gravarCancelamento = [&](kvt::teste::ClienteRest& cliente, const std::string& prova,
                                      const std::string& protocolo) {
    return cliente.Chamar(
        kModuloNota, "UpdateGravarDadosCancelamentoNFe",
        {std::to_string(nota), kQuando, "Texto que o cliente informou", protocolo, prova, cancelamento.resposta});
  };
  const auto expectNadaGravado = [&] {
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE"), 0);
    EXPECT_EQ(DaNota(nota, "COALESCE(LCANCELADA, 0)"), "0");
    EXPECT_EQ(DaNota(nota, "COALESCE(TMOTIVO_CANCELAMENTO, '')"), "");
    EXPECT_FALSE(Existe("CCE_1_" + acesso + ".xml"));
    EXPECT_FALSE(Existe("CANCELAMENTO_" + acesso + ".xml"));
  };

  const std::string chamariz = "A assinatura do XML do evento não confere: O documento traz outro elemento Signature";
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    SCOPED_TRACE(cliente == &comum ? "ordinary user" : "master");
    const RespostaRest cartaComChamariz =
        gravarCarta(*cliente, ComChamariz(cartaNuncaEnviada.prova, Elemento(carta.prova, "DigestValue")));
    EXPECT_EQ(cartaComChamariz.Erro().rfind(chamariz, 0), 0u) << cartaComChamariz.Erro();
    const RespostaRest cancelamentoComChamariz = gravarCancelamento(
        *cliente, ComChamariz(cancelamentoNuncaEnviado.prova, Elemento(cancelamento.prova, "DigestValue")),
        cancelamento.protocolo);
    EXPECT_EQ(cancelamentoComChamariz.Erro().rfind(chamariz, 0), 0u) << cancelamentoComChamariz.Erro();
    expectNadaGravado();
  }

  // A server in production takes no homologation event.
  ConfiguracaoEmissaoNFe producao = ConfiguracaoEmissaoNFeAtual();
  producao.baseTeste = false;
  DefinirConfiguracaoEmissaoNFe(producao);
  const std::string outroAmbiente =
      "O XML do evento é do ambiente de homologação (tpAmb 2), e este servidor trabalha no ambiente de produção "
      "(tpAmb 1). Nada foi gravado.";
  EXPECT_EQ(gravarCarta(comum, carta.prova).Erro(), outroAmbiente);
  EXPECT_EQ(gravarCancelamento(rest(), cancelamento.prova, cancelamento.protocolo).Erro(), outroAmbiente);
  expectNadaGravado();
  producao.baseTeste = true;
  DefinirConfiguracaoEmissaoNFe(producao);

  const RespostaRest cartaGravada = gravarCarta(comum, carta.prova);
  ASSERT_EQ(cartaGravada.status, 200) << cartaGravada.corpo;
  EXPECT_EQ(Texto("SELECT MCORRECAO FROM TCARTAS_CORRECAO_NFE"), Elemento(carta.prova, "xCorrecao"));
  EXPECT_EQ(Texto("SELECT DDATA_HORA_CORRECAO FROM TCARTAS_CORRECAO_NFE").substr(0, 16),
            MomentoDoXML(Resultado(carta.prova), "dhRegEvento"));
  const RespostaRest cancelamentoGravado = gravarCancelamento(rest(), cancelamento.prova, cancelamento.protocolo);
  ASSERT_EQ(cancelamentoGravado.status, 200) << cancelamentoGravado.corpo;
  EXPECT_EQ(DaNota(nota, "TMOTIVO_CANCELAMENTO"), Elemento(cancelamento.prova, "xJust"));
  EXPECT_EQ(DaNota(nota, "DDATA_HORA_CANCELAMENTO").substr(0, 16),
            MomentoDoXML(Resultado(cancelamento.prova), "dhRegEvento"));
}


// An event handed back holds only what its signature covers, in the forms
// emitters write it (a byte-order mark, a comment or a style sheet before
// it); anything beside the signed infEvento in evento, unsigned, is refused
// naming it, and nothing is written. Each event's archived answer (the one
// mailed with a letter) is its own: a retEnvEvento holding that event's
// retEvento alone, as the authority's consultation has it, valid against
// the layout, though the authority holds several events of the note.
TEST_F(EventosNFeTest, EachEventHandedBackKeepsOnlyWhatItsSignatureCoversAndItsOwnAnswer) {
  kvt::teste::ClienteRest comum = UsuarioComum();
  std::string acesso;
  const int nota = NotaAutorizada(790, &acesso);
  const RespostaRest primeira =
      Chamar("UpdateCartaCorrecaoNotaFiscal", {std::to_string(nota), "Primeira correção do endereço de entrega"});
  ASSERT_EQ(primeira.status, 200) << primeira.corpo;
  const std::string correcao = "Segunda correção do endereço de entrega";
  const EventoDoCliente carta = EnviarPeloCliente(acesso, nfe::teCCe, 2, correcao);
  ASSERT_EQ(carta.prova.rfind("<procEventoNFe", 0), 0u) << carta.prova.substr(0, 60);

  const auto naoCobre = [](const std::string& oQue) {
    return "O elemento evento traz " + oQue +
           ", que a assinatura não cobre: ele só aceita infEvento e Signature, nessa ordem, e nada foi gravado.";
  };
  struct Caso {
    const char* nome;
    std::string prova;
    std::string erro;
  };
  const Caso casos[] = {
      {"unsigned detail before infEvento", Trocar(carta.prova, "<infEvento", "<detalhe>TEXTO FALSO</detalhe><infEvento"),
       naoCobre("o elemento detalhe")},
      {"loose text in evento", Trocar(carta.prova, "<infEvento", "TEXTO FALSO<infEvento"),
       naoCobre("o texto \"TEXTO FALSO\"")},
      {"an extra attribute on evento", Trocar(carta.prova, "<evento ", "<evento extra=\"TEXTO FALSO\" "),
       naoCobre("o atributo extra")},
      {"an instruction inside the signed event",
       Trocar(carta.prova, "<detEvento", "<?erp <xCorrecao>TEXTO FALSO</xCorrecao> ?><detEvento"),
       "O XML traz a instrução de processamento <?erp?> dentro do elemento infEvento, e um documento fiscal não "
       "aceita instruções dentro do documento. Nada foi gravado."},
  };
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r = cliente->Chamar(kModuloNota, "UpdateGravarDadosCCe",
                                             {std::to_string(nota), kQuando, correcao, "2", caso.prova, carta.resposta});
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), caso.erro);
    }
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2"), 0);
  EXPECT_FALSE(Existe("CCE_2_" + acesso + ".xml"));
  EXPECT_FALSE(Existe("CCE_2_RET_" + acesso + ".xml"));

  // The letter with a byte-order mark and an ERP's comment before it.
  const RespostaRest r =
      comum.Chamar(kModuloNota, "UpdateGravarDadosCCe",
                   {std::to_string(nota), kQuando, correcao, "2", "\xEF\xBB\xBF<!-- ERP 1.0 -->" + carta.prova,
                    carta.resposta});
  ASSERT_EQ(r.status, 200) << r.corpo;
  const std::string guardada = Texto("SELECT MXML_CORRECAO FROM TCARTAS_CORRECAO_NFE WHERE NSEQUENCIA = 2");
  EXPECT_EQ(guardada.find("ERP"), std::string::npos);
  EXPECT_EQ(EventoAssinado(guardada), EventoAssinado(carta.prova));
  EXPECT_EQ(ArquivoXML("CCE_2_" + acesso + ".xml"), guardada);
  std::string erro;
  EXPECT_TRUE(nfe::VerificarAssinaturaXML(guardada, {.docElement = "evento", .infElement = "infEvento"}, erro))
      << erro;
  EXPECT_EQ(kvt::teste::QueixasDoEsquema("procCCeNFe_v1.00.xsd", guardada), std::vector<std::string>{});

  // Its own answer, though the authority holds letter 1 too.
  const auto ExpectRespostaPropria = [&](const std::string& arquivo, const std::string& tipo, const std::string& seq,
                                         const std::string& protocolo) {
    SCOPED_TRACE(arquivo);
    const std::string resposta = ArquivoXML(arquivo);
    EXPECT_EQ(resposta.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento", 0), 0u) << resposta;
    std::size_t retornos = 0;
    for (std::size_t p = resposta.find("<retEvento"); p != std::string::npos; p = resposta.find("<retEvento", p + 1)) {
      ++retornos;
    }
    EXPECT_EQ(retornos, 1u) << resposta;
    EXPECT_EQ(Elemento(Resultado(resposta), "tpEvento"), tipo);
    EXPECT_EQ(Elemento(Resultado(resposta), "nSeqEvento"), seq);
    EXPECT_EQ(Elemento(Resultado(resposta), "nProt"), protocolo);
    EXPECT_EQ(Elemento(Resultado(resposta), "cStat"), "135");
    EXPECT_EQ(kvt::teste::QueixasDoEsquema("retEnvEvento_v1.00.xsd", resposta), std::vector<std::string>{});
  };
  ExpectRespostaPropria("CCE_2_RET_" + acesso + ".xml", "110110", "2", carta.protocolo);

  // A cancellation handed back after both letters, a style sheet before it:
  // its answer is the cancellation's alone.
  const EventoDoCliente cancelamento = EnviarPeloCliente(acesso, nfe::teCancelamento, 1, kJustificativa);
  const RespostaRest cancelada = rest().Chamar(
      kModuloNota, "UpdateGravarDadosCancelamentoNFe",
      {std::to_string(nota), kQuando, kJustificativa, cancelamento.protocolo,
       "<?xml-stylesheet type=\"text/xsl\" href=\"evento.xsl\"?>" + cancelamento.prova, cancelamento.resposta});
  ASSERT_EQ(cancelada.status, 200) << cancelada.corpo;
  EXPECT_EQ(EventoAssinado(DaNota(nota, "MXML_CANCELAMENTO")), EventoAssinado(cancelamento.prova));
  ExpectRespostaPropria("CANCELAMENTO_RET_" + acesso + ".xml", "110111", "1", cancelamento.protocolo);
}

}  // namespace
}  // namespace kvt::commerce::testes
