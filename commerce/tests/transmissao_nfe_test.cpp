// Transmission of invoices over HTTP to the local tax authority: an
// authorised invoice is stored, archived and never sent twice; a refusal
// leaves it open; an outcome the server does not know leaves it pending,
// and the next call settles it by consulting the key and, when the
// authority does not know it, by sending the very same signed document.
// The client road stores only an authorised document of the invoice.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/montagem_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "nfe/services/component/kvt_nfe.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_que_sai.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using Falha = kvt::teste::AutoridadeFiscalLocal::Falha;
using kvt::teste::RespostaRest;

constexpr const char* kModuloNFe = "TdmServerNotaFiscal";

class TransmissaoNFeTest : public EmissaoNFeTeste {
 protected:
  RespostaRest Transmitir(int nota) {
    return rest().Chamar(kModuloNFe, "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
  }

  std::string Texto(const std::string& coluna, int nota) {
    return ctx().Conexao().ScalarText("SELECT " + coluna + " FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota));
  }
  int Flag(const std::string& coluna, int nota) {
    return static_cast<int>(
        Inteiro("SELECT COALESCE(" + coluna + ", 0) FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota)));
  }
  int Lote(int nota) {
    return static_cast<int>(
        Inteiro("SELECT MAX(NCHLOTE_NFE) FROM TVINCULO_LOTE_NFE WHERE NCHNOTA_FISCAL = " + std::to_string(nota)));
  }

  // Authorised and stored as a transmitted invoice must be: key, nfeProc
  // in the row and in the archive (schema-valid), batch stamped with the
  // status and the receipt, no claim left.
  void ExpectArmazenada(int nota, const std::string& chave) {
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 1);
    EXPECT_EQ(Flag("LASSINADA", nota), 1);
    EXPECT_EQ(Texto("TCHAVE_ACESSO", nota), chave);
    EXPECT_EQ(
        Inteiro("SELECT COUNT(*) FROM TNOTA_FISCAL WHERE DTRANSMISSAO_ATE IS NULL AND CHAVE = " + std::to_string(nota)),
        1);
    const std::string xml = Texto("MXML", nota);
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("<nProt>" + autoridade_.Protocolo(chave) + "</nProt>"), std::string::npos);
    EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), xml);
    EXPECT_EQ(kvt::teste::QueixasDoEsquema("procNFe_v4.00.xsd", xml), std::vector<std::string>{});
    const std::string lote = std::to_string(Lote(nota));
    EXPECT_EQ(Inteiro("SELECT NSTATUS FROM TLOTES_NFE WHERE DDATA_HORA_TRANSMISSAO IS NOT NULL AND CHAVE = " + lote),
              100);
  }

  // The signature value of the NF-e in an authority request.
  static std::string Assinatura(const std::string& mensagem) {
    const std::size_t de = mensagem.find("<SignatureValue>");
    const std::size_t ate = mensagem.find("</SignatureValue>");
    return de == std::string::npos || ate == std::string::npos ? "" : mensagem.substr(de, ate - de);
  }

  // The invoice left pending by a send whose fate the server does not
  // know: its signed document and key kept, not transmitted. Its key.
  std::string ExpectPendente(const RespostaRest& r, int nota) {
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.Erro().find("ficou pendente"), std::string::npos) << r.Erro();
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
    EXPECT_EQ(Flag("LASSINADA", nota), 1);
    const std::string chave = Texto("TCHAVE_ACESSO", nota);
    EXPECT_EQ(chave.size(), 44u);
    EXPECT_NE(Texto("MXML", nota).find("<Signature"), std::string::npos);
    EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), "");
    return chave;
  }
};

TEST_F(TransmissaoNFeTest, AnAuthorisedInvoiceIsStoredArchivedAndNeverSentAgain) {
  const int nota = NotaEmissao(501, 3);
  // No mail account: the mail after the authorisation fails, is logged,
  // and the invoice stays transmitted.
  Executar("DELETE FROM TCONTAS_EMAIL");
  Executar("UPDATE TNOTA_FISCAL SET NVALOR_TOTAL = 999 WHERE CHAVE = " + std::to_string(nota));
  const std::uint64_t linhaLog = core::Log().LastSequence();

  const RespostaRest r = Transmitir(nota);
  ASSERT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  ASSERT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
  const std::string chave = Texto("TCHAVE_ACESSO", nota);
  ASSERT_EQ(chave.size(), 44u);
  ExpectArmazenada(nota, chave);
  EXPECT_FALSE(
      ctx().Conexao().ScalarText("SELECT TRECIBO FROM TLOTES_NFE WHERE CHAVE = " + std::to_string(Lote(nota))).empty());
  // The row's totals are the document's own, whatever the row said.
  const std::string xml = Texto("MXML", nota);
  const std::size_t vNF = xml.find("<vNF>");
  ASSERT_NE(vNF, std::string::npos);
  EXPECT_DOUBLE_EQ(Real("SELECT NVALOR_TOTAL FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota)),
                   std::stod(xml.substr(vNF + 5)));
  bool mailLogado = false;
  for (const core::LogLine& l : core::Log().LinesAfter(linhaLog)) {
    mailLogado = mailLogado || (l.text.find(chave) != std::string::npos && l.text.find("e-mail") != std::string::npos);
  }
  EXPECT_TRUE(mailLogado);

  const RespostaRest de_novo = Transmitir(nota);
  EXPECT_EQ(de_novo.status, 500);
  EXPECT_EQ(de_novo.Erro(), "A nota fiscal nº 501 já foi transmitida.");
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
}

// The client leaves while the authority holds its answer to the batch
// sent: the note left the server, so the request is not cancelled, and the
// answer that then comes is recorded as any other.
TEST_F(TransmissaoNFeTest, AnInvoiceWhoseClientLeavesAfterTheSendIsStillStoredAuthorised) {
  const int nota = NotaEmissao(502, 3);
  Executar("DELETE FROM TCONTAS_EMAIL");
  std::promise<void> enviada;
  std::promise<void> liberar;
  const std::shared_future<void> liberada = liberar.get_future().share();
  autoridade_.AposProcessar("enviNFe", [&enviada, liberada] {
    enviada.set_value();
    liberada.wait();
  });
  const std::string mestre = kvt::teste::Basic(kUsuario, kSenha);
  auto cliente = kvt::teste::RequisicaoQueSai(
      Porta(), "POST", kvt::teste::ClienteRest::Caminho(kModuloNFe, "TransmitirNotaFiscal", {std::to_string(nota)}),
      mestre);
  std::future<void> recebida = enviada.get_future();
  const bool enviou =
      kvt::teste::EsperarAte([&] { return recebida.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  cliente->Fechar();
  core::db::Connection observador(kvt::teste::TestDatabases::ConfigFor(databaseFile()));
  const bool vigiaViu = enviou && kvt::teste::EsperarVigiaVerSaidas(Porta(), mestre, observador);
  liberar.set_value();
  ASSERT_TRUE(enviou);
  ASSERT_TRUE(vigiaViu);

  ASSERT_TRUE(kvt::teste::EsperarAte([&] { return Flag("LTRANSMITIDA", nota) == 1; })) << Texto("MXML", nota);
  ExpectArmazenada(nota, Texto("TCHAVE_ACESSO", nota));
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
}

TEST_F(TransmissaoNFeTest, ClosedOrClaimedInvoicesAreRefusedBeforeAnyContact) {
  struct Caso {
    const char* nome;
    const char* alteracao;
    const char* erro;
  };
  const Caso casos[] = {
      {"cancelled", "LCANCELADA = 1", "A nota fiscal nº %d está cancelada."},
      {"transmitted", "LTRANSMITIDA = 1", "A nota fiscal nº %d já foi transmitida."},
      {"being sent", "DTRANSMISSAO_ATE = DATEADD(1 DAY TO CURRENT_TIMESTAMP)",
       "A nota fiscal nº %d está sendo transmitida por outra requisição. Aguarde o resultado e tente novamente."},
  };
  int numero = 600;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const int nota = NotaEmissao(++numero);
    Executar(std::string("UPDATE TNOTA_FISCAL SET ") + caso.alteracao + " WHERE CHAVE = " + std::to_string(nota));
    const RespostaRest r = Transmitir(nota);
    EXPECT_EQ(r.status, 500);
    char esperado[200];
    std::snprintf(esperado, sizeof esperado, caso.erro, numero);
    EXPECT_EQ(r.Erro(), esperado);
  }
  EXPECT_TRUE(autoridade_.Pedidos().empty());
  EXPECT_EQ(Transmitir(987654).Erro(), "Nota fiscal 987654 não encontrada.");

  // A claim whose time is over (a server that stopped mid-send) does not
  // stop the next send. (The engine's CURRENT_TIMESTAMP is the machine's
  // clock, which may run hours ahead of the server's zone: a day back is
  // over in any zone.)
  const int nota = NotaEmissao(++numero);
  Executar("UPDATE TNOTA_FISCAL SET DTRANSMISSAO_ATE = DATEADD(-1 DAY TO CURRENT_TIMESTAMP) WHERE CHAVE = " +
           std::to_string(nota));
  const RespostaRest r = Transmitir(nota);
  EXPECT_EQ(r.status, 200) << r.Erro();
}

// The authority never took the batch (its answer unreadable, the key
// unknown there): the invoice stays pending, and the next call sends the
// same signed document, which the authority then authorises.
TEST_F(TransmissaoNFeTest, APendingInvoiceUnknownToTheAuthorityGoesAgainAsStored) {
  const int nota = NotaEmissao(502);
  autoridade_.Programar("enviNFe", Falha::NaoXml);
  const std::string chave = ExpectPendente(Transmitir(nota), nota);
  const std::string assinado = Texto("MXML", nota);

  const RespostaRest r = Transmitir(nota);
  ASSERT_EQ(r.status, 200) << r.Erro();
  const auto envios = autoridade_.PedidosDe("enviNFe");
  ASSERT_EQ(envios.size(), 2u);
  EXPECT_FALSE(Assinatura(envios[0].mensagem).empty());
  EXPECT_EQ(Assinatura(envios[1].mensagem), Assinatura(envios[0].mensagem));
  EXPECT_NE(assinado.find(Assinatura(envios[0].mensagem)), std::string::npos);
  ExpectArmazenada(nota, chave);
}

// A refusal of the authority (here 539: the number used under another key)
// ends with its reasons, clears the pending document and leaves the
// invoice open: corrected or not, it goes again under a new key.
TEST_F(TransmissaoNFeTest, ARefusalLeavesTheInvoiceOpenWithTheAuthoritysReasons) {
  const int nota = NotaEmissao(503);
  autoridade_.Programar("enviNFe", Falha::NaoXml);
  const std::string chave = ExpectPendente(Transmitir(nota), nota);
  autoridade_.DefinirSituacao(chave, 539);

  const RespostaRest r = Transmitir(nota);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.Erro().rfind("EKVTNFeException: ", 0), 0u) << r.Erro();
  EXPECT_NE(r.Erro().find("539-Rejeição"), std::string::npos) << r.Erro();
  EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
  EXPECT_EQ(Flag("LASSINADA", nota), 0);
  EXPECT_EQ(Texto("TCHAVE_ACESSO", nota), "");
  EXPECT_EQ(Texto("MXML", nota), "");
  EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), "");

  const RespostaRest de_novo = Transmitir(nota);
  ASSERT_EQ(de_novo.status, 200) << de_novo.Erro();
  const std::string nova = Texto("TCHAVE_ACESSO", nota);
  EXPECT_NE(nova, chave);
  ExpectArmazenada(nota, nova);
}

// A denial (110, 301, 302, 303) is a final answer of its own: the invoice
// keeps its key and the signed document with the authority's protocol
// (archived as an authorised one is), is stored denied with the code and
// reason, says so, and its number never goes again, under any key; no
// generic write changes it. The denial is the same whether the batch
// answered it or, its answer lost, the consultation of the key did.
TEST_F(TransmissaoNFeTest, ADeniedInvoiceIsKeptDeniedAndItsNumberNeverGoesAgain) {
  struct Caso {
    int situacao;
    const char* motivo;
    bool respostaPerdida;
  };
  const Caso casos[] = {
      {110, "Uso Denegado", false},
      {301, "Uso Denegado: Irregularidade fiscal do emitente", false},
      {302, "Uso Denegado: Irregularidade fiscal do destinatário", false},
      {303, "Uso Denegado: Destinatário não habilitado a operar na UF", false},
      {301, "Uso Denegado: Irregularidade fiscal do emitente", true},
  };
  int numero = 610;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.situacao) + (caso.respostaPerdida ? " after a lost reply" : ""));
    const int nota = NotaEmissao(++numero);
    autoridade_.DefinirSituacaoDoNumero(numero, caso.situacao);
    RespostaRest r;
    if (caso.respostaPerdida) {
      autoridade_.Programar("enviNFe", Falha::CairAposProcessar);
      autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
      ExpectPendente(Transmitir(nota), nota);
    }
    r = Transmitir(nota);
    const std::string chave = Texto("TCHAVE_ACESSO", nota);
    ASSERT_EQ(chave.size(), 44u);
    const std::string esperado = "A nota fiscal nº " + std::to_string(numero) + " teve o uso denegado pela SEFAZ (" +
                                 std::to_string(caso.situacao) + " - " + caso.motivo + "): a NF-e " + chave +
                                 " foi guardada com o protocolo da SEFAZ, e o número não pode ser usado de novo.";
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro(), esperado);

    EXPECT_EQ(Flag("LDENEGADA", nota), 1);
    EXPECT_EQ(Flag("NSTATUS_DENEGACAO", nota), caso.situacao);
    EXPECT_EQ(Texto("TMOTIVO_DENEGACAO", nota), caso.motivo);
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
    EXPECT_EQ(Flag("LASSINADA", nota), 1);
    const std::string xml = Texto("MXML", nota);
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("<Signature"), std::string::npos);
    EXPECT_NE(xml.find("<nProt>" + autoridade_.Protocolo(chave) + "</nProt>"), std::string::npos);
    EXPECT_NE(xml.find("<cStat>" + std::to_string(caso.situacao) + "</cStat>"), std::string::npos);
    EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), xml);
    EXPECT_EQ(kvt::teste::QueixasDoEsquema("procNFe_v4.00.xsd", xml), std::vector<std::string>{});
    EXPECT_EQ(Inteiro("SELECT NSTATUS FROM TLOTES_NFE WHERE CHAVE = " + std::to_string(Lote(nota))), caso.situacao);

    // Never again, under this key or a new one: refused before any contact.
    const std::size_t pedidos = autoridade_.Pedidos().size();
    const RespostaRest de_novo = Transmitir(nota);
    EXPECT_EQ(de_novo.status, 500);
    EXPECT_EQ(de_novo.Erro(), esperado);
    EXPECT_EQ(autoridade_.Pedidos().size(), pedidos);
    EXPECT_EQ(Texto("TCHAVE_ACESSO", nota), chave);
    const RespostaRest escrita = kvt::teste::AtualizarRest(rest(), "TBD_NotaFiscal", nota, {{"TDEST_NOME", "Outro"}});
    EXPECT_EQ(escrita.status, 500);
    EXPECT_EQ(escrita.Erro(), "A nota fiscal nº " + std::to_string(numero) +
                                  " teve o uso denegado pela SEFAZ e não pode ser alterada.");
  }
}

// The emission time is the present instant in the business zone
// (America/Sao_Paulo, -03:00 all year since 2019), whatever zone the
// server's process runs in: a server in UTC, one in Brazil and one in
// Tokyo write the same dhEmi, within a minute of the instant.
TEST_F(TransmissaoNFeTest, TheEmissionTimeIsBrazilsOnAnyMachineZone) {
  const char* antes = std::getenv("TZ");
  const std::optional<std::string> zonaAntes = antes ? std::optional<std::string>(antes) : std::nullopt;
  int numero = 630;
  for (const char* zona : {"UTC", "America/Sao_Paulo", "Asia/Tokyo"}) {
    SCOPED_TRACE(zona);
    setenv("TZ", zona, 1);
    tzset();
    const int nota = NotaEmissao(++numero);
    const RespostaRest r = Transmitir(nota);
    ASSERT_EQ(r.status, 200) << r.Erro();
    const std::time_t instante = std::time(nullptr);
    const std::string xml = Texto("MXML", nota);
    const std::size_t de = xml.find("<dhEmi>");
    ASSERT_NE(de, std::string::npos);
    const std::string dhEmi = xml.substr(de + 7, 25);  // 2026-12-16T02:32:29-03:00
    EXPECT_EQ(dhEmi.substr(19), "-03:00") << dhEmi;
    std::tm partes{};
    ASSERT_NE(strptime(dhEmi.substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &partes), nullptr) << dhEmi;
    const std::time_t emitida = timegm(&partes) + 3 * 3600;
    EXPECT_LE(std::llabs(static_cast<long long>(instante - emitida)), 60) << dhEmi;
  }
  if (zonaAntes) {
    setenv("TZ", zonaAntes->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The authority holds the invoice's number under another key (here: the
// invoice's row brought back from before its authorisation, as a restored
// backup would): a send under a new key is answered 539 naming the held
// key. The server consults that key and, the archive keeping that key's
// document, which is this invoice's note with the authority's protocol,
// stores the invoice authorised under the held key. Without that document
// nothing shows the held note is this one: refused, naming both keys.
TEST_F(TransmissaoNFeTest, ADuplicateUnderAnotherKeyAdoptsTheHeldNoteOnlyWhenItIsThisInvoices) {
  autoridade_.DefinirDuplicidadePorNumero(true);
  int numero = 640;
  for (const bool arquivada : {true, false}) {
    SCOPED_TRACE(arquivada ? "held document archived" : "held document missing");
    const int nota = NotaEmissao(++numero);
    ASSERT_EQ(Transmitir(nota).status, 200);
    const std::string mantida = Texto("TCHAVE_ACESSO", nota);
    const std::string xml = Texto("MXML", nota);
    Executar(
        "UPDATE TNOTA_FISCAL SET LTRANSMITIDA = 0, LASSINADA = 0, TCHAVE_ACESSO = NULL, MXML = NULL "
        "WHERE CHAVE = " +
        std::to_string(nota));
    if (!arquivada) std::filesystem::remove(pasta_ / "XLMs" / (mantida + "-nfe.xml"));

    const RespostaRest r = Transmitir(nota);
    const auto envios = autoridade_.PedidosDe("enviNFe");
    const std::string enviada = envios.back().mensagem.substr(envios.back().mensagem.find("Id=\"NFe") + 7, 44);
    EXPECT_NE(enviada, mantida);
    if (arquivada) {
      ASSERT_EQ(r.status, 200) << r.Erro();
      EXPECT_EQ(r.json, nlohmann::json::array({true}));
      ExpectArmazenada(nota, mantida);
      EXPECT_EQ(Texto("MXML", nota), xml);
      continue;
    }
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.Erro().find("sob a chave " + mantida), std::string::npos) << r.Erro();
    EXPECT_NE(r.Erro().find("a NF-e enviada tem a chave " + enviada), std::string::npos) << r.Erro();
    EXPECT_NE(r.Erro().find("539"), std::string::npos) << r.Erro();
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
  }
}

// The authority authorised the document but its answer was lost and the
// consultation failed too: pending. The next call consults the key and
// stores the authorisation; the document went out once, under one key.
TEST_F(TransmissaoNFeTest, ALostReplyEndsAuthorisedAfterConsultationWithoutASecondSend) {
  const int nota = NotaEmissao(504, 2);
  autoridade_.Programar("enviNFe", Falha::CairAposProcessar);
  autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
  const std::string chave = ExpectPendente(Transmitir(nota), nota);
  EXPECT_FALSE(autoridade_.Protocolo(chave).empty());

  const RespostaRest r = Transmitir(nota);
  ASSERT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
  ExpectArmazenada(nota, chave);
}

// Answers that do not speak for the invoice's document (a protocol of
// another digest or of the other environment, a status without protNFe, another key's answer) leave it
// pending, never authorised; a batch result the authority failed after it
// took the batch is settled by consultation. The next call settles each
// by its key.
TEST_F(TransmissaoNFeTest, OnlyTheProtocolOfItsDocumentAuthorisesAnInvoice) {
  using Engano = kvt::teste::AutoridadeFiscalLocal::Engano;
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, Falha>> falhas;
    std::vector<std::pair<std::string, Engano>> enganos;
    const char* texto;  // in the pending message; empty: authorised at once
    bool autorizadaDepois;
  };
  const Caso casos[] = {
      {"protocol of another digest", {}, {{"enviNFe", Engano::DigestDiferente}}, "não confere.", false},
      {"protocol of the other environment", {}, {{"enviNFe", Engano::OutroAmbiente}}, "é do ambiente 1", false},
      {"100 without protNFe after HTTP 500",
       {{"enviNFe", Falha::ErroHttpAposProcessar}},
       {{"consSitNFe", Engano::SemProtNFe}},
       "sem o protocolo da nota",
       true},
      {"consultation about another key",
       {{"enviNFe", Falha::ErroHttpAposProcessar}},
       {{"consSitNFe", Engano::OutraChave}},
       "não da chave consultada",
       true},
      {"999 after 103", {}, {{"consReciNFe", Engano::Lote999}}, "", true},
  };
  int numero = 520;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const int nota = NotaEmissao(++numero);
    for (const auto& [raiz, falha] : caso.falhas) autoridade_.Programar(raiz, falha);
    for (const auto& [raiz, engano] : caso.enganos) autoridade_.Enganar(raiz, engano);
    const RespostaRest r = Transmitir(nota);
    if (*caso.texto == '\0') {
      ASSERT_EQ(r.status, 200) << r.Erro();
      ExpectArmazenada(nota, Texto("TCHAVE_ACESSO", nota));
      continue;
    }
    const std::string chave = ExpectPendente(r, nota);
    EXPECT_NE(r.Erro().find(caso.texto), std::string::npos) << r.Erro();
    EXPECT_NE(r.Erro().find(chave), std::string::npos) << r.Erro();

    const std::size_t envios = autoridade_.PedidosDe("enviNFe").size();
    const RespostaRest depois = Transmitir(nota);
    EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), envios);  // settled by consultation, never sent again
    if (caso.autorizadaDepois) {
      ASSERT_EQ(depois.status, 200) << depois.Erro();
      ExpectArmazenada(nota, chave);
    } else {
      ExpectPendente(depois, nota);
      EXPECT_NE(depois.Erro().find(caso.texto), std::string::npos) << depois.Erro();
    }
  }
}

// An authority that does not answer at all (held until it goes away): the
// invoice stays pending, its claim let go.
TEST_F(TransmissaoNFeTest, AnAuthorityThatNeverAnswersLeavesTheInvoicePending) {
  const int nota = NotaEmissao(505);
  autoridade_.Programar("enviNFe", Falha::AtrasarSemProcessar);
  std::optional<RespostaRest> r;
  kvt::teste::LinhasTeste envio([&] { autoridade_.Parar(); });
  envio.Iniciar([&] {
    kvt::teste::ClienteRest cliente(Porta(), kUsuario, kSenha);
    r = cliente.Chamar(kModuloNFe, "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
  });
  ASSERT_TRUE(kvt::teste::EsperarAte([&] { return !autoridade_.PedidosDe("enviNFe").empty(); }));
  autoridade_.Parar();
  envio.Juntar();
  ASSERT_TRUE(r.has_value());
  ExpectPendente(*r, nota);
  EXPECT_EQ(
      Inteiro("SELECT COUNT(*) FROM TNOTA_FISCAL WHERE DTRANSMISSAO_ATE IS NULL AND CHAVE = " + std::to_string(nota)),
      1);
  // Its document may be at the authority: no generic write changes it.
  const RespostaRest escrita = kvt::teste::AtualizarRest(rest(), "TBD_NotaFiscal", nota, {{"TDEST_NOME", "Outro"}});
  EXPECT_EQ(escrita.status, 500);
  EXPECT_EQ(escrita.Erro(),
            "A nota fiscal nº 505 ficou pendente na transmissão e não pode ser alterada; transmita-a de novo.");
}

// Two requests sending one invoice at once: one document goes out and is
// stored; the other request is refused.
TEST_F(TransmissaoNFeTest, ConcurrentSendsOfOneInvoiceSendOneDocument) {
  const int nota = NotaEmissao(506, 2);
  std::vector<RespostaRest> respostas(2);
  kvt::teste::LinhasTeste envios;
  for (RespostaRest& resposta : respostas) {
    envios.Iniciar([&resposta, this, nota] {
      kvt::teste::ClienteRest cliente(Porta(), kUsuario, kSenha);
      resposta = cliente.Chamar(kModuloNFe, "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
    });
  }
  envios.Juntar();
  int autorizadas = 0;
  for (const RespostaRest& r : respostas) {
    if (r.status == 200) {
      ++autorizadas;
    } else {
      const std::string erro = r.Erro();
      EXPECT_TRUE(erro == "A nota fiscal nº 506 já foi transmitida." ||
                  erro.find("está sendo transmitida") != std::string::npos)
          << erro;
    }
  }
  EXPECT_EQ(autorizadas, 1);
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
  ExpectArmazenada(nota, Texto("TCHAVE_ACESSO", nota));
}

TEST_F(TransmissaoNFeTest, TheClientsAuthorisedDocumentIsStoredOnlyWhenItIsTheInvoices) {
  const int nota = NotaEmissao(510);
  const int outra = NotaEmissao(511);
  std::string chave, chaveOutra;
  const std::string xml = AutorizadaPeloCliente(nota, chave);
  const std::string xmlOutra = AutorizadaPeloCliente(outra, chaveOutra);
  std::string adulterado = xml;
  const std::size_t nome = adulterado.find("EMPRESA TESTE");
  ASSERT_NE(nome, std::string::npos);
  adulterado.replace(nome, 7, "EMPRESO");
  std::string semProtocolo = xml.substr(0, xml.find("<protNFe"));
  semProtocolo = semProtocolo.substr(semProtocolo.find("<NFe "));

  struct Caso {
    const char* nome;
    std::string chave;
    std::string xml;
    const char* erro;
  };
  const Caso casos[] = {
      {"another invoice's document", chaveOutra, xmlOutra, "O XML enviado não é o da nota fiscal nº 510."},
      {"a key that is not the document's", chaveOutra, xml, "O XML enviado não é o da NF-e de chave"},
      {"a broken signature", chave, adulterado, "A assinatura do XML da NF-e não confere"},
      {"no authorisation", chave, semProtocolo, "O XML enviado não traz a autorização da NF-e"},
      {"not XML", chave, "isto não é XML", "O XML da NF-e não pôde ser lido"},
      {"a DTD", chave, "<!DOCTYPE x [<!ENTITY a \"b\">]><nfeProc/>", "O XML da NF-e não pôde ser lido"},
      {"an invalid key", "1234", xml, "Chave de acesso inválida: 1234"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const RespostaRest r = rest().Chamar(kModuloNFe, "UpdateGravarDadosTransmissao",
                                         {std::to_string(nota), "15/12/2026 10:30:00", "100", caso.chave, caso.xml});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro().rfind(caso.erro, 0), 0u) << r.Erro();
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
    EXPECT_EQ(Texto("MXML", nota), "");
  }
  EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), "");

  const RespostaRest r = rest().Chamar(kModuloNFe, "UpdateGravarDadosTransmissao",
                                       {std::to_string(nota), "15/12/2026 10:30:00", "100", chave, xml});
  ASSERT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  ExpectArmazenada(nota, chave);
  EXPECT_EQ(ctx()
                .Conexao()
                .ScalarText("SELECT DDATA_HORA_EMISSAO FROM TNOTA_FISCAL WHERE CHAVE = " + std::to_string(nota))
                .substr(0, 16),
            "15/12/2026 10:30");
}

// A denial a client that sends by itself received is stored as the
// server stores its own: denied, with its document and protocol, archived,
// and the number never goes again.
TEST_F(TransmissaoNFeTest, TheClientsDeniedDocumentIsStoredDenied) {
  const int nota = NotaEmissao(515);
  autoridade_.DefinirSituacaoDoNumero(515, 302);
  std::string chave;
  const std::string xml = AutorizadaPeloCliente(nota, chave);
  ASSERT_NE(xml.find("<cStat>302</cStat>"), std::string::npos) << xml;
  const RespostaRest r = rest().Chamar(kModuloNFe, "UpdateGravarDadosTransmissao",
                                       {std::to_string(nota), "15/12/2026 10:30:00", "302", chave, xml});
  ASSERT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(Flag("LDENEGADA", nota), 1);
  EXPECT_EQ(Flag("NSTATUS_DENEGACAO", nota), 302);
  EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
  EXPECT_EQ(Texto("TCHAVE_ACESSO", nota), chave);
  EXPECT_EQ(Texto("MXML", nota), xml);
  EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), xml);

  const RespostaRest de_novo = Transmitir(nota);
  EXPECT_EQ(de_novo.status, 500);
  EXPECT_EQ(de_novo.Erro().rfind("A nota fiscal nº 515 teve o uso denegado pela SEFAZ (302 - ", 0), 0u)
      << de_novo.Erro();
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
}

// Without a key only the batch is stamped with the status the client got.
TEST_F(TransmissaoNFeTest, StoringWithoutAKeyOnlyStampsTheBatch) {
  const int nota = NotaEmissao(512);
  const RespostaRest r = rest().Chamar(kModuloNFe, "UpdateGravarDadosTransmissao",
                                       {std::to_string(nota), "15/12/2026 10:30:00", "539", "", ""});
  ASSERT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  EXPECT_EQ(Inteiro("SELECT NSTATUS FROM TLOTES_NFE WHERE DDATA_HORA_TRANSMISSAO IS NOT NULL AND CHAVE = " +
                    std::to_string(Lote(nota))),
            539);
  EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
  EXPECT_EQ(Flag("LASSINADA", nota), 0);
}

TEST_F(TransmissaoNFeTest, GeneratedXmlIsUnsignedAndStoresNothing) {
  const int nota = NotaEmissao(520, 2);
  const RespostaRest r = rest().Chamar(kModuloNFe, "UpdateGerarXMLNFe", {std::to_string(nota)});
  ASSERT_EQ(r.status, 200) << r.Erro();
  const std::string xml = r.json.at(0).get<std::string>();
  EXPECT_NE(xml.find("<infNFe"), std::string::npos);
  EXPECT_NE(xml.find("<nNF>520</nNF>"), std::string::npos);
  EXPECT_EQ(xml.find("<Signature"), std::string::npos);
  EXPECT_EQ(Flag("LASSINADA", nota), 0);
  EXPECT_EQ(Texto("TCHAVE_ACESSO", nota), "");
  EXPECT_EQ(Texto("MXML", nota), "");
  EXPECT_TRUE(autoridade_.Pedidos().empty());
}

TEST_F(TransmissaoNFeTest, NumbersBatchesAndSigningApart) {
  const std::string empresa = std::to_string(empresa_);
  auto Proximo = [&](const char* modelo, const char* serie) {
    const RespostaRest r = rest().Chamar(kModuloNFe, "ProximoNumeroNFe", {empresa, modelo, serie});
    EXPECT_EQ(r.status, 200) << r.Erro();
    return r.json.at(0).get<int>();
  };
  EXPECT_EQ(Proximo("55", "1"), 1);
  const int nota = NotaEmissao(530);
  EXPECT_EQ(Proximo("55", "1"), 531);
  EXPECT_EQ(Proximo("55", "2"), 1);

  const RespostaRest lote = rest().Chamar(kModuloNFe, "UpdateCriarLoteNFe", {std::to_string(nota)});
  ASSERT_EQ(lote.status, 200) << lote.Erro();
  EXPECT_EQ(Lote(nota), lote.json.at(0).get<int>());
  EXPECT_EQ(rest().Chamar(kModuloNFe, "UpdateCriarLoteNFe", {"987654"}).Erro(), "Nota fiscal 987654 não encontrada.");

  const RespostaRest assinar = rest().Chamar(kModuloNFe, "AssinarNotaFiscal", {std::to_string(nota)});
  EXPECT_EQ(assinar.json, nlohmann::json::array({false}));
}

}  // namespace
}  // namespace kvt::commerce::testes
