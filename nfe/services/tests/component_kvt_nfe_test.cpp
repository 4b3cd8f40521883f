// The NF-e component against the local tax authority: a batch sent and
// authorised (its steps shown once each), batches that must not leave, an
// uncertain outcome handed to the caller as it came, event batches
// completed from their notes, cancellation with the protocol from the note
// or from a consultation, correction letter, voiding, consultation,
// distribution, security codes and the withdrawn services.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/services/component/danfe_base.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/tests/componente_autoridade.h"
#include "nfe/services/tests/erro_chamada.h"
#include "nfe/services/tests/nota_da_empresa.h"
#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::nfe {
namespace {

using teste::AutoridadeFiscalLocal;
using Falha = AutoridadeFiscalLocal::Falha;

constexpr const char* kCNPJEmissor = teste::PkiTeste::kCNPJEmpresa;  // the certificate's company, issuer of the notes
constexpr const char* kNaoConsta = "Rejeição: NF-e não consta na base de dados da SEFAZ";
constexpr const char* kJustificativaDoComponente = "Cancelamento por erro de digitacao";
constexpr const char* kCorrecaoDoComponente = "Peso liquido correto: 10 kg";

bool Inclui(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

using teste_servico::Erro;

class ComponenteNFe : public ::testing::Test {
 protected:
  void SetUp() override { Preparar(nfe_); }

  void Preparar(TKVTNFe& componente) {
    teste_servico::PrepararParaAutoridade(componente, autoridade_);
    componente.OnGerarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    componente.WebServices().Retorno().Dormir = [](unsigned) {};
  }

  // A valid note of number `nNF` in the component's list, not yet signed.
  static NotaFiscal& Nota(TKVTNFe& componente, int nNF) {
    NotaFiscal& nota = componente.NotasFiscais().Add();
    teste_servico::PreencherNotaDaEmpresa(nota, nNF);
    return nota;
  }
  NotaFiscal& Nota(int nNF) { return Nota(nfe_, nNF); }

  // A note the authority authorised, sent alone by the component.
  NotaFiscal& Autorizada(int nNF) {
    NotaFiscal& nota = Nota(nNF);
    EXPECT_TRUE(nfe_.Enviar(nNF)) << nota.Msg;
    return nota;
  }

  // The key of a note signed by another component and never sent.
  std::string ChaveNuncaEnviada(int nNF) {
    TKVTNFe outro;
    Preparar(outro);
    Nota(outro, nNF);
    outro.NotasFiscais().Assinar();
    return outro.NotasFiscais()[0].NumID();
  }

  TInfEvento& Evento(TnfeTpEvento tipo, const std::string& chave, int sequencia) {
    TInfEvento& ev = nfe_.EventoNFe().Evento.emplace_back().InfEvento;
    ev.chNFe = chave;
    ev.CNPJ = kCNPJEmissor;
    ev.dhEvento = core::DateTime::FromParts({2026, 12, 15}, {9, 0, 0});
    ev.tpEvento = tipo;
    ev.nSeqEvento = sequencia;
    ev.versaoEvento = "1.00";
    if (tipo == teCancelamento) ev.detEvento.xJust = kJustificativaDoComponente;
    if (tipo == teCCe) {
      ev.detEvento.xCorrecao = kCorrecaoDoComponente;
      ev.detEvento.SetxCondUso("");
    }
    return ev;
  }

  // The lines logged exactly as `linha`.
  long Registros(const std::string& linha) const { return std::count(log_.begin(), log_.end(), linha); }

  AutoridadeFiscalLocal autoridade_;
  TKVTNFe nfe_;
  std::vector<std::string> log_;
};

// The note leaves signed, comes back with the authority's protocol and an
// nfeProc its schema accepts; the component shows each step of the batch
// once, although the result service announces its own twice.
TEST_F(ComponenteNFe, SendAuthorisesTheNoteAndShowsEachStepOnce) {
  NotaFiscal& nota = Nota(1001);
  std::vector<TStatusKVTNFe> vistos;
  nfe_.OnStatusChange = [&] { vistos.push_back(nfe_.Status()); };

  ASSERT_TRUE(nfe_.Enviar(1001)) << nota.Msg;
  EXPECT_EQ(nota.cStat(), 100) << nota.Msg;
  EXPECT_FALSE(nota.NFe.procNFe.nProt.empty());
  EXPECT_EQ(nota.NFe.procNFe.nProt, autoridade_.Protocolo(nota.NumID()));
  EXPECT_EQ(nfe_.WebServices().Retorno().ChaveNFe(), nota.NumID());
  EXPECT_TRUE(Inclui(nota.XMLOriginal().substr(0, 60), "<nfeProc ")) << nota.XMLOriginal().substr(0, 80);
  EXPECT_EQ(teste::QueixasDoEsquema("procNFe_v4.00.xsd", nota.XMLOriginal()), std::vector<std::string>{});
  EXPECT_EQ(vistos, (std::vector<TStatusKVTNFe>{stNFeRecepcao, stIdle, stNFeRetRecepcao, stIdle}));
  EXPECT_EQ(nfe_.Status(), stIdle);
}

// No note, or one more than a batch holds: refused before anything is
// signed or sent, the text logged once.
TEST_F(ComponenteNFe, SendRefusesAnEmptyOrOversizedBatch) {
  struct Caso {
    int notas;
    std::string mensagem;
  };
  const Caso casos[] = {
      {0, "ERRO: Nenhuma NF-e adicionada ao Lote"},
      {51, "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.notas);
    nfe_.NotasFiscais().Clear();
    log_.clear();
    for (int i = 0; i < caso.notas; ++i) Nota(2000 + i);
    EXPECT_EQ(Erro([&] { nfe_.Enviar(2000); }), caso.mensagem);
    EXPECT_EQ(Registros(caso.mensagem), 1);
    for (int i = 0; i < nfe_.NotasFiscais().Count(); ++i) EXPECT_EQ(nfe_.NotasFiscais()[i].XMLAssinadoAtual(), "");
  }
  EXPECT_TRUE(autoridade_.Pedidos().empty());
}

// A full batch goes as one submission and every note is authorised.
TEST_F(ComponenteNFe, SendAuthorisesAFullBatch) {
  for (int i = 0; i < 50; ++i) Nota(3000 + i);
  ASSERT_TRUE(nfe_.Enviar(3000));
  for (int i = 0; i < nfe_.NotasFiscais().Count(); ++i) {
    EXPECT_EQ(nfe_.NotasFiscais()[i].cStat(), 100) << i << " " << nfe_.NotasFiscais()[i].Msg;
  }
  EXPECT_EQ(autoridade_.PedidosDe("enviNFe").size(), 1u);
}

// The batch reached the authority, the answer was lost and the note cannot
// be consulted: the caller gets the uncertain outcome naming the key, as
// the service set raised it.
TEST_F(ComponenteNFe, SendHandsAnUncertainOutcomeOverUnchanged) {
  const NotaFiscal& nota = Nota(3101);
  autoridade_.Programar("enviNFe", Falha::CairAposProcessar);
  autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
  try {
    nfe_.Enviar(3101);
    FAIL() << "sent without outcome";
  } catch (const EKVTNFeResultadoIncerto& e) {
    EXPECT_EQ(e.Chaves, std::vector<std::string>{nota.NumID()});
    EXPECT_TRUE(Inclui(e.what(), nota.NumID())) << e.what();
  }
  EXPECT_EQ(nota.cStat(), 0);
}

// A DANFE prints each authorised note in list order, and the printer that
// prints one document per job only the first.
TEST_F(ComponenteNFe, SendPrintsAuthorisedNotesThroughTheDanfe) {
  class Impressora : public TKVTNFeDANFEClass {
   public:
    explicit Impressora(std::string nome) : nome_(std::move(nome)) {}
    std::string ClassName() const override { return nome_; }
    void ImprimirDANFE(const TNFe* NFE) override { impressas.push_back(NFE->Ide.nNF); }
    std::vector<int> impressas;

   private:
    std::string nome_;
  };
  struct Caso {
    const char* classe;
    std::vector<int> impressas;
  };
  const Caso casos[] = {{"ImpressoraDeTeste", {3201, 3202}}, {"TKVTNFeDANFERaveCB", {3201}}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.classe);
    nfe_.NotasFiscais().Clear();
    Nota(3201);
    Nota(3202);
    Impressora impressora(caso.classe);
    nfe_.SetDANFE(&impressora);
    EXPECT_TRUE(nfe_.Enviar(3200, true));
    EXPECT_EQ(impressora.impressas, caso.impressas);
    nfe_.SetDANFE(nullptr);
  }
  // Without the flag nothing is printed.
  nfe_.NotasFiscais().Clear();
  Nota(3203);
  Impressora impressora("ImpressoraDeTeste");
  nfe_.SetDANFE(&impressora);
  EXPECT_TRUE(nfe_.Enviar(3203));
  EXPECT_TRUE(impressora.impressas.empty());
  nfe_.SetDANFE(nullptr);
}

// A full event batch goes; one more is refused before anything is signed
// or sent.
TEST_F(ComponenteNFe, EventBatchHoldsAtMostTwentyEvents) {
  const std::string chave = Autorizada(4001).NumID();
  struct Caso {
    int eventos;
    std::string mensagem;
  };
  const Caso casos[] = {
      {21, "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"},
      {0, "ERRO: Nenhum Evento adicionado ao Lote"},
      {20, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.eventos);
    nfe_.EventoNFe().Evento.clear();
    for (int i = 1; i <= caso.eventos; ++i) Evento(teCCe, chave, i);
    const auto enviados = autoridade_.PedidosDe("envEvento").size();
    EXPECT_EQ(Erro([&] { nfe_.EnviarEvento(40); }), caso.mensagem);
    if (!caso.mensagem.empty()) {
      EXPECT_EQ(autoridade_.PedidosDe("envEvento").size(), enviados);
      EXPECT_EQ(Registros(caso.mensagem), 1);
      continue;
    }
    for (const TInfEventoCollectionItem& item : nfe_.EventoNFe().Evento) {
      EXPECT_EQ(item.RetInfEvento.cStat, 135) << item.InfEvento.nSeqEvento << " " << item.RetInfEvento.xMotivo;
    }
  }
}

// An event left without sequence, environment, author or key takes them
// from the settings and from the loaded note.
TEST_F(ComponenteNFe, EventIsCompletedFromItsNote) {
  const NotaFiscal& nota = Autorizada(4101);
  TInfEvento& ev = Evento(teCCe, "", 0);
  ev.CNPJ = "  ";
  ev.tpAmb = taProducao;
  ASSERT_TRUE(nfe_.EnviarEvento(41));
  const TInfEventoCollectionItem& item = nfe_.EventoNFe().Evento.at(0);
  EXPECT_EQ(item.InfEvento.nSeqEvento, 1);
  EXPECT_EQ(item.InfEvento.tpAmb, taHomologacao);
  EXPECT_EQ(item.InfEvento.CNPJ, nota.NFe.Emit.CNPJCPF);
  EXPECT_EQ(item.InfEvento.chNFe, nota.NumID());
  EXPECT_EQ(item.RetInfEvento.cStat, 135) << item.RetInfEvento.xMotivo;
}

// A key that matches no loaded note stops the batch, naming its digits.
TEST_F(ComponenteNFe, EventForANoteNotLoadedIsRefused) {
  Autorizada(4201);
  const std::string outra = ChaveNuncaEnviada(4202);
  Evento(teCCe, "NFe" + outra, 1);
  EXPECT_EQ(Erro([&] { nfe_.EnviarEvento(42); }), "Não existe NFe com a chave [" + outra + "] carregada");
  EXPECT_TRUE(autoridade_.PedidosDe("envEvento").empty());
}

// A cancellation takes its protocol from the note, or, when the note has
// none, from a consultation of its key; a consultation that does not show
// the note authorised refuses it with the authority's answer.
TEST_F(ComponenteNFe, CancellationTakesTheProtocolFromTheNoteOrAConsultation) {
  // Both authorised in one batch (a batch sends every loaded note).
  NotaFiscal& comProtocolo = Nota(4301);
  NotaFiscal& semProtocolo = Nota(4302);
  ASSERT_TRUE(nfe_.Enviar(4300));
  const std::string protocolo = semProtocolo.NFe.procNFe.nProt;
  semProtocolo.LimparProtocolo();
  const std::string desconhecida = ChaveNuncaEnviada(4303);
  // A note the authority never received, loaded as it was signed.
  NotaFiscal& naoEnviada = nfe_.NotasFiscais().Add();
  naoEnviada.NFe.infNFe.ID = "NFe" + desconhecida;

  struct Caso {
    const char* nome;
    const NotaFiscal* nota;
    std::string nProt;  // empty: refused
    bool consulta;
  };
  const Caso casos[] = {
      {"protocol of the note", &comProtocolo, comProtocolo.NFe.procNFe.nProt, false},
      {"protocol consulted", &semProtocolo, protocolo, true},
      {"note unknown to the authority", &naoEnviada, "", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    nfe_.EventoNFe().Evento.clear();
    Evento(teCancelamento, caso.nota->NumID(), 1);
    const auto consultas = autoridade_.PedidosDe("consSitNFe").size();
    const auto enviados = autoridade_.PedidosDe("envEvento").size();
    const std::string erro = Erro([&] { nfe_.EnviarEvento(43); });
    EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size() > consultas, caso.consulta);
    if (caso.nProt.empty()) {
      EXPECT_EQ(erro, kNaoConsta);
      EXPECT_EQ(autoridade_.PedidosDe("envEvento").size(), enviados);
      continue;
    }
    ASSERT_EQ(erro, "");
    const TInfEventoCollectionItem& item = nfe_.EventoNFe().Evento.at(0);
    EXPECT_EQ(item.InfEvento.detEvento.nProt, caso.nProt);
    EXPECT_EQ(item.RetInfEvento.cStat, 135) << item.RetInfEvento.xMotivo;
    EXPECT_TRUE(Inclui(autoridade_.PedidosDe("envEvento").back().mensagem, "<nProt>" + caso.nProt + "</nProt>"));
  }
}

// Cancelamento consults each note and cancels it with the protocol the
// authority shows; a note it does not show authorised, a justification the
// event cannot carry, or no note at all are refused with a text that says
// why, and no event leaves.
TEST_F(ComponenteNFe, CancellationOfTheLoadedNotes) {
  NotaFiscal& nota = Autorizada(4401);
  ASSERT_TRUE(nfe_.Cancelamento(kJustificativaDoComponente, 44));
  const TInfEventoCollectionItem& item = nfe_.EventoNFe().Evento.at(0);
  EXPECT_EQ(item.InfEvento.tpEvento, teCancelamento);
  EXPECT_EQ(item.InfEvento.detEvento.nProt, autoridade_.Protocolo(nota.NumID()));
  EXPECT_EQ(item.InfEvento.CNPJ, kCNPJEmissor);
  EXPECT_EQ(item.InfEvento.cOrgao(), 35);
  EXPECT_EQ(item.RetInfEvento.cStat, 135) << item.RetInfEvento.xMotivo;
  // Cancelled now: a second cancellation is refused with the consultation's answer.
  const std::string cancelada = Erro([&] { nfe_.Cancelamento(kJustificativaDoComponente, 45); });
  EXPECT_FALSE(cancelada.empty());
  EXPECT_FALSE(Inclui(cancelada, "ERRO"));

  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string justificativa;
    std::function<void(const std::string&)> conferir;
  };
  const Caso casos[] = {
      {"no note", [&] { nfe_.NotasFiscais().Clear(); }, kJustificativaDoComponente,
       [](const std::string& erro) { EXPECT_EQ(erro, "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!"); }},
      {"note unknown to the authority",
       [&] {
         nfe_.NotasFiscais().Clear();
         nfe_.NotasFiscais().Add().NFe.infNFe.ID = "NFe" + ChaveNuncaEnviada(4402);
       },
       kJustificativaDoComponente, [](const std::string& erro) { EXPECT_EQ(erro, kNaoConsta); }},
      {"justification too short",
       [&] {
         nfe_.NotasFiscais().Clear();
         Autorizada(4403);
       },
       "curta", [](const std::string& erro) { EXPECT_EQ(erro, "A justificativa deve ter de 15 a 255 caracteres."); }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    caso.preparar();
    const auto enviados = autoridade_.PedidosDe("envEvento").size();
    const std::string erro = Erro([&] { nfe_.Cancelamento(caso.justificativa, 46); });
    caso.conferir(erro);
    EXPECT_EQ(autoridade_.PedidosDe("envEvento").size(), enviados);
  }
}

// The letters built apart go as correction events of the batch.
TEST_F(ComponenteNFe, CorrectionLetterGoesAsAnEvent) {
  const NotaFiscal& nota = Autorizada(4501);
  cce::TInfEvento& carta = nfe_.CartaCorrecao().CCe().Evento.emplace_back().InfEvento;
  carta.chNFe = nota.NumID();
  carta.CNPJ = kCNPJEmissor;
  carta.dhEvento = core::DateTime::FromParts({2026, 12, 15}, {10, 0, 0});
  carta.nSeqEvento = 1;
  carta.versaoEvento = "1.00";
  carta.detEvento.xCorrecao = kCorrecaoDoComponente;
  carta.detEvento.SetxCondUso("");

  ASSERT_TRUE(nfe_.EnviarCartaCorrecao(45));
  const TInfEventoCollectionItem& item = nfe_.EventoNFe().Evento.at(0);
  EXPECT_EQ(item.InfEvento.tpEvento, teCCe);
  EXPECT_EQ(item.RetInfEvento.cStat, 135) << item.RetInfEvento.xMotivo;
  EXPECT_TRUE(Inclui(item.RetInfEvento.XML, std::string("<xCorrecao>") + kCorrecaoDoComponente + "</xCorrecao>"));
  EXPECT_EQ(teste::QueixasDoEsquema("procCCeNFe_v1.00.xsd", item.RetInfEvento.XML), std::vector<std::string>{});
}

// A range of the settings' model is voided once; asking again is refused
// with the authority's reason.
TEST_F(ComponenteNFe, VoidingOfARange) {
  ASSERT_TRUE(nfe_.Inutilizar("12.345.678/0001-95", "Numeracao pulada por falha do sistema", 26, 1, 500, 510));
  EXPECT_EQ(nfe_.WebServices().Inutilizacao().cStat(), 102);
  EXPECT_FALSE(nfe_.WebServices().Inutilizacao().Protocolo().empty());
  const std::string pedido = autoridade_.PedidosDe("inutNFe").back().mensagem;
  EXPECT_TRUE(Inclui(pedido, "<mod>55</mod>")) << pedido;
  EXPECT_TRUE(Inclui(pedido, std::string("<CNPJ>") + kCNPJEmissor + "</CNPJ>")) << pedido;
  EXPECT_FALSE(
      Erro([&] { nfe_.Inutilizar(kCNPJEmissor, "Numeracao pulada por falha do sistema", 26, 1, 500, 510); }).empty());
}

// True only for an answer that settles the note; a key empties the list.
TEST_F(ComponenteNFe, ConsultationIsTrueOnlyForAFinalAnswer) {
  const std::string autorizada = Autorizada(4601).NumID();
  EXPECT_TRUE(nfe_.Consultar());  // the loaded note
  const std::string desconhecida = ChaveNuncaEnviada(4602);
  struct Caso {
    std::string chave;
    bool resultado;
    int cStat;
  };
  const Caso casos[] = {{autorizada, true, 100}, {desconhecida, false, 217}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.chave);
    Nota(4603);
    EXPECT_EQ(nfe_.Consultar(caso.chave), caso.resultado);
    EXPECT_EQ(nfe_.WebServices().Consulta().cStat(), caso.cStat);
    EXPECT_EQ(nfe_.NotasFiscais().Count(), 0);
  }
  EXPECT_EQ(Erro([&] { nfe_.Consultar(); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

TEST_F(ComponenteNFe, DistributionAndSecurityCodes) {
  ASSERT_TRUE(nfe_.DistribuicaoDFePorUltNSU(35, kCNPJEmissor, "0"));
  EXPECT_EQ(nfe_.RetDistDFeInt().cStat, 137);
  EXPECT_TRUE(Inclui(autoridade_.PedidosDe("distDFeInt").back().mensagem, "<ultNSU>000000000000000</ultNSU>"));

  nfe_.Configuracoes().Geral().SetModeloDF(moNFCe);
  ASSERT_TRUE(nfe_.AdministrarCSC("11222333", ioConsultaCSC, 0, ""));
  EXPECT_EQ(nfe_.WebServices().AdministrarCSCNFCe().retAdmCSCNFCe().cStat, 150);
  // A refusal raises the authority's reason.
  EXPECT_EQ(Erro([&] { nfe_.AdministrarCSC("11222333", ioRevogaCSC, 9, "ZZZZZZZZZZZZZZZZ"); }),
            "Rejeição: CSC não confere");
  // A code of the wrong size is refused before sending, and the secret is
  // neither in the error nor in the log.
  const std::size_t pedidos = autoridade_.PedidosDe("admCscNFCe").size();
  const std::string curto = Erro([&] { nfe_.AdministrarCSC("11222333", ioRevogaCSC, 9, "SEGREDO1234"); });
  EXPECT_FALSE(curto.empty());
  EXPECT_FALSE(Inclui(curto, "SEGREDO1234")) << curto;
  for (const std::string& linha : log_) EXPECT_FALSE(Inclui(linha, "SEGREDO1234")) << linha;
  EXPECT_EQ(autoridade_.PedidosDe("admCscNFCe").size(), pedidos);
}

// The services the authority withdrew answer with the way to use instead;
// nothing reaches the authority.
TEST_F(ComponenteNFe, WithdrawnServicesPointToDistribution) {
  struct Caso {
    const char* nome;
    std::function<void()> chamada;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"recipient query", [&] { nfe_.ConsultaNFeDest(kCNPJEmissor, inTodas, ieTodos, "0"); },
       "Após 02/05/2017 o Web Service ConsultaNFeDest foi desativado pela SEFAZ.\rFavor utilizar o método "
       "DistribuicaoDFe."},
      {"download", [&] { nfe_.Download(); },
       "Após 02/05/2017 o Web Service DownloadNFe foi desativado pela SEFAZ.\rFavor utilizar o método "
       "DistribuicaoDFe."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(Erro(caso.chamada), caso.mensagem);
  }
  EXPECT_TRUE(autoridade_.Pedidos().empty());
}

}  // namespace
}  // namespace kvt::nfe
