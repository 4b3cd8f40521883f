// The registry, security-code, distribution, withdrawn recipient query and
// download, and free-sending services against the local tax authority.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "nfe/services/calls/destinadas_download.h"
#include "nfe/services/calls/envio_livre.h"
#include "nfe/services/calls/web_services.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/messages/documentos_compactados.h"
#include "nfe/services/tests/componente_autoridade.h"
#include "nfe/services/tests/mensagens_teste.h"
#include "nfe/services/tests/servico_teste.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

using teste::AutoridadeFiscalLocal;
using teste_mensagens::Gzip;
using teste_mensagens::Zip;
using teste_mensagens::Zlib;

// A string_view, so the string expressions below wrap it in std::string before joining it with +.
constexpr std::string_view kChave = teste::documentos::kChave;
const std::string kNs = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// The key goes into chNFe exactly as given, with no check or escaping, so one builder serves both
// for a proper note summary and for one whose key is a path.
std::string ResNFe(std::string_view chave) {
  return "<resNFe" + kNs + " versao=\"1.01\"><chNFe>" + std::string(chave) +
         "</chNFe><CNPJ>11222333000181</CNPJ><xNome>Fornecedor Teste</xNome><IE>110042490114</IE>"
         "<dhEmi>2024-03-01T08:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.25</vNF>"
         "<digVal>q83vEjRWeJCgt1XKlbPqAAAAAAA=</digVal><dhRecbto>2024-03-01T08:01:00-03:00</dhRecbto>"
         "<nProt>135240000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

// The event type 110110 and the sequence 3 are fixed here and return in the expected file name:
// type, key, then the sequence padded to two digits, as in 110110 + key + 03.
std::string ResEvento(std::string_view chave) {
  return "<resEvento" + kNs + " versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ><chNFe>" +
         std::string(chave) +
         "</chNFe><dhEvento>2024-03-02T08:00:00-03:00</dhEvento><tpEvento>110110</tpEvento>"
         "<nSeqEvento>3</nSeqEvento><xEvento>Carta de Correcao</xEvento>"
         "<dhRecbto>2024-03-02T08:01:00-03:00</dhRecbto><nProt>135240000000002</nProt></resEvento>";
}

// The id is the one thing that varies. Both chNFe elements keep kChave, so when the distribution
// test passes an odd id, that id alone can be the cause of the document being left out.
std::string ProcEvento(std::string_view id) {
  return "<procEventoNFe" + kNs + " versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"" + std::string(id) +
         "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + std::string(kChave) +
         "</chNFe><dhEvento>2024-03-02T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
         "<descEvento>Cancelamento</descEvento><nProt>135190000000001</nProt>"
         "<xJust>Cancelamento por erro de digitacao</xJust></detEvento></infEvento></evento>"
         "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>T</verAplic><cOrgao>35</cOrgao>"
         "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" +
         std::string(kChave) +
         "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<dhRegEvento>2024-03-02T08:01:00-03:00</dhRegEvento><nProt>135240000000003</nProt></infEvento>"
         "</retEvento></procEventoNFe>";
}

// Built as ID, the event type 110111, the key and the two-digit sequence 01. The listed file name
// is this text without its first two characters, which is why the distribution test takes
// substr(2).
const std::string kIdEvento = "ID110111" + std::string(kChave) + "01";

// Each test gets its own authority, folder and component. The declaration order matters:
// componente_ is built from the path of pasta_, and ws_ from componente_ and notas_, so each must
// stand after what it uses. It also means that the folder outlives the component that writes into
// it.
class OutrosServicos : public ::testing::Test {
 protected:
  void SetUp() override {
    teste_servico::PrepararParaAutoridade(componente_, autoridade_, 5000);
    // Saved files must land in the temporary folder, because Arquivos() looks nowhere else.
    componente_.Configuracoes().Arquivos().SetPathSalvar(pasta_.Caminho().string());
    // Collects the log lines in one string, each ended by a newline, for the tests to search. The
    // bool reference is left as it came.
    componente_.OnGerarLog = [this](const std::string& linha, bool&) { log_ += linha + "\n"; };
  }

  // Every file under the folder, by name, with its content.
  std::map<std::string, std::string> Arquivos() const {
    // The key is the bare file name, so two files of the same name in different subfolders would
    // count as one. The map also sorts by name, and the expected lists below rely on that order.
    std::map<std::string, std::string> arquivos;
    // This iterator throws when the folder does not exist, so a test that empties the folder by
    // removing it has to create it again before looking.
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta_.Caminho())) {
      if (e.is_regular_file()) arquivos[e.path().filename().string()] = teste_servico::LerArquivo(e.path());
    }
    return arquivos;
  }

  // The names come out in the map's byte order, not in the order of writing; an expected vector
  // has to be sorted the same way.
  std::vector<std::string> NomesDosArquivos() const {
    std::vector<std::string> nomes;
    for (const auto& [nome, conteudo] : Arquivos()) nomes.push_back(nome);
    return nomes;
  }

  AutoridadeFiscalLocal autoridade_;
  teste::PastaTemporaria pasta_{"kvt-outros-servicos"};
  TKVTDFe componente_{pasta_.Caminho()};
  TNotasFiscais notas_;
  TWebServices ws_{componente_, notas_};
  std::string log_;
};

// Mato Grosso's registry wants the message element inside an element named
// after the operation; the other states take the message element alone.
// The body element goes back after the call, so the next state's envelope
// is its own.
TEST_F(OutrosServicos, RegistryWrapsTheQueryOnlyForMatoGrosso) {
  struct Caso {
    const char* uf;
    const char* corpo;
    const char* cUF;
  };
  // The order is part of the test: MT, then SP, then mt shows the body element changing to the
  // wrapper, back, and to the wrapper again on one object. The lower-case code must act like MT,
  // and an empty one like SP.
  const Caso casos[] = {{"MT", "consultaCadastro", "51"},
                        {"SP", "nfeDadosMsg", "35"},
                        {"mt", "consultaCadastro", "51"},
                        {"", "nfeDadosMsg", "35"}};
  // One service object runs all the cases, so anything a call leaves behind would show in the next
  // one.
  TNFeConsultaCadastro& cadastro = ws_.ConsultaCadastro();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.uf);
    cadastro.SetUF(caso.uf);
    // The CNPJ is set first and the CPF after it on purpose: the second setter has to displace the
    // first value, and the request is checked below for a CPF and no CNPJ.
    cadastro.SetCNPJ("12345678000195");
    cadastro.SetCPF("11144477735");
    ASSERT_TRUE(cadastro.Executar()) << cadastro.Msg();
    EXPECT_EQ(cadastro.cStat(), 111);
    EXPECT_EQ(cadastro.versao(), "2.00");
    EXPECT_EQ(cadastro.RetConsCad().InfCad.at(0).xNome, "EMPRESA TESTE");
    // The component must be back to idle once the call is over, not left in the status of the
    // query.
    EXPECT_EQ(cadastro.Status(), stIdle);

    const auto pedido = autoridade_.PedidosDe("ConsCad").back();
    EXPECT_EQ(pedido.queixa, "");
    EXPECT_EQ(pedido.corpo, caso.corpo);
    // The CPF set last is the one sent.
    EXPECT_NE(pedido.mensagem.find("<CPF>11144477735</CPF>"), std::string::npos) << pedido.mensagem;
    EXPECT_EQ(pedido.mensagem.find("<CNPJ>"), std::string::npos) << pedido.mensagem;
    // The authority's record names the body element; the envelope text is checked as well, because
    // it shows how the elements nest and which of them carries the namespace.
    const std::string& envelope = cadastro.EnvelopeSoap();
    if (std::string(caso.corpo) == "consultaCadastro") {
      EXPECT_NE(envelope.find("<consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                              "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad"),
                std::string::npos)
          << envelope;
    } else {
      EXPECT_NE(envelope.find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
                              "<ConsCad"),
                std::string::npos)
          << envelope;
    }
    // Guards against wrapping twice: inside the operation's element there must be a single
    // nfeDadosMsg, also on the third case, which wraps after an earlier case already did.
    EXPECT_EQ(envelope.find("consultaCadastro><nfeDadosMsg><nfeDadosMsg"), std::string::npos);
  }
}

// The codes are asked for, created and revoked; neither the log nor a
// request or answer file ever holds one, even with every file saved.
TEST_F(OutrosServicos, SecurityCodesAreAdministeredWithoutLeaving) {
  componente_.Configuracoes().Geral().SetModeloDF(moNFCe);
  // Both switches are on so that the search through the files at the end covers whatever the
  // component is willing to save.
  componente_.Configuracoes().Geral().SetSalvar(true);
  componente_.Configuracoes().WebServices().SetSalvar(true);
  TAdministrarCSCNFCe& csc = ws_.AdministrarCSCNFCe();
  csc.RaizCNPJ = "11222333";

  csc.indOP = ioConsultaCSC;
  ASSERT_TRUE(csc.Executar()) << csc.Msg();
  EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 150);
  // Kept as a copy, since the answer object is filled again by the next call while this code is
  // still needed for the revocation and for the final search.
  const std::string primeiro = csc.retAdmCSCNFCe().dadosCsc.at(0).codigoCsc;
  EXPECT_EQ(primeiro, "A1B2C3D4E5F6G7H8");

  csc.indOP = ioNovoCSC;
  ASSERT_TRUE(csc.Executar()) << csc.Msg();
  EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 151);
  // The new code is read from the end of the answer's list, whereas the existing one was read from
  // its start.
  const std::string novo = csc.retAdmCSCNFCe().dadosCsc.back().codigoCsc;

  // Revoking needs the id and the code together; the two earlier operations were run without
  // setting either.
  csc.indOP = ioRevogaCSC;
  csc.idCsc = 1;
  csc.codigoCsc = primeiro;
  ASSERT_TRUE(csc.Executar()) << csc.Msg();
  EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 152);
  // The code does travel in the request to the authority. Its absence from the log and the files
  // is therefore the result of keeping it out of them, not of never sending it.
  EXPECT_NE(autoridade_.PedidosDe("admCscNFCe").back().mensagem.find("<codigoCsc>" + primeiro), std::string::npos);

  // A refusal is a false result with the authority's reason.
  EXPECT_FALSE(csc.Executar());
  EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 465);
  EXPECT_EQ(csc.Msg(), "Rejeição: CSC não confere");

  // Shows that the log was really being filled during these calls; otherwise the searches for the
  // codes below would pass on an empty text.
  EXPECT_NE(log_.find("Status Código: 152"), std::string::npos) << log_;
  // Runs after all four calls, so it covers the query, the creation, the revocation and the
  // refused repeat. Both the code that existed and the new one are searched for.
  for (const std::string& codigo : {primeiro, novo}) {
    EXPECT_EQ(log_.find(codigo), std::string::npos) << log_;
    for (const auto& [nome, conteudo] : Arquivos()) EXPECT_EQ(conteudo.find(codigo), std::string::npos) << nome;
  }
}

// Documents in each compression the authority uses are listed by their
// file names and written only with Salvar (events only with SalvarEvento
// too); one whose key or id could not name a file safely is left out and
// logged.
TEST_F(OutrosServicos, DistributionListsAndWritesTheDocuments) {
  std::string nfeProc = teste::documentos::DocumentoNFeProc(1);
  // Differs from kChave, so the summary's file name can only have come from the event's own key.
  // It has 44 digits, and dropping the first one below gives the 43-digit case.
  const std::string chaveEvento = "35190511222333000181550010000001241123456785";
  // The documents are numbered in the order they are added, from 1 to 8. The first four are good
  // and between them use gzip, zlib and zip; 5, 6 and 7 have unusable names, and 8 is of another
  // kind.
  autoridade_.AdicionarDocZip("resNFe_v1.01.xsd", AutoridadeFiscalLocal::Base64(Gzip(ResNFe(kChave))), kChave);
  autoridade_.AdicionarDocZip("resEvento_v1.01.xsd", AutoridadeFiscalLocal::Base64(Zlib(ResEvento(chaveEvento))));
  autoridade_.AdicionarDocZip("procNFe_v4.00.xsd", AutoridadeFiscalLocal::Base64(Zip(nfeProc)));
  autoridade_.AdicionarDocZip("procEventoNFe_v1.00.xsd", AutoridadeFiscalLocal::Base64(Gzip(ProcEvento(kIdEvento))));
  // Hostile names: a key that climbs out of the folder, an event whose key
  // is one digit short, an event id with a path in it.
  autoridade_.AdicionarDocZip("resNFe_v1.01.xsd",
                              AutoridadeFiscalLocal::Base64(Gzip(ResNFe("../../../../tmp/kvt-hostil-nfe"))));
  autoridade_.AdicionarDocZip("resEvento_v1.01.xsd",
                              AutoridadeFiscalLocal::Base64(Gzip(ResEvento(chaveEvento.substr(1)))));
  autoridade_.AdicionarDocZip("procEventoNFe_v1.00.xsd",
                              AutoridadeFiscalLocal::Base64(Gzip(ProcEvento("ID../../kvt-hostil"))));
  // A document of a kind the service does not know lists nothing.
  autoridade_.AdicionarDocZip("resCTe_v1.00.xsd", AutoridadeFiscalLocal::Base64(Gzip("<resCTe" + kNs + "/>")));

  // Listed in NSU order, as ListaArqs must return them: note summary, event summary, full note,
  // full event. The written files are compared in name order instead.
  const std::vector<std::string> nomes = {std::string(kChave) + "-resNFe.xml",
                                          "110110" + chaveEvento + "03-resEventoNFe.xml",
                                          std::string(kChave) + "-nfe.xml", kIdEvento.substr(2) + "-procEventoNFe.xml"};
  struct Caso {
    const char* nome;
    bool salvar, salvarEvento;
    std::vector<std::string> gravados;
  };
  // The indexes follow the sorted names: those starting with 110110 and 110111 come before those
  // starting with the note's key, and -nfe before -resNFe. The first case has the event switch on
  // alone and still expects nothing, since Salvar governs both kinds.
  const Caso casos[] = {
      {"nothing saved", false, true, {}},
      {"notes only", true, false, {nomes[2], nomes[0]}},
      {"notes and events", true, true, {nomes[1], nomes[3], nomes[2], nomes[0]}},
  };
  TDistribuicaoDFe& dist = ws_.DistribuicaoDFe();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case starts from an empty folder, so a file seen afterwards was written by this case.
    // The folder is created again because listing a folder that is not there throws.
    std::filesystem::remove_all(pasta_.Caminho());
    std::filesystem::create_directories(pasta_.Caminho());
    // Cleared so that the ignored documents have to be logged anew in each pass.
    log_.clear();
    componente_.Configuracoes().Arquivos().SetSalvar(caso.salvar);
    componente_.Configuracoes().Arquivos().SetSalvarEvento(caso.salvarEvento);
    // The query is filled in afresh for each pass, so that every pass asks from NSU 0 and gets the
    // same eight documents.
    dist.CNPJCPF = "11222333000181";
    dist.cUFAutor = 35;
    dist.ultNSU = "0";
    ASSERT_TRUE(dist.Executar()) << dist.Msg();
    EXPECT_EQ(dist.retDistDFeInt().cStat, 138);
    EXPECT_EQ(dist.retDistDFeInt().ultNSU, "000000000000008");
    // The list is the same whether or not files are written, and it must not grow from one pass to
    // the next although the object is reused.
    EXPECT_EQ(dist.ListaArqs(), nomes);
    EXPECT_EQ(dist.NomeArq(), "");  // the last document listed nothing
    EXPECT_EQ(NomesDosArquivos(), caso.gravados);
    const auto pedido = autoridade_.PedidosDe("distDFeInt").back();
    EXPECT_EQ(pedido.queixa, "");
    EXPECT_EQ(pedido.corpo, "nfeDistDFeInteresse");
    // The caller's "0" is sent padded to 15 digits.
    EXPECT_NE(pedido.mensagem.find("<ultNSU>000000000000000</ultNSU>"), std::string::npos) << pedido.mensagem;
    // These are the fifth to seventh documents added above, the ones left out because of their key
    // or id.
    for (const char* nsu : {"000000000000005", "000000000000006", "000000000000007"}) {
      EXPECT_NE(log_.find(std::string("Documento NSU ") + nsu + " ignorado"), std::string::npos) << log_;
    }
  }
  // The signed note is written in its own bytes.
  EXPECT_EQ(Arquivos().at(nomes[2]), nfeProc);
  EXPECT_FALSE(std::filesystem::exists("/tmp/kvt-hostil-nfe-resNFe.xml"));
}

// One NSU of 15 digits goes as it is; a 16th digit or a letter never
// leaves; an answer that unpacks past the limit is an error and nothing of
// it is written, not even the documents before it.
TEST_F(OutrosServicos, DistributionRefusesBadNumbersAndBombs) {
  TDistribuicaoDFe& dist = ws_.DistribuicaoDFe();
  dist.CNPJCPF = "11222333000181";
  // The largest number that fits in 15 digits. The authority finds nothing for it and answers 137,
  // which still counts as a successful call.
  dist.NSU = "999999999999999";
  ASSERT_TRUE(dist.Executar()) << dist.Msg();
  EXPECT_EQ(dist.retDistDFeInt().cStat, 137);
  EXPECT_NE(autoridade_.PedidosDe("distDFeInt").back().mensagem.find("<NSU>999999999999999</NSU>"), std::string::npos);

  // The count taken here must not move: it proves that the two bad numbers are turned down before
  // a request goes out.
  const std::size_t antes = autoridade_.Pedidos().size();
  // The first has 16 digits, one too many; the second is short enough but holds a letter.
  for (const char* nsu : {"1000000000000000", "12a"}) {
    SCOPED_TRACE(nsu);
    dist.NSU = nsu;
    EXPECT_THROW(dist.Executar(), EKVTNFeException);
  }
  EXPECT_EQ(autoridade_.Pedidos().size(), antes);

  // With both switches on, an empty folder after the failure cannot be put down to saving being
  // off.
  componente_.Configuracoes().Arquivos().SetSalvar(true);
  componente_.Configuracoes().Arquivos().SetSalvarEvento(true);
  // A good document goes in front of the oversized one, to show that it too is neither written nor
  // listed when the answer fails.
  autoridade_.AdicionarDocZip("resNFe_v1.01.xsd", AutoridadeFiscalLocal::Base64(Gzip(ResNFe(kChave))), kChave);
  // One byte over the limit once unpacked, while the repeated blanks compress to very little.
  autoridade_.AdicionarDocZip("resNFe_v1.01.xsd",
                              AutoridadeFiscalLocal::Base64(Gzip(std::string(kLimiteDocumentoDescompactado + 1, ' '))));
  // NSU still holds the refused "12a" from the loop above and has to be emptied before the query
  // by ultNSU can run.
  dist.NSU.clear();
  dist.ultNSU = "0";
  // Caught by hand because the text matters too: it must name the limit and start with the
  // service's name.
  try {
    dist.Executar();
    ADD_FAILURE() << "bomb accepted";
  } catch (const EKVTDFeException& e) {
    EXPECT_NE(std::string(e.what()).find(kMsgDocumentoExcedeLimite), std::string::npos) << e.what();
    EXPECT_TRUE(std::string(e.what()).starts_with("WebService Distribuição de DFe:")) << e.what();
  }
  EXPECT_EQ(NomesDosArquivos(), std::vector<std::string>{});
  EXPECT_TRUE(dist.ListaArqs().empty());

  // The authority goes on answering the next query.
  dist.ultNSU.clear();
  // Asks for the first document alone, so the oversized second one is not in the answer. The same
  // object must work again after its failure, with a list holding just this result.
  dist.NSU = "1";
  ASSERT_TRUE(dist.Executar()) << dist.Msg();
  EXPECT_EQ(dist.ListaArqs(), std::vector<std::string>{std::string(kChave) + "-resNFe.xml"});
}

// The withdrawn services, reached only here: the recipient query answers,
// and the download writes the one note it got (140), under its key, only
// with Salvar.
TEST_F(OutrosServicos, WithdrawnRecipientQueryAndDownload) {
  // Built directly on the component, since these two services are not taken from ws_.
  TNFeConsNFeDest destinadas(componente_);
  destinadas.CNPJ = "11222333000181";
  ASSERT_TRUE(destinadas.Executar()) << destinadas.Msg();
  EXPECT_EQ(destinadas.retConsNFeDest().cStat, 137);
  EXPECT_EQ(autoridade_.PedidosDe("consNFeDest").back().queixa, "");

  const std::string nfeProc = teste::documentos::DocumentoNFeProc(1);
  // Registered for kChave only; the other key in the order has no document and gets 632.
  autoridade_.AdicionarDownload(std::string(kChave), nfeProc);
  const std::string ausente = "35190511222333000181550010000001241123456785";
  TDownloadNFe pedido;
  // The CNPJ is given with its punctuation, and the authority must still have no complaint about
  // the request.
  pedido.CNPJ = "11.222.333/0001-81";
  pedido.Chaves = {std::string(kChave), ausente};
  TNFeDownloadNFe download(componente_, pedido);

  // Saving off comes first, while the folder is still empty; the other way round, the file from
  // the first pass would spoil the check for no files.
  for (const bool salvar : {false, true}) {
    SCOPED_TRACE(salvar);
    componente_.Configuracoes().Arquivos().SetSalvar(salvar);
    ASSERT_TRUE(download.Executar()) << download.Msg();
    EXPECT_EQ(autoridade_.PedidosDe("downloadNFe").back().queixa, "");
    const TRetDownloadNFe& r = download.retDownloadNFe();
    // The results keep the order of the keys asked for. The call succeeds although one of the two
    // keys failed, so a caller has to read the cStat of each entry.
    ASSERT_EQ(r.retNFe.size(), 2u);
    EXPECT_EQ(r.retNFe[0].cStat, 140);
    EXPECT_EQ(r.retNFe[1].cStat, 632);
    if (salvar) {
      EXPECT_EQ(NomesDosArquivos(), std::vector<std::string>{std::string(kChave) + "-nfe.xml"});
      EXPECT_EQ(download.ArquivosGravados().size(), 1u);
    } else {
      EXPECT_EQ(NomesDosArquivos(), std::vector<std::string>{});
    }
  }
}

// Free sending takes the caller's text and action to a host of the URL
// table only; any other address is refused before a byte leaves.
TEST_F(OutrosServicos, FreeSendingReachesOnlyTheTablesHosts) {
  TNFeEnvioWebService envio(componente_);
  envio.XMLEnvio = teste_servico::kDados;
  envio.URLEnvio = autoridade_.Url("/ws/nfestatusservico4");
  envio.SoapActionEnvio = std::string(teste_servico::kNamespace) + "/nfeStatusServicoNF";
  ASSERT_TRUE(envio.Executar()) << envio.Msg();
  EXPECT_EQ(envio.Versao(), "4.00");
  // What comes back starts at the result element, without the SOAP envelope around it.
  EXPECT_TRUE(envio.RetWS().starts_with("<nfeResultMsg")) << envio.RetWS();
  EXPECT_NE(envio.RetWS().find("<cStat>107</cStat>"), std::string::npos) << envio.RetWS();
  EXPECT_EQ(autoridade_.PedidosDe("consStatServ").back().queixa, "");

  const std::string porta = std::to_string(autoridade_.Porta());
  const std::string outraPorta = std::to_string(autoridade_.Porta() == 443 ? 444 : autoridade_.Porta() + 1);
  const std::size_t antes = autoridade_.Pedidos().size();
  // Each address departs from the accepted one in its own way: another port, another host, a user
  // name before the host, http in place of https, and no scheme at all. Matching the host name
  // alone would let some of them through.
  for (const std::string& url :
       {"https://127.0.0.1:" + outraPorta + "/ws/nfestatusservico4",
        std::string("https://intruso.example/ws/nfestatusservico4"),
        "https://usuario@127.0.0.1:" + porta + "/ws/nfestatusservico4",
        "http://127.0.0.1:" + porta + "/ws/nfestatusservico4", std::string("127.0.0.1:") + porta}) {
    SCOPED_TRACE(url);
    envio.URLEnvio = url;
    try {
      envio.Executar();
      ADD_FAILURE() << "sent";
    } catch (const EKVTDFeException& e) {
      // The message repeats the address exactly as the caller gave it.
      EXPECT_EQ(std::string(e.what()), "Endereço fora da tabela de serviços: " + url);
    }
    // A refusal must also leave the component idle, or the next call would start from a stale
    // status.
    EXPECT_EQ(envio.Status(), stIdle);
  }
  // Five refusals, and the authority's request count has not moved.
  EXPECT_EQ(autoridade_.Pedidos().size(), antes);
}

}  // namespace
}  // namespace kvt::nfe
