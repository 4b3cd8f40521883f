// Events against the local tax authority: cancellation and correction
// letter with their proofs, two events of one note in one batch, the
// routing by type and emission form, an event the authority already holds,
// sends whose answer is lost, and a batch that must not leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nfe/model/codes/chave_acesso.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/tests/servico_teste.h"
#include "nfe/services/tests/servicos_autoridade_teste.h"
#include "testing/pasta_temporaria.h"

namespace kvt::nfe {
namespace {

using teste::AutoridadeFiscalLocal;
using Falha = AutoridadeFiscalLocal::Falha;

constexpr const char* kCorrecao = "Peso liquido & bruto: 10 kg & 12 kg";
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kJustificativa = "Cancelamento por erro de digitacao";

bool Contem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

// A key of that model with its check digit.
std::string Chave(const std::string& modelo, const std::string& numero) {
  const std::string corpo = "352012" + std::string("11222333000181") + modelo + "001" + numero + "1" + "12345678";
  int digito = 0;
  CalcularDigitoChave(digito, corpo);
  return corpo + std::to_string(digito);
}

class Eventos : public teste_servico::ServicosNFe {
 protected:
  // A note the authority authorised.
  NotaFiscal& Autorizada(int nNF) {
    NotaFiscal& nota = Nota(nNF);
    EXPECT_TRUE(ws_.Envia(nNF, true, false)) << ws_.Enviar().Msg();
    return nota;
  }

  TInfEvento& Evento(TnfeTpEvento tipo, const std::string& chave, int sequencia = 1) {
    TInfEvento& ev = ws_.EventoNFe().Evento.emplace_back().InfEvento;
    ev.tpAmb = taHomologacao;
    ev.chNFe = chave;
    ev.CNPJ = "11222333000181";
    ev.dhEvento = core::DateTime::FromParts({2026, 12, 15}, {9, 0, 0});
    ev.tpEvento = tipo;
    ev.nSeqEvento = sequencia;
    ev.versaoEvento = "1.00";
    return ev;
  }
  TInfEvento& Cancelamento(const NotaFiscal& nota) {
    TInfEvento& ev = Evento(teCancelamento, nota.NumID());
    ev.detEvento.nProt = nota.NFe.procNFe.nProt;
    ev.detEvento.xJust = kJustificativa;
    return ev;
  }
  TInfEvento& CartaCorrecao(const std::string& chave, int sequencia, const std::string& texto = kCorrecao) {
    TInfEvento& ev = Evento(teCCe, chave, sequencia);
    ev.detEvento.xCorrecao = texto;
    ev.detEvento.SetxCondUso("");
    return ev;
  }

  // The event carries the authority's protocol and a proof its schema
  // accepts, whose signature still holds.
  static void ExpectProva(const TRetInfEvento& r, const char* esquema, int cStat = 135) {
    EXPECT_EQ(r.cStat, cStat) << r.xMotivo;
    EXPECT_EQ(r.nProt.size(), 15u);
    EXPECT_EQ(teste::QueixasDoEsquema(esquema, r.XML), std::vector<std::string>{}) << r.XML;
    std::string erro;
    EXPECT_TRUE(VerificarAssinaturaXML(r.XML, AlvoAssinatura{"evento", "infEvento", {}, {}}, erro)) << erro;
  }

  std::vector<TInfEventoCollectionItem>& Lote() { return ws_.EventoNFe().Evento; }
};

// Each kind sent alone: the proof holds the event as signed (the "&" of a
// correction letter escaped once) and is written under the event folder,
// beside the request and the answer named by the batch number.
TEST_F(Eventos, CancellationAndCorrectionLetterProofsAreValidAndSaved) {
  teste::PastaTemporaria pasta;
  TConfiguracoesNFe& c = componente_.Configuracoes();
  c.Arquivos().SetPathEvento(pasta.Caminho().string());
  c.Arquivos().SetSalvar(true);
  c.Geral().SetSalvar(true);
  const NotaFiscal& nota = Nota(801);
  const NotaFiscal& atrasada = Nota(804);
  ASSERT_TRUE(ws_.Envia(801, false, false)) << ws_.Retorno().Msg();
  autoridade_.CancelarForaDoPrazo(atrasada.NumID());

  struct Caso {
    const char* nome;
    std::function<void()> preencher;
    const char* esquema;
    const char* trecho;
    int cStat;
  };
  const Caso casos[] = {
      {"correction letter", [&] { CartaCorrecao(nota.NumID(), 1); }, "procCCeNFe_v1.00.xsd",
       "<xCorrecao>Peso liquido &amp; bruto: 10 kg &amp; 12 kg</xCorrecao>", 135},
      {"cancellation", [&] { Cancelamento(nota); }, "procEventoCancNFe_v1.00.xsd",
       "<xJust>Cancelamento por erro de digitacao</xJust>", 135},
      {"cancellation out of time", [&] { Cancelamento(atrasada); }, "procEventoCancNFe_v1.00.xsd", "<cStat>155</cStat>",
       155},
  };
  std::int64_t idLote = 30;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Lote().clear();
    caso.preencher();
    ASSERT_TRUE(ws_.EnviaEvento(++idLote)) << ws_.EnvEvento().Msg();
    const TInfEventoCollectionItem& item = Lote().at(0);
    ExpectProva(item.RetInfEvento, caso.esquema, caso.cStat);
    EXPECT_TRUE(Contem(item.RetInfEvento.XML, caso.trecho)) << item.RetInfEvento.XML;
    EXPECT_EQ(ws_.EventoNFe().idLote, idLote);
    EXPECT_EQ(item.InfEvento.id.size(), 54u);

    // Each file holds the text as it travelled, after its declaration.
    const std::filesystem::path prova = item.RetInfEvento.NomeArquivo;
    EXPECT_EQ(prova.filename().string(), item.InfEvento.id.substr(2) + "-procEventoNFe.xml");
    EXPECT_EQ(teste_servico::LerArquivo(prova), kDeclaracao + item.RetInfEvento.XML);
    const std::filesystem::path pastaLote = prova.parent_path();
    EXPECT_TRUE(pastaLote.string().starts_with(pasta.Caminho().string())) << pastaLote;
    EXPECT_EQ(teste_servico::LerArquivo(pastaLote / (std::to_string(idLote) + "-ped-eve.xml")),
              kDeclaracao + ws_.EnvEvento().DadosMsg());
    EXPECT_EQ(teste_servico::LerArquivo(pastaLote / (std::to_string(idLote) + "-eve.xml")),
              kDeclaracao + ws_.EnvEvento().RetWS());
  }
  EXPECT_EQ(autoridade_.PedidosDe("envEvento").back().queixa, "");
  EXPECT_TRUE(autoridade_.PedidosDe("consSitNFe").empty());
}

// Two correction letters of one note in one batch: each takes the result
// of its own sequence and a proof of its own text.
TEST_F(Eventos, TwoEventsOfTheSameKeyEachTakeTheirOwnResult) {
  const NotaFiscal& nota = Autorizada(802);
  CartaCorrecao(nota.NumID(), 1, "Primeira correcao do endereco & bairro");
  CartaCorrecao(nota.NumID(), 2, "Segunda correcao: peso bruto de 12 kg");
  ASSERT_TRUE(ws_.EnviaEvento(40)) << ws_.EnvEvento().Msg();
  ASSERT_EQ(ws_.EnvEvento().EventoRetorno().retEvento.size(), 2u);
  const TRetInfEvento& primeira = Lote().at(0).RetInfEvento;
  const TRetInfEvento& segunda = Lote().at(1).RetInfEvento;
  ExpectProva(primeira, "procCCeNFe_v1.00.xsd");
  ExpectProva(segunda, "procCCeNFe_v1.00.xsd");
  EXPECT_NE(primeira.nProt, segunda.nProt);
  EXPECT_EQ(primeira.nSeqEvento, 1);
  EXPECT_EQ(segunda.nSeqEvento, 2);
  EXPECT_TRUE(Contem(primeira.XML, "endereco &amp; bairro")) << primeira.XML;
  EXPECT_TRUE(Contem(segunda.XML, "peso bruto de 12 kg")) << segunda.XML;
  EXPECT_FALSE(Contem(primeira.XML, "peso bruto")) << primeira.XML;
}

// Cancellations and correction letters stay with the state (or the
// contingency authoriser); the recipient's manifestations go to the
// national environment whatever the emission form.
TEST_F(Eventos, BatchesGoWhereTheirTypeIsReceived) {
  std::string tabela;
  for (const char* secao : {"NFe_SP_H", "NFe_SVC-AN_H", "NFe_AN_H", "NFCe_SP_H"}) {
    const std::string url = autoridade_.Url(std::string("/") + secao);
    tabela += std::string("[") + secao + "]\nRecepcaoEvento_4.00=" + url + "\nEventoEPEC_4.00=" + url + "/epec\n";
  }
  componente_.Configuracoes().WebServices().SetParams(tabela);
  const std::string chave = Chave("55", "000000901");
  struct Caso {
    const char* nome;
    TnfeTipoEmissao forma;
    TnfeTpEvento tipo;
    const char* alvo;
  };
  const Caso casos[] = {
      {"correction letter, normal form", teNormal, teCCe, "/NFe_SP_H"},
      {"correction letter, SVC-AN", teSVCAN, teCCe, "/NFe_SVC-AN_H"},
      {"manifestation, normal form", teNormal, teManifDestCiencia, "/NFe_AN_H"},
      {"manifestation, SVC-AN", teSVCAN, teManifDestCiencia, "/NFe_AN_H"},
      {"EPEC of an NFC-e in São Paulo", teNormal, teEPECNFe, "/NFCe_SP_H/epec"},
  };
  int sequencia = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    componente_.Configuracoes().Geral().SetFormaEmissao(caso.forma);
    Lote().clear();
    componente_.Configuracoes().Geral().SetModeloDF(caso.tipo == teEPECNFe ? moNFCe : moNFe);
    if (caso.tipo == teCCe) {
      CartaCorrecao(chave, ++sequencia);
    } else if (caso.tipo == teEPECNFe) {
      TInfEvento& ev = Evento(teEPECNFe, Chave("65", "000000904"));
      TDetEvento& d = ev.detEvento;
      d.cOrgaoAutor = 35;
      d.verAplic = "KVT 1.0";
      d.dhEmi = core::DateTime::FromParts({2026, 12, 15}, {8, 0, 0});
      d.tpNF = tnSaida;
      d.IE = "110042490114";
      d.dest.UF = "EX";
      d.dest.idEstrangeiro = "AB12345";
      d.vNF = core::Currency::FromUnits(1234500);
      d.vICMS = core::Currency::FromUnits(222210);
    } else {
      Evento(caso.tipo, chave, ++sequencia).SetcOrgao(91);
    }
    ASSERT_TRUE(ws_.EnviaEvento(50)) << ws_.EnvEvento().Msg();
    EXPECT_EQ(Lote().at(0).RetInfEvento.cStat, 136) << Lote().at(0).RetInfEvento.xMotivo;
    const auto pedido = autoridade_.PedidosDe("envEvento").back();
    EXPECT_EQ(pedido.alvo, caso.alvo);
    EXPECT_EQ(pedido.queixa, "");
  }
}

// An event the authority registered before (its answer lost, or sent from
// elsewhere) is refused as a duplicate; the consultation gives it back
// with the authority's proof.
TEST_F(Eventos, DuplicateEventIsTakenFromTheConsultation) {
  const NotaFiscal& nota = Autorizada(803);
  Cancelamento(nota);
  ASSERT_TRUE(ws_.EnviaEvento(60));
  const std::string nProt = Lote().at(0).RetInfEvento.nProt;

  Lote().clear();
  Cancelamento(nota);
  ASSERT_TRUE(ws_.EnviaEvento(61)) << ws_.EnvEvento().Msg();
  EXPECT_EQ(ws_.EnvEvento().EventoRetorno().retEvento.at(0).cStat, 573);
  const TRetInfEvento& r = Lote().at(0).RetInfEvento;
  ExpectProva(r, "procEventoCancNFe_v1.00.xsd");
  EXPECT_EQ(r.nProt, nProt);
  EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size(), 1u);
  EXPECT_EQ(autoridade_.PedidosDe("envEvento").size(), 2u);

  // A correction letter whose sequence the authority holds with another
  // text was not registered: the registered one is not taken for it.
  Lote().clear();
  CartaCorrecao(nota.NumID(), 1, "Correcao registrada primeiro");
  ASSERT_TRUE(ws_.EnviaEvento(62));
  Lote().clear();
  CartaCorrecao(nota.NumID(), 1, "Outra correcao com a mesma sequencia");
  EXPECT_THROW(ws_.EnviaEvento(63), EKVTNFeException);
  EXPECT_EQ(Lote().at(0).RetInfEvento.cStat, 573);
  EXPECT_TRUE(Lote().at(0).RetInfEvento.XML.empty());
}

// A send whose answer is lost is consulted, never repeated: an event the
// authority took is taken from the consultation; one it never took is not
// registered (safe to send again); without a consultation it is uncertain.
TEST_F(Eventos, UncertainSendsAreConsultedNotRepeated) {
  enum class Fim { Registrado, NaoRegistrado, Incerto };
  struct Caso {
    const char* nome;
    Falha falha;
    bool consultaFalha;
    Fim fim;
  };
  const Caso casos[] = {
      {"dropped after processing", Falha::CairAposProcessar, false, Fim::Registrado},
      {"held after processing", Falha::AtrasarAposProcessar, false, Fim::Registrado},
      {"held before processing", Falha::AtrasarSemProcessar, false, Fim::NaoRegistrado},
      {"answer no XML, nothing kept", Falha::NaoXml, false, Fim::NaoRegistrado},
      {"dropped, consultation failing too", Falha::CairAposProcessar, true, Fim::Incerto},
  };
  int nNF = 810;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    notas_.Clear();
    const NotaFiscal& nota = Autorizada(++nNF);
    Lote().clear();
    Cancelamento(nota);
    autoridade_.Programar("envEvento", caso.falha);
    if (caso.consultaFalha) autoridade_.Programar("consSitNFe", Falha::FalhaSoap);
    const std::size_t enviados = autoridade_.PedidosDe("envEvento").size();
    const std::size_t consultas = autoridade_.PedidosDe("consSitNFe").size();
    switch (caso.fim) {
      case Fim::Registrado:
        ASSERT_TRUE(ws_.EnviaEvento(70));
        ExpectProva(Lote().at(0).RetInfEvento, "procEventoCancNFe_v1.00.xsd");
        break;
      case Fim::NaoRegistrado:
        try {
          ws_.EnviaEvento(70);
          ADD_FAILURE() << "registered";
        } catch (const EKVTNFeResultadoIncerto& e) {
          ADD_FAILURE() << "uncertain: " << e.what();
        } catch (const EKVTNFeException& e) {
          EXPECT_TRUE(Contem(e.what(), "Evento(s) não registrado(s):\r\n" + Lote().at(0).InfEvento.id)) << e.what();
        }
        EXPECT_TRUE(Lote().at(0).RetInfEvento.XML.empty());
        break;
      case Fim::Incerto:
        try {
          ws_.EnviaEvento(70);
          ADD_FAILURE() << "no uncertain outcome";
        } catch (const EKVTNFeResultadoIncerto& e) {
          EXPECT_EQ(e.Chaves, std::vector<std::string>{nota.NumID()});
        }
        break;
    }
    EXPECT_EQ(autoridade_.PedidosDe("envEvento").size() - enviados, 1u);
    EXPECT_EQ(autoridade_.PedidosDe("consSitNFe").size() - consultas, 1u);
  }
}

// A batch that cannot be right never leaves: the error names what is wrong.
TEST_F(Eventos, BadBatchesAreRefusedBeforeSending) {
  const std::string chave = Chave("55", "000000902");
  struct Caso {
    const char* nome;
    std::function<void()> preencher;
    const char* motivo;
  };
  const Caso casos[] = {
      {"short justification",
       [&] {
         TInfEvento& ev = Evento(teCancelamento, chave);
         ev.detEvento.nProt = "135260000000001";
         ev.detEvento.xJust = "curta";
       },
       "A justificativa deve ter de 15 a 255 caracteres."},
      {"invalid key", [&] { CartaCorrecao(chave.substr(0, 43) + (chave.back() == '9' ? "0" : "9"), 1); }, "inválida"},
      {"model 57", [&] { CartaCorrecao(Chave("57", "000000903"), 1); }, "modelo 57"},
      {"protocol the schema refuses",
       [&] {
         TInfEvento& ev = Evento(teCancelamento, chave);
         ev.detEvento.nProt = "ABCDEFGHIJKLMNO";
         ev.detEvento.xJust = kJustificativa;
       },
       "nProt"},
      {"empty batch", [] {}, "Nenhum Evento"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Lote().clear();
    caso.preencher();
    try {
      ws_.EnviaEvento(80);
      ADD_FAILURE() << "sent";
    } catch (const EKVTNFeException& e) {
      EXPECT_TRUE(Contem(e.what(), caso.motivo)) << e.what();
    }
    EXPECT_TRUE(autoridade_.Pedidos().empty());
  }
  // Twenty-one events are more than a batch holds.
  Lote().clear();
  for (int i = 1; i <= 21; ++i) CartaCorrecao(chave, i);
  EXPECT_THROW(ws_.EnviaEvento(81), EKVTNFeException);
  EXPECT_TRUE(autoridade_.Pedidos().empty());
}

}  // namespace
}  // namespace kvt::nfe
