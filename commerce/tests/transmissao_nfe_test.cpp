// Transmission of invoices over HTTP to the local tax authority: an
// authorised invoice is stored, archived and never sent twice; a refusal
// leaves it open; an outcome the server does not know leaves it pending,
// and the next call settles it by consulting the key and, when the
// authority does not know it, by sending the very same signed document.
// The client road stores only the company's note of the invoice, and only
// the result the authority, consulted by key, confirms.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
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
#include "nfe/model/codes/chave_acesso.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "testing/espera.h"
#include "testing/linhas_teste.h"
#include "testing/nfe/esquema_nfe.h"
#include "testing/pki_teste.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/rest/cliente_que_sai.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/dados_genericos_rest.h"

namespace kvt::commerce::testes {
namespace {

using Falha = kvt::teste::AutoridadeFiscalLocal::Falha;
using kvt::teste::PkiTeste;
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

  RespostaRest GravarDoCliente(kvt::teste::ClienteRest& cliente, int nota, const std::string& chave,
                               const std::string& xml, const char* status) {
    return cliente.Chamar(kModuloNFe, "UpdateGravarDadosTransmissao",
                          {std::to_string(nota), "15/12/2026 10:30:00", status, chave, xml});
  }

  // Nothing of a refused result: the invoice open as it was, its batch not
  // stamped, no archive file.
  void ExpectNadaGravado(int nota, const std::string& chave) {
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 0);
    EXPECT_EQ(Flag("LDENEGADA", nota), 0);
    EXPECT_EQ(Flag("LASSINADA", nota), 0);
    EXPECT_EQ(Texto("TCHAVE_ACESSO", nota), "");
    EXPECT_EQ(Texto("MXML", nota), "");
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLOTES_NFE l JOIN TVINCULO_LOTE_NFE v ON v.NCHLOTE_NFE = l.CHAVE\r\n"
                      " WHERE l.DDATA_HORA_TRANSMISSAO IS NOT NULL AND v.NCHNOTA_FISCAL = " +
                      std::to_string(nota)),
              0);
    if (chave.size() == 44) {
      EXPECT_EQ(ArquivoXML(chave + "-nfe.xml"), "");
    }
  }

  // Invoice `nota`'s NF-e as a client may make it: assembled from the
  // invoice's rows with `cnpjEmitente` as emitter (and in its key), signed
  // by `certificado`, never sent. Its key in `chave`.
  std::string NotaAssinadaCom(int nota, const kvt::teste::CertificadoPki& certificado, const std::string& cnpjEmitente,
                              std::string& chave) {
    return AssinarCom(certificado, NotaGerada(nota, cnpjEmitente, chave), "NFe", "infNFe");
  }

  // Invoice `nota`'s NF-e assembled with `cnpjEmitente` as emitter,
  // unsigned. Its key in `chave`.
  std::string NotaGerada(int nota, const std::string& cnpjEmitente, std::string& chave) {
    TBD_NotaFiscal linha(ctx());
    linha.ObterCampos(nota);
    auto componente = CriarComponenteNFe(ctx());
    ConfigurarCertificadoDaEmpresa(ctx(), *componente, empresa_);
    nfe::NotaFiscal& documento = componente->NotasFiscais().Add();
    MontarNFe(ctx(), linha, documento.NFe, ctx().Agora(), true);
    documento.NFe.infNFe.SetVersao(4.0);
    documento.NFe.Emit.CNPJCPF = cnpjEmitente;
    documento.GerarXML();
    chave = documento.NumID();
    return documento.XMLOriginal();
  }

  // The nfeProc of a signed note and a protNFe.
  // The nfeProc of a signed note with a protocol the client wrote itself:
  // status `cStat`, number `nProt`, the note's key and digest.
  static std::string ProtocoloEscrito(const std::string& assinada, const std::string& chave, int cStat,
                                      const std::string& nProt = "135269999999999") {
    const std::size_t de = assinada.find("<DigestValue>") + 13;
    const std::string digest = assinada.substr(de, assinada.find("</DigestValue>") - de);
    return ComProtocolo(assinada,
                        "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>CLIENTE</verAplic>"
                        "<chNFe>" +
                            chave +
                            "</chNFe><dhRecbto>2026-12-15T10:30:00-03:00</dhRecbto>"
                            "<nProt>" +
                            nProt + "</nProt><digVal>" + digest + "</digVal><cStat>" + std::to_string(cStat) +
                            "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                            "</infProt></protNFe>");
  }

  std::string EmissaoGravada(int nota) { return Texto("DDATA_HORA_EMISSAO", nota).substr(0, 16); }

  // `xml` whose protocol number `de` reads `para`.
  static std::string OutroNumero(const std::string& xml, const std::string& de, const std::string& para) {
    return Trocar(xml, "<nProt>" + de + "</nProt>", "<nProt>" + para + "</nProt>");
  }

  // The key of CFOP `codigo` ("6.102") in the register.
  int CFOP(const std::string& codigo) {
    return static_cast<int>(Inteiro("SELECT MIN(CHAVE) FROM TCFOP WHERE TCFOP = '" + codigo + "'"));
  }
  // An invoice of NotaEmissao with one item of CFOP `cfop`.
  int NotaComCFOP(int numero, int cfop, const nlohmann::json& campos = nlohmann::json::object()) {
    const int nota = NotaEmissao(numero, 0, campos);
    NovoItem(nota, {{"NCHCFOP", cfop}});
    return nota;
  }

  // A country abroad (9100, Argentina) with a city and a district.
  void CadastrarExterior() {
    Executar("INSERT INTO TPAISES (CHAVE, TDESCRICAO, TCODIGOBACEN) VALUES (9100, 'ARGENTINA', '639')");
    Executar("INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHPAIS) VALUES (9100, 'Buenos Aires', 9100)");
    Executar("INSERT INTO TBAIRROS (CHAVE, TDESCRICAO, NCHCIDADE, NCHPAIS) VALUES (9100, 'Palermo', 9100, 9100)");
  }
  // The header of a customer in Buenos Aires (district `bairro`, 0: none).
  static nlohmann::json ClienteNoExterior(int bairro) {
    return {{"TDEST_CPF_CNPJ", "AR20304050"},
            {"TDEST_CEP", ""},
            {"TDEST_LOGRADOURO", "Florida"},
            {"NCHBAIRRO_DEST", bairro == 0 ? nlohmann::json(nullptr) : nlohmann::json(bairro)},
            {"NCHCIDADE_DEST", 9100},
            {"NCHESTADO_DEST", nullptr},
            {"NCHPAIS_DEST", 9100}};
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

  // The archive file follows the commit: both are waited for.
  ASSERT_TRUE(kvt::teste::EsperarAte([&] {
    return Flag("LTRANSMITIDA", nota) == 1 && !ArquivoXML(Texto("TCHAVE_ACESSO", nota) + "-nfe.xml").empty();
  })) << Texto("MXML", nota);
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
  EXPECT_EQ(r.Erro().find("Exception"), std::string::npos) << r.Erro();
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

// Two and eight clients handing back the same authorised note at once:
// the note is stored once, as verified, its batch stamped once, and every
// other call answers as a repeat or is told the invoice is taken.
TEST_F(TransmissaoNFeTest, ConcurrentHandBacksOfOneNoteStoreItOnce) {
  for (const int clientes : {2, 8}) {
    SCOPED_TRACE(std::to_string(clientes) + " clients");
    const int nota = NotaEmissao(clientes == 2 ? 541 : 542);
    std::string chave;
    const std::string xml = AutorizadaPeloCliente(nota, chave);
    std::vector<RespostaRest> respostas(static_cast<std::size_t>(clientes));
    kvt::teste::LinhasTeste chamadas;
    for (RespostaRest& resposta : respostas) {
      chamadas.Iniciar([&resposta, &xml, &chave, this, nota] {
        kvt::teste::ClienteRest cliente(Porta(), kUsuario, kSenha);
        resposta = GravarDoCliente(cliente, nota, chave, xml, "100");
      });
    }
    chamadas.Juntar();
    int aceitas = 0;
    for (const RespostaRest& r : respostas) {
      if (r.status == 200) {
        ++aceitas;
        EXPECT_EQ(r.json, nlohmann::json::array({true}));
      } else {
        const std::string erro = r.Erro();
        EXPECT_TRUE(erro == "A nota fiscal nº " + std::to_string(clientes == 2 ? 541 : 542) + " já foi transmitida." ||
                    erro.find("está sendo transmitida") != std::string::npos)
            << erro;
      }
    }
    EXPECT_GE(aceitas, 1);
    ExpectArmazenada(nota, chave);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLOTES_NFE l JOIN TVINCULO_LOTE_NFE v ON v.NCHLOTE_NFE = l.CHAVE\r\n"
                      " WHERE l.NSTATUS IS NOT NULL AND v.NCHNOTA_FISCAL = " +
                      std::to_string(nota)),
              1);
  }
}

// What a client hands back is the company's note, under the invoice's own
// key, and what the authority holds of that key; anything a client can
// write itself (a document, a certificate, a signature, a protocol) is
// refused, for an ordinary user as for the master, and nothing is stored:
// not the invoice, not its batch, not the archive. A note the authority
// really authorised is stored with its protocol, and the same one again
// answers as the first did.
TEST_F(TransmissaoNFeTest, AClientsAuthorisationIsStoredOnlyWhenTheAuthorityConfirmsTheCompanysNote) {
  const PkiTeste& pki = PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioComum();
  const int nota = NotaEmissao(510);
  const int outra = NotaEmissao(511);
  std::string chave, chaveOutra;
  const std::string xml = AutorizadaPeloCliente(nota, chave);
  const std::string xmlOutra = AutorizadaPeloCliente(outra, chaveOutra);
  const std::string protocolo = autoridade_.Protocolo(chave);
  const std::string protocoloOutra = autoridade_.Protocolo(chaveOutra);
  std::string adulterado = xml;
  const std::size_t nome = adulterado.find("EMPRESA TESTE");
  ASSERT_NE(nome, std::string::npos);
  adulterado.replace(nome, 7, "EMPRESO");
  std::string semProtocolo = xml.substr(0, xml.find("<protNFe"));
  semProtocolo = semProtocolo.substr(semProtocolo.find("<NFe "));
  // The authorised note changed and signed again by the company, under its
  // key, with the authority's protocol number: another document.
  const std::string alterada =
      AssinarCom(PkiTeste::Obter().empresa,
                 adulterado.substr(0, adulterado.find("<protNFe")).substr(adulterado.find("<NFe ")), "NFe", "infNFe");

  // Notes of invoice 510 the client made itself, under keys of their own.
  std::string chaveNaoEnviada, chavePropria, chaveDeOutroCNPJ, chaveEstranha, chaveOutraEmpresa;
  const std::string naoEnviada = NotaAssinadaCom(nota, pki.empresa, PkiTeste::kCNPJEmpresa, chaveNaoEnviada);
  const std::string propria = NotaAssinadaCom(nota, pki.propria, PkiTeste::kCNPJEmpresa, chavePropria);
  const std::string deOutroCNPJ = NotaAssinadaCom(nota, pki.propria, PkiTeste::kCNPJOutraEmpresa, chaveDeOutroCNPJ);
  // The company's note under a key of another CNPJ, signed again.
  std::string chaveDeOutro =
      chaveNaoEnviada.substr(0, 6) + PkiTeste::kCNPJOutraEmpresa + chaveNaoEnviada.substr(20, 23);
  int digito = 0;
  ASSERT_TRUE(nfe::CalcularDigitoChave(digito, chaveDeOutro));
  chaveDeOutro += std::to_string(digito);
  const std::string sobOutraChave =
      AssinarCom(pki.empresa, Trocar(naoEnviada, "NFe" + chaveNaoEnviada, "NFe" + chaveDeOutro), "NFe", "infNFe");
  // Really authorised, signed by a certificate of the company's CNPJ from
  // an authority the server does not trust, and by another company.
  const std::string estranha = NotaAssinadaCom(nota, pki.clienteEstranho, PkiTeste::kCNPJEmpresa, chaveEstranha);
  const std::string daOutraEmpresa =
      NotaAssinadaCom(nota, pki.outraEmpresa, PkiTeste::kCNPJOutraEmpresa, chaveOutraEmpresa);

  struct Caso {
    const char* nome;
    std::string chave;
    std::string xml;
    std::string erro;  // the start of the refusal
  };
  const std::string naoConsta = "ela responde 217 – Rejeição: NF-e não consta na base de dados da SEFAZ";
  const Caso casos[] = {
      {"another invoice's document", chaveOutra, xmlOutra, "O XML enviado não é o da nota fiscal nº 510."},
      {"a key that is not the document's", chaveOutra, xml, "O XML enviado não é o da NF-e de chave"},
      {"a broken signature", chave, adulterado, "A assinatura do XML da NF-e não confere"},
      {"no authorisation", chave, semProtocolo, "O XML enviado não traz a autorização da NF-e"},
      {"another note's protocol", chave,
       Trocar(xml, xml.substr(xml.find("<protNFe")), xmlOutra.substr(xmlOutra.find("<protNFe"))),
       "O XML enviado não traz a autorização da NF-e"},
      {"the number of another note's protocol", chave, OutroNumero(xml, protocolo, protocoloOutra),
       "A SEFAZ não confirma a autorização da chave " + chave +
           ": ela responde 100 – Autorizado o uso da NF-e com o "
           "protocolo " +
           protocolo + ", e o XML enviado traz o protocolo " + protocoloOutra},
      {"another document signed again under the authorised key and protocol", chave,
       ProtocoloEscrito(alterada, chave, 100, protocolo),
       "A SEFAZ não confirma a autorização da chave " + chave +
           ": ela responde 100 – Autorizado o uso da NF-e, de outro documento sob essa chave"},
      {"not XML", chave, "isto não é XML", "O XML da NF-e não pôde ser lido"},
      {"a DTD", chave, "<!DOCTYPE x [<!ENTITY a \"b\">]><nfeProc/>", "O XML da NF-e não pôde ser lido"},
      {"an invalid key", "1234", xml, "Chave de acesso inválida: 1234"},
      {"a self-made certificate and another CNPJ, with a written protocol", chaveDeOutroCNPJ,
       ProtocoloEscrito(deOutroCNPJ, chaveDeOutroCNPJ, 100),
       "O emitente da NF-e (CNPJ " + std::string(PkiTeste::kCNPJOutraEmpresa) +
           ") não é a empresa da nota fiscal nº 510 (CNPJ " + PkiTeste::kCNPJEmpresa + ")."},
      {"a key of another CNPJ, not made of the note's fields", chaveDeOutro,
       ProtocoloEscrito(sobOutraChave, chaveDeOutro, 100),
       "A chave de acesso " + chaveDeOutro + " não é a da nota fiscal nº 510: ela deve trazer o CNPJ " +
           PkiTeste::kCNPJEmpresa},
      {"a self-made certificate, with a written protocol", chavePropria, ProtocoloEscrito(propria, chavePropria, 100),
       "A assinatura da NF-e " + chavePropria + " não é de um certificado da empresa (CNPJ " + PkiTeste::kCNPJEmpresa +
           "): o certificado da assinatura é de "},
      {"a company's note the authority never had, with a written authorisation", chaveNaoEnviada,
       ProtocoloEscrito(naoEnviada, chaveNaoEnviada, 100),
       "A SEFAZ não confirma a autorização da chave " + chaveNaoEnviada + ": " + naoConsta},
      {"a company's note the authority never had, with a written denial", chaveNaoEnviada,
       ProtocoloEscrito(naoEnviada, chaveNaoEnviada, 302),
       "A SEFAZ não confirma a denegação da chave " + chaveNaoEnviada + ": " + naoConsta},
      {"an authorised note signed by an untrusted authority's certificate", chaveEstranha,
       ComProtocolo(estranha, autoridade_.Autorizar(estranha)),
       "A assinatura da NF-e " + chaveEstranha + " não é de um certificado da empresa (CNPJ " + PkiTeste::kCNPJEmpresa +
           "): o certificado não é de uma autoridade certificadora confiável"},
      {"another company's authorised note", chaveOutraEmpresa,
       ComProtocolo(daOutraEmpresa, autoridade_.Autorizar(daOutraEmpresa)),
       "O emitente da NF-e (CNPJ " + std::string(PkiTeste::kCNPJOutraEmpresa) + ") não é a empresa"},
  };
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r = GravarDoCliente(*cliente, nota, caso.chave, caso.xml, "100");
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro().rfind(caso.erro, 0), 0u) << r.Erro();
      ExpectNadaGravado(nota, caso.chave);
    }
  }

  // An authority that does not answer: nothing stored, the client may try
  // again.
  autoridade_.Programar("consSitNFe", Falha::CairAposProcessar);
  const RespostaRest semResposta = GravarDoCliente(comum, nota, chave, xml, "100");
  EXPECT_EQ(semResposta.status, 500);
  EXPECT_EQ(semResposta.Erro().rfind("A SEFAZ não pôde confirmar a chave " + chave, 0), 0u) << semResposta.Erro();
  EXPECT_NE(semResposta.Erro().find("Tente novamente"), std::string::npos) << semResposta.Erro();
  ExpectNadaGravado(nota, chave);

  const RespostaRest r = GravarDoCliente(comum, nota, chave, xml, "100");
  ASSERT_EQ(r.status, 200) << r.Erro();
  EXPECT_EQ(r.json, nlohmann::json::array({true}));
  ExpectArmazenada(nota, chave);
  // Emitted when the note says, not when the call said.
  EXPECT_NE(MomentoDoXML(xml, "dhEmi"), "15/12/2026 10:30");
  EXPECT_EQ(EmissaoGravada(nota), MomentoDoXML(xml, "dhEmi"));

  // The same result again answers as the first did; another is refused and
  // the invoice keeps what it has.
  const std::string guardado = Texto("MXML", nota);
  const RespostaRest repetida = GravarDoCliente(rest(), nota, chave, xml, "100");
  ASSERT_EQ(repetida.status, 200) << repetida.Erro();
  const RespostaRest outroProtocolo =
      GravarDoCliente(rest(), nota, chave, OutroNumero(xml, protocolo, protocoloOutra), "100");
  EXPECT_EQ(outroProtocolo.Erro(), "A nota fiscal nº 510 já foi transmitida.");
  EXPECT_EQ(Texto("MXML", nota), guardado);
}

// A denial an ordinary user writes for an open invoice blocks nothing: it
// is refused, and the server's own road then sends and stores the invoice.
TEST_F(TransmissaoNFeTest, AWrittenDenialLeavesTheInvoiceToTheServersRoad) {
  const int nota = NotaEmissao(516);
  std::string chave;
  const std::string assinada = NotaAssinadaCom(nota, PkiTeste::Obter().empresa, PkiTeste::kCNPJEmpresa, chave);
  kvt::teste::ClienteRest comum = UsuarioComum();
  const RespostaRest negada = GravarDoCliente(comum, nota, chave, ProtocoloEscrito(assinada, chave, 302), "302");
  EXPECT_EQ(negada.status, 500);
  EXPECT_EQ(negada.Erro().rfind("A SEFAZ não confirma a denegação da chave " + chave + ": ela responde 217", 0), 0u)
      << negada.Erro();
  ExpectNadaGravado(nota, chave);

  const RespostaRest r = Transmitir(nota);
  ASSERT_EQ(r.status, 200) << r.Erro();
  ExpectArmazenada(nota, Texto("TCHAVE_ACESSO", nota));
}

// A certificate of the company's CNPJ from the authority the server trusts
// (a renewed one, not yet the one the server keeps) signs the company's
// notes as well: the note the authority authorised is stored.
TEST_F(TransmissaoNFeTest, ANoteSignedByTheCompanysRenewedCertificateIsStored) {
  const int nota = NotaEmissao(513);
  std::string chave;
  const std::string assinada = NotaAssinadaCom(nota, PkiTeste::Obter().renovada, PkiTeste::kCNPJEmpresa, chave);
  kvt::teste::ClienteRest comum = UsuarioComum();
  const RespostaRest r =
      GravarDoCliente(comum, nota, chave, ComProtocolo(assinada, autoridade_.Autorizar(assinada)), "100");
  ASSERT_EQ(r.status, 200) << r.Erro();
  ExpectArmazenada(nota, chave);
}

// A denial a client that sends by itself received is stored, once the
// authority confirms it, as the server stores its own: denied, with its
// document and protocol, archived, and the number never goes again.
TEST_F(TransmissaoNFeTest, TheClientsDeniedDocumentIsStoredDeniedWhenTheAuthorityDeniedIt) {
  const int nota = NotaEmissao(515);
  autoridade_.DefinirSituacaoDoNumero(515, 302);
  std::string chave;
  const std::string xml = AutorizadaPeloCliente(nota, chave);
  ASSERT_NE(xml.find("<cStat>302</cStat>"), std::string::npos) << xml;
  // Handed back as an authorisation, it is not one.
  const std::string comoAutorizada = Trocar(xml, "<cStat>302</cStat>", "<cStat>100</cStat>");
  const RespostaRest falsa = GravarDoCliente(rest(), nota, chave, comoAutorizada, "100");
  EXPECT_EQ(falsa.Erro().rfind("A SEFAZ não confirma a autorização da chave " + chave +
                                   ": ela responde 302 – Uso Denegado: Irregularidade fiscal do destinatário",
                               0),
            0u)
      << falsa.Erro();
  ExpectNadaGravado(nota, chave);

  kvt::teste::ClienteRest comum = UsuarioComum();
  const RespostaRest r = GravarDoCliente(comum, nota, chave, xml, "302");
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

// A batch takes a status only from the authority's confirmed answer: a
// call without a key (a status alone) is refused, and the batch, whether
// the invoice had one or not, is left as it was.
TEST_F(TransmissaoNFeTest, AStatusWithoutAKeyIsRefusedAndStampsNoBatch) {
  const int nota = NotaEmissao(512);
  kvt::teste::ClienteRest comum = UsuarioComum();
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const char* status : {"100", "302", "539"}) {
      SCOPED_TRACE(std::string(status) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r = GravarDoCliente(*cliente, nota, "", "", status);
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), "Informe a chave de acesso e o XML da NF-e da nota fiscal " + std::to_string(nota) +
                              ": o status " + status +
                              " do lote só é gravado com a resposta da SEFAZ, confirmada por ela. Nada foi gravado.");
      ExpectNadaGravado(nota, "");
    }
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TLOTES_NFE WHERE NSTATUS IS NOT NULL"), 0);
}

// What is stored of a client's note is the verified NFe element serialised
// from the parse beside the authority's own protocol: a fake note hidden
// around it, anything in its signature but SignedInfo, SignatureValue and
// KeyInfo, and a protocol whose moment the client rewrote are refused, each
// naming what differs; the note stored has the digest of the protocol.
TEST_F(TransmissaoNFeTest, AClientsNoteIsStoredAsItsVerifiedElementWithTheAuthoritysProtocol) {
  kvt::teste::ClienteRest comum = UsuarioComum();
  const int nota = NotaEmissao(540);
  std::string chave;
  const std::string xml = AutorizadaPeloCliente(nota, chave);
  const std::size_t iniNota = xml.find("<NFe ");
  const std::string assinada = xml.substr(iniNota, xml.find("<protNFe") - iniNota);
  const std::size_t iniValor = assinada.find("<vNF>") + 5;
  const std::string valor = assinada.substr(iniValor, assinada.find("</vNF>") - iniValor);
  const std::string falsa =
      Trocar(Trocar(assinada, "<vNF>" + valor, "<vNF>1.00"), "<xNome>EMPRESA TESTE", "<xNome>EMITENTE FALSO");
  const std::size_t iniRecbto = xml.find("<dhRecbto>") + 10;
  const std::string recebido = xml.substr(iniRecbto, xml.find("</dhRecbto>") - iniRecbto);
  const std::string objeto =
      "<Object><total><ICMSTot><vNF>3.00</vNF></ICMSTot></total><infAdic>texto livre</infAdic></Object>";
  const std::string naoConfere = "A assinatura do XML da NF-e não confere: ";
  struct Caso {
    const char* nome;
    std::string xml;
    std::string erro;
  };
  const Caso casos[] = {
      {"a fake note in an instruction before the real one",
       xml.substr(0, iniNota) + "<?x " + falsa + " ?>" + xml.substr(iniNota),
       "O XML traz a instrução de processamento <?x?> dentro do elemento nfeProc, e um documento fiscal não aceita "
       "instruções dentro do documento. Nada foi gravado."},
      {"an Object in the signature", Trocar(xml, "</Signature>", objeto + "</Signature>"),
       naoConfere + "O elemento Signature da assinatura traz o elemento Object, e só aceita SignedInfo, SignatureValue "
                    "e KeyInfo"},
      {"the authority's moment rewritten", Trocar(xml, "<dhRecbto>" + recebido, "<dhRecbto>2020-01-01T10:00:00-03:00"),
       "A SEFAZ não confirma a autorização da chave " + chave +
           ": o campo dhRecbto do protocolo enviado traz 01/01/2020 10:00:00-03:00, e a SEFAZ responde "},
  };
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r = GravarDoCliente(*cliente, nota, chave, caso.xml, "100");
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro().rfind(caso.erro, 0), 0u) << r.Erro();
      ExpectNadaGravado(nota, chave);
    }
  }

  const RespostaRest r = GravarDoCliente(comum, nota, chave, xml, "100");
  ASSERT_EQ(r.status, 200) << r.Erro();
  ExpectArmazenada(nota, chave);
  const std::string guardado = Texto("MXML", nota);
  EXPECT_EQ(guardado.find("EMITENTE FALSO"), std::string::npos);
  EXPECT_NE(guardado.find("<dhRecbto>" + recebido + "</dhRecbto>"), std::string::npos);
  // The note served verifies as it was signed, and its digest is the one
  // the authority's protocol names.
  std::string erro;
  nfe::AssinaturaConferida conferida;
  ASSERT_TRUE(nfe::VerificarAssinaturaXML(guardado, {.docElement = "NFe", .infElement = "infNFe"}, erro, &conferida))
      << erro;
  const std::size_t iniDigVal = guardado.find("<digVal>") + 8;
  EXPECT_TRUE(nfe::MesmoDigest(conferida.digest, guardado.substr(iniDigVal, guardado.find("</digVal>") - iniDigVal)));
  const RespostaRest servido = comum.Chamar(kModuloNFe, "XMLNFe", {std::to_string(nota)});
  ASSERT_EQ(servido.status, 200) << servido.corpo;
  EXPECT_EQ(servido.json.at(0).get<std::string>(), guardado);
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

// A customer abroad: the note names its place as the NF-e does (country,
// municipality 9999999 "EXTERIOR", state "EX", destination 3, no CEP nor
// CPF/CNPJ) and a complete address goes through. Without its district the
// client reads the writer's sentence once, never the schema validator's
// text nor an exception's name, and nothing is kept.
TEST_F(TransmissaoNFeTest, AForeignCustomersNoteFollowsTheRulesOfAbroadAndARefusalIsASentence) {
  CadastrarExterior();
  const int exportacao = CFOP("7.102");
  const auto estrangeira = [&](int numero, int bairro) {
    return NotaComCFOP(numero, exportacao, ClienteNoExterior(bairro));
  };

  const int semBairro = estrangeira(601, 0);
  const RespostaRest recusa = Transmitir(semBairro);
  EXPECT_EQ(recusa.status, 500);
  const std::string erro = recusa.Erro();
  std::size_t vezes = 0;
  for (std::size_t p = erro.find("Informe o bairro."); p != std::string::npos;
       p = erro.find("Informe o bairro.", p + 1)) {
    ++vezes;
  }
  EXPECT_EQ(vezes, 1u) << erro;
  // One line of sentences: the note named, then its alert.
  EXPECT_TRUE(erro.starts_with("Falha na validação dos dados da nota ")) << erro;
  EXPECT_TRUE(erro.ends_with(": Informe o bairro.")) << erro;
  for (const char* bruto : {"Element", "expected", "{http", "Exception", "cMun", "\r", "\n"}) {
    EXPECT_EQ(erro.find(bruto), std::string::npos) << bruto << ": " << erro;
  }
  EXPECT_EQ(Flag("LTRANSMITIDA", semBairro), 0);
  EXPECT_EQ(Texto("MXML", semBairro), "");

  const int completa = estrangeira(602, 9100);
  const RespostaRest r = Transmitir(completa);
  ASSERT_EQ(r.status, 200) << r.Erro();
  const std::string xml = Texto("MXML", completa);
  for (const char* trecho :
       {"<idDest>3</idDest>", "<idEstrangeiro>AR20304050</idEstrangeiro>", "<xBairro>Palermo</xBairro>",
        "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>639</cPais>"
        "<xPais>ARGENTINA</xPais>"}) {
    EXPECT_NE(xml.find(trecho), std::string::npos) << trecho << "\n" << xml;
  }
  EXPECT_EQ(Flag("LTRANSMITIDA", completa), 1);
}

// A note that breaks two of the authority's rules never leaves: the client,
// master or ordinary user, reads one line naming the note and both rules,
// each a sentence with its code and the authority's text, and nothing is
// kept.
TEST_F(TransmissaoNFeTest, ANoteBreakingTwoRulesIsRefusedInOneLineNamingBoth) {
  kvt::teste::ClienteRest comum = UsuarioComum();
  struct CasoRegras {
    const char* quem;
    kvt::teste::ClienteRest& cliente;
    int numero;
  };
  for (const CasoRegras& caso : {CasoRegras{"master", rest(), 611}, CasoRegras{"ordinary user", comum, 612}}) {
    // The emitter's registration with a wrong check digit (209) and a
    // recipient's CNPJ with a wrong check digit (208): both pass the schema.
    const int nota = NotaEmissao(caso.numero, 1, {{"TEMIT_IE", "110042490115"}, {"TDEST_CPF_CNPJ", "11222333000182"}});
    const RespostaRest r = caso.cliente.Chamar(kModuloNFe, "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
    EXPECT_EQ(r.status, 500) << caso.quem;
    const std::string erro = r.Erro();
    EXPECT_TRUE(erro.starts_with("Erro(s) nas Regras de negócios da nota " + std::to_string(caso.numero) + ": "))
        << caso.quem << ": " << erro;
    for (const char* frase :
         {" 209-Rejeição: IE do emitente inválida.", " 208-Rejeição: CNPJ do destinatário inválido."}) {
      EXPECT_NE(erro.find(frase), std::string::npos) << caso.quem << ": " << frase << " in " << erro;
    }
    EXPECT_TRUE(erro.ends_with(".")) << caso.quem << ": " << erro;
    EXPECT_EQ(erro.find_first_of("\r\n"), std::string::npos) << caso.quem << ": " << erro;
    ExpectNadaGravado(nota, "");
  }
}

// The destination follows the emitter's and the recipient's states: the
// same state is an internal operation (idDest 1), another state an
// interstate one (2), a recipient abroad (3); each is assembled, validated
// and authorised with a CFOP of its destination. A CFOP of another
// destination is refused before anything is signed or sent, naming the
// CFOP, the states and the digit it must start with, and nothing is kept.
TEST_F(TransmissaoNFeTest, ANoteGoesWhereItsStatesSayAndItsCFOPMustSayTheSame) {
  Executar(
      "INSERT INTO TESTADOS (CHAVE, TDESCRICAO, TSIGLA, NCHPAIS, TCODIGOIBGE) VALUES (9200, 'Rio de Janeiro', 'RJ', "
      "9001, '33')");
  Executar(
      "INSERT INTO TCIDADES (CHAVE, TDESCRICAO, NCHESTADO, NCHPAIS, TCODIGOIBGE) VALUES (9200, 'Rio de Janeiro', "
      "9200, 9001, '3304557')");
  Executar(
      "INSERT INTO TBAIRROS (CHAVE, TDESCRICAO, NCHCIDADE, NCHESTADO, NCHPAIS) VALUES (9200, 'Copacabana', 9200, "
      "9200, 9001)");
  CadastrarExterior();
  // A consumer in Rio de Janeiro who bought from São Paulo without coming
  // to the shop; a company in São Paulo; a customer abroad.
  const nlohmann::json noRio = {{"NCHESTADO_DEST", 9200},
                                {"NCHCIDADE_DEST", 9200},
                                {"NCHBAIRRO_DEST", 9200},
                                {"TDEST_CEP", "22041-001"},
                                {"NDEST_TIPO_PESSOA", "0"}};
  const nlohmann::json emSaoPaulo = nlohmann::json::object();
  const nlohmann::json noExterior = ClienteNoExterior(9100);
  const int interna = CFOP("5.102");
  const int interestadual = CFOP("6.102");
  const int exterior = CFOP("7.102");
  kvt::teste::ClienteRest comum = UsuarioComum();

  struct Recusa {
    const char* nome;
    const nlohmann::json& campos;
    int cfop;
    std::string erro;
  };
  const Recusa recusas[] = {
      {"an internal CFOP to another state", noRio, interna,
       "O CFOP 5102 do item 1 não serve para uma operação interestadual (emitente em SP, destinatário em RJ): o CFOP "
       "deve começar com 6."},
      {"an interstate CFOP within the state", emSaoPaulo, interestadual,
       "O CFOP 6102 do item 1 não serve para uma operação interna (emitente em SP, destinatário em SP): o CFOP deve "
       "começar com 5."},
      {"an internal CFOP abroad", noExterior, interna,
       "O CFOP 5102 do item 1 não serve para uma operação com o exterior (emitente em SP, destinatário no exterior): "
       "o CFOP deve começar com 7."},
  };
  int numero = 620;
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Recusa& caso : recusas) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const int nota = NotaComCFOP(numero++, caso.cfop, caso.campos);
      const RespostaRest r = cliente->Chamar(kModuloNFe, "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), caso.erro);
      ExpectNadaGravado(nota, "");
    }
  }
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 0u);

  struct Destino {
    const char* nome;
    const nlohmann::json& campos;
    int cfop;
    std::string idDest;
    kvt::teste::ClienteRest* cliente;
  };
  const Destino destinos[] = {
      {"the same state", emSaoPaulo, interna, "1", &comum},
      {"another state", noRio, interestadual, "2", &comum},
      {"abroad", noExterior, exterior, "3", &rest()},
  };
  int notaInterestadual = 0;
  for (const Destino& d : destinos) {
    SCOPED_TRACE(d.nome);
    const int nota = NotaComCFOP(numero++, d.cfop, d.campos);
    if (d.idDest == "2") notaInterestadual = nota;
    const RespostaRest r = d.cliente->Chamar(kModuloNFe, "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
    ASSERT_EQ(r.status, 200) << r.Erro();
    ExpectArmazenada(nota, Texto("TCHAVE_ACESSO", nota));
    EXPECT_NE(Texto("MXML", nota).find("<idDest>" + d.idDest + "</idDest>"), std::string::npos) << Texto("MXML", nota);
  }
  // The consumer in another state, not a taxpayer: the destination
  // state's ICMS stays at the zeros the invoice gives it, a group the
  // writer leaves out.
  const std::string interestadualXml = Texto("MXML", notaInterestadual);
  for (const char* trecho :
       {"<indFinal>1</indFinal>", "<indIEDest>9</indIEDest>", "<UF>RJ</UF>", "<CFOP>6102</CFOP>"}) {
    EXPECT_NE(interestadualXml.find(trecho), std::string::npos) << trecho;
  }
  EXPECT_EQ(interestadualXml.find("ICMSUFDest"), std::string::npos);
}

// A note handed back is read once: the one XML-DSig signature that names
// its infNFe is the one verified, compared with the authority's digest (as
// bytes) and read, and the note must be of the server's own environment.
// A note re-signed at a lower value behind a decoy carrying the authorised
// note's digest, a second signature, or a note of the other environment is
// refused for an ordinary user as for the master, and nothing is written.
// The authorised note is stored as it says (its emission moment), its
// protocol's digest written in two lines as well as in one.
TEST_F(TransmissaoNFeTest, AClientsNoteIsStoredOnlyAsItsOneVerifiedSignatureAndItsOwnEnvironmentSay) {
  const PkiTeste& pki = PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioComum();
  const int nota = NotaEmissao(530);
  const int deProducao = NotaEmissao(531);
  std::string chave, chaveProducao;
  const std::string xml = AutorizadaPeloCliente(nota, chave);
  const std::string xmlProducao = AutorizadaPeloCliente(deProducao, chaveProducao, false);
  ASSERT_NE(xmlProducao.find("<tpAmb>1</tpAmb>"), std::string::npos);

  const std::size_t iniNota = xml.find("<NFe ");
  const std::size_t iniProtocolo = xml.find("<protNFe");
  const std::string assinada = xml.substr(iniNota, iniProtocolo - iniNota);
  const std::string protNFe = xml.substr(iniProtocolo, xml.find("</nfeProc>") - iniProtocolo);
  const std::string dsig = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  const std::size_t iniAssinatura = assinada.find(dsig);
  const std::string assinatura = assinada.substr(iniAssinatura, assinada.find("</Signature>") + 12 - iniAssinatura);
  const std::size_t iniDigest = assinada.find("<DigestValue>") + 13;
  const std::string digest = assinada.substr(iniDigest, assinada.find("</DigestValue>") - iniDigest);
  const std::size_t iniValor = assinada.find("<vNF>") + 5;
  const std::string valor = assinada.substr(iniValor, assinada.find("</vNF>") - iniValor);
  // The same note at 1.00, signed again by whoever holds the company's
  // certificate, behind an element named Signature in another namespace
  // that carries the authorised note's digest.
  const std::string barata = AssinarCom(pki.empresa, Trocar(assinada, "<vNF>" + valor, "<vNF>1.00"), "NFe", "infNFe");
  const std::string comChamariz = ComChamariz(barata, digest);
  const std::string chamariz =
      comChamariz.substr(comChamariz.find("<Signature"), comChamariz.find(dsig) - comChamariz.find("<Signature"));
  const std::string abreProc = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">";

  struct Caso {
    const char* nome;
    std::string chave;
    std::string xml;
    std::string erro;
  };
  const std::string outraAssinatura =
      "A assinatura do XML da NF-e não confere: O documento traz outro elemento Signature além da assinatura do Id "
      "NFe" +
      chave;
  const Caso casos[] = {
      {"a note re-signed at a lower value behind a decoy of another namespace", chave,
       ComProtocolo(comChamariz, protNFe), outraAssinatura},
      {"the decoy before the note", chave,
       abreProc + chamariz + barata.substr(barata.find("<NFe")) + protNFe + "</nfeProc>", outraAssinatura},
      {"a second signature of the company in the note", chave,
       ComProtocolo(Trocar(assinada, "</NFe>", assinatura + "</NFe>"), protNFe), outraAssinatura},
      {"a production note on a test server", chaveProducao, xmlProducao,
       "O XML da NF-e " + chaveProducao +
           " é do ambiente de produção (tpAmb 1), e este servidor trabalha no ambiente de homologação (tpAmb 2). Nada "
           "foi gravado."},
  };
  const std::size_t consultasAntes = autoridade_.PedidosDe("consSitNFe").size();
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const int alvo = caso.chave == chave ? nota : deProducao;
      const RespostaRest r = GravarDoCliente(*cliente, alvo, caso.chave, caso.xml, "100");
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), caso.erro);
      ExpectNadaGravado(alvo, caso.chave);
    }
  }
  EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), consultasAntes);

  // A server in production takes no homologation note, and stores its own
  // environment's note, confirmed there.
  ConfiguracaoEmissaoNFe producao = ConfiguracaoEmissaoNFeAtual();
  producao.baseTeste = false;
  DefinirConfiguracaoEmissaoNFe(producao);
  const RespostaRest deTeste = GravarDoCliente(comum, nota, chave, xml, "100");
  EXPECT_EQ(deTeste.Erro(), "O XML da NF-e " + chave +
                                " é do ambiente de homologação (tpAmb 2), e este servidor trabalha no ambiente de "
                                "produção (tpAmb 1). Nada foi gravado.");
  ExpectNadaGravado(nota, chave);
  const RespostaRest producaoGravada = GravarDoCliente(rest(), deProducao, chaveProducao, xmlProducao, "100");
  ASSERT_EQ(producaoGravada.status, 200) << producaoGravada.Erro();
  EXPECT_EQ(Flag("LTRANSMITIDA", deProducao), 1);
  EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), consultasAntes + 1);
  EXPECT_NE(autoridade_.PedidosDe("consSitNFe").back().mensagem.find("<tpAmb>1</tpAmb>"), std::string::npos);
  producao.baseTeste = true;
  DefinirConfiguracaoEmissaoNFe(producao);

  // The authority's digest in two lines is the same digest; the note is
  // stored as it says, whatever moment the call names.
  const std::size_t iniDigVal = xml.find("<digVal>") + 8;
  const std::string digVal = xml.substr(iniDigVal, xml.find("</digVal>") - iniDigVal);
  const std::string emDuasLinhas =
      Trocar(xml, "<digVal>" + digVal, "<digVal>" + digVal.substr(0, 12) + "\n" + digVal.substr(12));
  const RespostaRest r = GravarDoCliente(comum, nota, chave, emDuasLinhas, "100");
  ASSERT_EQ(r.status, 200) << r.Erro();
  ExpectArmazenada(nota, chave);
  EXPECT_EQ(EmissaoGravada(nota), MomentoDoXML(xml, "dhEmi"));
  EXPECT_NE(Texto("MXML", nota).find("<vNF>" + valor + "</vNF>"), std::string::npos);
}


// The forms a real authorised note is handed back in, over HTTP as the
// master and as an ordinary user. What lies beside the signed infNFe inside
// NFe, unsigned, and an instruction inside the document are refused with a
// sentence naming them, and nothing is written; every other form (a
// byte-order mark, a declared Latin-1 holding characters, comments and a
// style sheet around the note, a comment or CDATA inside it, a hidden note
// in a comment or CDATA before it, xml:space on nfeProc) is stored as the
// note that was signed: its signature verifies with the protocol's digVal,
// nothing injected anywhere, the same text in the row, the archive and
// XMLNFe, valid against the layout's schema.
TEST_F(TransmissaoNFeTest, EveryFormOfAClientsNoteIsStoredAsSignedOrRefusedNamingWhatItHolds) {
  const PkiTeste& pki = PkiTeste::Obter();
  kvt::teste::ClienteRest comum = UsuarioComum();
  const std::string falso = "<emit><xNome>EMITENTE FALSO</xNome></emit><total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>";

  // Refused on invoice 550, nothing written.
  const int recusada = NotaEmissao(550);
  std::string chave;
  const std::string xml = AutorizadaPeloCliente(recusada, chave);
  const std::size_t fimAbreNFe = xml.find('>', xml.find("<NFe ")) + 1;
  const auto dentroDaNFe = [&](const std::string& texto) {
    return xml.substr(0, fimAbreNFe) + texto + xml.substr(fimAbreNFe);
  };
  const auto naoCobre = [](const std::string& oQue) {
    return "O elemento NFe traz " + oQue +
           ", que a assinatura não cobre: ele só aceita infNFe, infNFeSupl e Signature, nessa ordem, e nada foi "
           "gravado.";
  };
  struct Recusa {
    const char* nome;
    std::string xml;
    std::string erro;
  };
  const Recusa recusas[] = {
      {"a fake emitter and total before infNFe", dentroDaNFe(falso), naoCobre("o elemento emit")},
      {"loose text in NFe", dentroDaNFe("TEXTO FALSO"), naoCobre("o texto \"TEXTO FALSO\"")},
      {"an extra attribute on NFe", Trocar(xml, "<NFe ", "<NFe extra=\"EMITENTE FALSO\" "), naoCobre("o atributo extra")},
      {"an inclusion in NFe",
       dentroDaNFe("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"falsa.xml\"/>"),
       naoCobre("o elemento include")},
      {"an instruction inside the signed element", Trocar(xml, "<ide>", "<ide><?erp <nNF>999</nNF> ?>"),
       "O XML traz a instrução de processamento <?erp?> dentro do elemento ide, e um documento fiscal não aceita "
       "instruções dentro do documento. Nada foi gravado."},
  };
  for (kvt::teste::ClienteRest* cliente : {&comum, &rest()}) {
    for (const Recusa& caso : recusas) {
      SCOPED_TRACE(std::string(caso.nome) + (cliente == &comum ? " (ordinary user)" : " (master)"));
      const RespostaRest r = GravarDoCliente(*cliente, recusada, chave, caso.xml, "100");
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), caso.erro);
      ExpectNadaGravado(recusada, chave);
    }
  }

  // Stored, each form on an invoice of its own.
  struct Forma {
    const char* nome;
    std::function<std::string(int nota, std::string& chave)> documento;
    const char* acentuado;  // text with accents the stored note holds; empty: none
  };
  const std::string protegido = "EMPRESA TESTÉ &lt;AÇÚCAR&gt;";
  // The company's note, its emitter's name with accents and an escaped "<"
  // (wrapped in `proc` when signed: an emitter's tool may sign it inside
  // the nfeProc it writes), authorised by the authority: the nfeProc.
  const auto acentuada = [&](int nota, std::string& acesso, const std::string& atributosProc) {
    const std::string gerada = Trocar(NotaGerada(nota, PkiTeste::kCNPJEmpresa, acesso), "<xNome>EMPRESA TESTE",
                                      "<xNome>" + protegido);
    const std::string corpo = gerada.substr(gerada.find("<NFe"));
    const std::string abreProc =
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"" + atributosProc + ">";
    const std::string assinada = AssinarCom(pki.empresa, abreProc + corpo + "</nfeProc>", "NFe", "infNFe");
    // The authority gets the note as the server would send it: the xml:*
    // attributes its signature inherits on it.
    std::string enviada = assinada.substr(assinada.find("<NFe"));
    enviada = enviada.substr(0, enviada.rfind("</nfeProc>"));
    enviada.insert(4, atributosProc);
    return Trocar(assinada, "</nfeProc>", autoridade_.Autorizar(enviada) + "</nfeProc>");
  };
  const auto doCliente = [&](int nota, std::string& acesso) { return AutorizadaPeloCliente(nota, acesso); };
  const auto falsaAntes = [&](const std::string& abre, const std::string& fecha) {
    return [&, abre, fecha](int nota, std::string& acesso) {
      const std::string autorizada = AutorizadaPeloCliente(nota, acesso);
      return Trocar(autorizada, "<NFe ", abre + "<NFe>" + falso + "</NFe>" + fecha + "<NFe ");
    };
  };
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const Forma formas[] = {
      {"the note as it came", doCliente, ""},
      {"a byte-order mark", [&](int nota, std::string& acesso) { return "\xEF\xBB\xBF" + doCliente(nota, acesso); },
       ""},
      {"ISO-8859-1 declared over the characters of a JSON text",
       [&](int nota, std::string& acesso) {
         return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + acentuada(nota, acesso, "");
       },
       "EMPRESA TESTÉ &lt;AÇÚCAR&gt;"},
      {"an ERP's comment and a style sheet before the note, a comment after it",
       [&](int nota, std::string& acesso) {
         const std::string autorizada = doCliente(nota, acesso);
         return declaracao + "<!-- gerado pelo ERP --><?xml-stylesheet type=\"text/xsl\" href=\"danfe.xsl\"?>" +
                autorizada.substr(autorizada.find("<nfeProc")) + "<!-- fim -->";
       },
       ""},
      {"a comment inside the signed element",
       [&](int nota, std::string& acesso) {
         return Trocar(doCliente(nota, acesso), "<ide>", "<ide><!-- <nNF>999</nNF> EMITENTE FALSO -->");
       },
       ""},
      {"CDATA holding \"<\" inside signed text",
       [&](int nota, std::string& acesso) {
         return Trocar(acentuada(nota, acesso, ""), protegido, "<![CDATA[EMPRESA TESTÉ <AÇÚCAR>]]>");
       },
       "EMPRESA TESTÉ &lt;AÇÚCAR&gt;"},
      {"a hidden note in a comment before the real one", falsaAntes("<!-- ", " -->"), ""},
      {"a hidden note in CDATA before the real one", falsaAntes("<![CDATA[", "]]>"), ""},
      {"xml:space on nfeProc, as the note was signed",
       [&](int nota, std::string& acesso) { return acentuada(nota, acesso, " xml:space=\"preserve\""); },
       "EMPRESA TESTÉ &lt;AÇÚCAR&gt;"},
  };
  int numero = 560;
  for (const Forma& forma : formas) {
    SCOPED_TRACE(forma.nome);
    const int nota = NotaEmissao(++numero);
    std::string acesso;
    const std::string documento = forma.documento(nota, acesso);
    kvt::teste::ClienteRest& cliente = numero % 2 == 0 ? rest() : comum;
    const RespostaRest r = GravarDoCliente(cliente, nota, acesso, documento, "100");
    ASSERT_EQ(r.status, 200) << r.Erro();
    EXPECT_EQ(r.json, nlohmann::json::array({true}));
    EXPECT_EQ(Flag("LTRANSMITIDA", nota), 1);
    const std::string guardado = Texto("MXML", nota);
    EXPECT_EQ(guardado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc", 0), 0u) << guardado.substr(0, 80);
    for (const char* injetado : {"FALSO", "<!--", "CDATA", "stylesheet", "\xEF\xBB\xBF", "ISO-8859-1"}) {
      EXPECT_EQ(guardado.find(injetado), std::string::npos) << injetado;
    }
    if (*forma.acentuado != '\0') {
      EXPECT_NE(guardado.find(forma.acentuado), std::string::npos) << guardado;
    }
    EXPECT_EQ(ArquivoXML(acesso + "-nfe.xml"), guardado);
    const RespostaRest servido = cliente.Chamar(kModuloNFe, "XMLNFe", {std::to_string(nota)});
    ASSERT_EQ(servido.status, 200) << servido.corpo;
    EXPECT_EQ(servido.json.at(0).get<std::string>(), guardado);
    // The note served verifies as it was signed, with the digest of the
    // authority's protocol, and follows the layout.
    std::string erro;
    nfe::AssinaturaConferida conferida;
    ASSERT_TRUE(
        nfe::VerificarAssinaturaXML(guardado, {.docElement = "NFe", .infElement = "infNFe"}, erro, &conferida))
        << erro;
    const std::size_t iniDigVal = guardado.find("<digVal>") + 8;
    EXPECT_TRUE(nfe::MesmoDigest(conferida.digest, guardado.substr(iniDigVal, guardado.find("</digVal>") - iniDigVal)));
    EXPECT_EQ(kvt::teste::QueixasDoEsquema("procNFe_v4.00.xsd", nfe::SemAtributosDoXml(guardado)),
              std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kvt::commerce::testes
