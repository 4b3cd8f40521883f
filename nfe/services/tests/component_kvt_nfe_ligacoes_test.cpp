// The NF-e component without the authority: what it says of itself, its
// link with a DANFE printer, the printing forwards, and its e-mail with the
// status it shows meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/danfe_base.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/tests/erro_chamada.h"

namespace kvt::nfe {
namespace {

constexpr const char* kSemDanfe = "Componente DANFE não associado.";

using teste_servico::Erro;

TEST(ComponenteNFeIdentidade, NamesItsModelSchemasAndVersion) {
  TKVTNFe nfe;
  EXPECT_EQ(nfe.ObterAbout(), "KVTNFe Ver: 2.0.0a");
  EXPECT_EQ(nfe.GetNameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFe");
  nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
  EXPECT_EQ(nfe.GetNomeModeloDFe(), "NFCe");

  struct Caso {
    const char* servico;
    const char* schema;
  };
  const Caso casos[] = {{"NfeConsultaProtocolo", "consSitNFe"}, {"RecepcaoEvento", "envEvento"}, {"Inexistente", ""}};
  const TKVTDFe& base = nfe;
  for (const Caso& caso : casos) EXPECT_EQ(base.NomeServicoParaSchema(caso.servico), caso.schema) << caso.servico;
  EXPECT_EQ(TKVTDFe().NomeServicoParaSchema("NfeConsultaProtocolo"), "");
}

// The component holds the printer it is given, lets it go for another or
// for none, and only the NF-e component takes one.
TEST(ComponenteNFeDanfe, HoldsTheLinkedPrinter) {
  TKVTNFeDANFEClass primeira, segunda;
  TKVTNFe nfe;
  TKVTDFe& componente = nfe;
  EXPECT_EQ(componente.DANFE(), nullptr);
  componente.SetDANFE(&primeira);
  EXPECT_EQ(nfe.DANFE(), &primeira);
  EXPECT_EQ(primeira.KVTNFe(), &nfe);
  componente.SetDANFE(&primeira);
  EXPECT_EQ(nfe.DANFE(), &primeira);
  componente.SetDANFE(&segunda);
  EXPECT_EQ(nfe.DANFE(), &segunda);
  EXPECT_EQ(primeira.KVTNFe(), nullptr);
  EXPECT_EQ(segunda.KVTNFe(), &nfe);
  componente.SetDANFE(nullptr);
  EXPECT_EQ(nfe.DANFE(), nullptr);
  EXPECT_EQ(segunda.KVTNFe(), nullptr);

  TKVTDFe base;
  EXPECT_EQ(Erro([&] { base.SetDANFE(&primeira); }), "KVTDANFE.NFE deve ser do tipo TKVTNFe");
  EXPECT_EQ(base.DANFE(), nullptr);
}

// The link holds from either side, and whichever goes first takes it along.
TEST(ComponenteNFeDanfe, TheLinkHoldsBothWays) {
  TKVTNFeDANFEClass danfe;
  {
    TKVTNFe outra;
    TKVTNFe nfe;
    danfe.SetKVTNFe(&nfe);
    EXPECT_EQ(nfe.DANFE(), &danfe);
    danfe.SetKVTNFe(&outra);
    EXPECT_EQ(nfe.DANFE(), nullptr);
    EXPECT_EQ(outra.DANFE(), &danfe);
    nfe.SetDANFE(&danfe);
    EXPECT_EQ(outra.DANFE(), nullptr);
    EXPECT_EQ(danfe.KVTNFe(), &nfe);
  }
  EXPECT_EQ(danfe.KVTNFe(), nullptr);

  TKVTNFe nfe;
  {
    TKVTNFeDANFEClass passageira;
    nfe.SetDANFE(&passageira);
  }
  EXPECT_EQ(nfe.DANFE(), nullptr);
}

// Without a printer each forward says so; with the base printer, which
// prints nothing, the printer's own refusal comes through.
TEST(ComponenteNFeDanfe, PrintingForwardsNeedAPrinter) {
  struct Caso {
    const char* nome;
    std::function<void(TKVTNFe&)> chamada;
    std::string recusa;
  };
  const Caso casos[] = {
      {"event", [](TKVTNFe& n) { n.ImprimirEvento(); }, "ImprimirEVENTO não implementado em: TKVTNFeDANFEClass"},
      {"event PDF", [](TKVTNFe& n) { n.ImprimirEventoPDF(); },
       "ImprimirEVENTOPDF não implementado em: TKVTNFeDANFEClass"},
      {"voiding", [](TKVTNFe& n) { n.ImprimirInutilizacao(); },
       "ImprimirINUTILIZACAO não implementado em: TKVTNFeDANFEClass"},
      {"voiding PDF", [](TKVTNFe& n) { n.ImprimirInutilizacaoPDF(); },
       "ImprimirINUTILIZACAOPDF não implementado em: TKVTNFeDANFEClass"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TKVTNFeDANFEClass danfe;
    TKVTNFe nfe;
    std::vector<std::string> log;
    nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
    EXPECT_EQ(Erro([&] { caso.chamada(nfe); }), kSemDanfe);
    EXPECT_EQ(log, std::vector<std::string>{std::string("ERRO: ") + kSemDanfe});
    nfe.SetDANFE(&danfe);
    EXPECT_EQ(Erro([&] { caso.chamada(nfe); }), caso.recusa);
  }
}

// A mailer that records what it was given and the component's status then.
class Correio : public TKVTMail {
 public:
  explicit Correio(const TKVTNFe& nfe, bool falhar = false) : nfe_(nfe), falhar_(falhar) {}
  void Enviar(const core::MensagemEmail& mensagem) override {
    statusDurante = nfe_.Status();
    enviadas.push_back(mensagem);
    if (falhar_) throw EKVTDFeException("Servidor de e-mail recusou a conexão");
  }
  TStatusKVTNFe statusDurante = stIdle;
  std::vector<core::MensagemEmail> enviadas;

 private:
  const TKVTNFe& nfe_;
  bool falhar_;
};

// The status shows the mail while it goes and is idle afterwards, also
// when sending fails or no mailer is linked.
TEST(ComponenteNFeEmail, StatusShowsTheMailAndReturnsToIdle) {
  struct Caso {
    const char* nome;
    bool correio, falhar;
    std::string erro;
  };
  const Caso casos[] = {
      {"sent", true, false, ""},
      {"refused by the server", true, true, "Servidor de e-mail recusou a conexão"},
      {"no mailer", false, false, "Componente KVTMail não associado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TKVTNFe nfe;
    auto correio = std::make_shared<Correio>(nfe, caso.falhar);
    if (caso.correio) nfe.SetMAIL(correio);
    std::vector<TStatusKVTNFe> vistos;
    nfe.OnStatusChange = [&] { vistos.push_back(nfe.Status()); };
    TKVTDFe& componente = nfe;  // the mail goes the same way through the base
    const std::vector<std::string> corpo = {"<p>Segue a nota</p>"};
    EXPECT_EQ(Erro([&] { componente.EnviarEmail("cliente@example.com", "NF-e", &corpo); }), caso.erro);
    EXPECT_EQ(vistos, (std::vector<TStatusKVTNFe>{stNFeEmail, stIdle}));
    EXPECT_EQ(nfe.Status(), stIdle);
    if (caso.correio) {
      EXPECT_EQ(correio->statusDurante, stNFeEmail);
    }
  }
}

// The event's mail carries the caller's attachments and the event's PDF,
// which the printer must make first.
TEST(ComponenteNFeEmail, EventMailAttachesTheEventPdf) {
  class ImpressoraPDF : public TKVTNFeDANFEClass {
   public:
    void ImprimirEVENTOPDF(const TNFe*) override { ++pdfs; }
    int pdfs = 0;
  };
  // The printers outlive the component that links them.
  TKVTNFeDANFEClass semImpressao;
  ImpressoraPDF impressora;
  TKVTNFe nfe;
  auto correio = std::make_shared<Correio>(nfe);
  nfe.SetMAIL(correio);
  const std::vector<std::string> anexos = {"/tmp/nota.xml"};

  EXPECT_EQ(Erro([&] { nfe.EnviarEmailEvento("cliente@example.com", "Evento", nullptr, nullptr, &anexos); }),
            kSemDanfe);
  nfe.SetDANFE(&semImpressao);
  EXPECT_EQ(Erro([&] { nfe.EnviarEmailEvento("cliente@example.com", "Evento", nullptr, nullptr, &anexos); }),
            "ERRO: Nenhum Evento adicionado ao Lote");
  TInfEvento& ev = nfe.EventoNFe().Evento.emplace_back().InfEvento;
  ev.id = "ID1101113519051122233300018155001000000123112345678001";
  EXPECT_EQ(Erro([&] { nfe.EnviarEmailEvento("cliente@example.com", "Evento", nullptr, nullptr, &anexos); }),
            "ImprimirEVENTOPDF não implementado em: TKVTNFeDANFEClass");
  EXPECT_TRUE(correio->enviadas.empty());

  nfe.SetDANFE(&impressora);
  nfe.EnviarEmailEvento("cliente@example.com", "Evento", nullptr, nullptr, &anexos);
  EXPECT_EQ(impressora.pdfs, 1);
  ASSERT_EQ(correio->enviadas.size(), 1u);
  const std::vector<std::string>& arquivos = correio->enviadas[0].arquivos;
  ASSERT_EQ(arquivos.size(), 2u);
  EXPECT_EQ(arquivos[0], anexos[0]);
  EXPECT_TRUE(arquivos[1].ends_with("1101113519051122233300018155001000000123112345678001-procEventoNFe.pdf"))
      << arquivos[1];
  EXPECT_TRUE(correio->enviadas[0].anexos.empty());
}

}  // namespace
}  // namespace kvt::nfe
