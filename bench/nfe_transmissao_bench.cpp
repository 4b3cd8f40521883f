// Transmitting an invoice: TdmServerNotaFiscal.UpdateTransmitirNotaFiscal
// over REST on loopback (the invoice row locked and claimed, assembled,
// generated, signed, checked against the schema, the signature and the
// rules, committed pending, sent to the local tax authority over mutual
// TLS as an asynchronous batch, its receipt committed, its result asked
// once (first wait 0), stored authorised with its nfeProc and archived),
// against, in the same run, the same kind of signed document (built before
// the clock starts) posted by a plain libcurl loop (batch, then the result
// query with the receipt, same TLS settings) plus the same row writes by
// prepared statements: pending document, receipt, batch stamp and
// authorised invoice, and the archive file. Mail is left out of both (no
// account). Goal: at least 50% of the loop's rate with 10 items; the
// 200-item figures are printed too. Invoices are written before each
// stretch of measuring and their time is not counted.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h).

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/apoio/post_soap_tls.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "commerce/invoices/arquivo_xml_nfe.h"
#include "commerce/invoices/componente_nfe.h"
#include "commerce/invoices/montagem_nfe.h"
#include "commerce/invoices/notas_fiscais.h"
#include "commerce/tests/emissao_nfe_teste.h"
#include "core/db/transaction_scope.h"
#include "core/params/parametros.h"
#include "nfe/services/component/kvt_nfe.h"

namespace {

using Relogio = std::chrono::steady_clock;
constexpr const char* kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";
constexpr int kPorLeva = 10;  // invoices written before each stretch of measuring

// The issuing tests' whole setting (server on loopback, real schema, the
// company's certificate, the local tax authority, the archive folder),
// used as a fixture outside a test.
class Cenario : public kvt::commerce::testes::EmissaoNFeTeste {
 public:
  void TestBody() override {}
  void Iniciar() {
    SetUp();
    Executar("DELETE FROM TCONTAS_EMAIL");
  }
  void Encerrar() { TearDown(); }
  int Nota(int itens) { return NotaEmissao(++numero_, itens); }
  kvt::teste::RespostaRest Transmitir(int nota) {
    return rest().Chamar("TdmServerNotaFiscal", "UpdateTransmitirNotaFiscal", {std::to_string(nota)});
  }
  kvt::core::RequestContext& Contexto() { return ctx(); }
  int Empresa() const { return empresa_; }
  kvt::teste::AutoridadeFiscalLocal& Autoridade() { return autoridade_; }

 private:
  int numero_ = 1000;
};

// Rate of `transmitir` over invoices written by `preparar` in batches, the
// writing not counted.
double Medir(double segundos, const std::function<std::vector<int>()>& preparar,
             const std::function<void(int)>& transmitir) {
  Relogio::duration medido{};
  long feitas = 0;
  const auto alvo = std::chrono::duration<double>(segundos);
  while (medido < alvo || feitas < 5) {
    const std::vector<int> notas = preparar();
    for (const int nota : notas) {
      const auto inicio = Relogio::now();
      transmitir(nota);
      medido += Relogio::now() - inicio;
      ++feitas;
    }
  }
  return static_cast<double>(feitas) / std::chrono::duration<double>(medido).count();
}

std::string Envelope(const std::string& servico, const std::string& corpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
         "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" +
         std::string(kWsdl) + servico + "\">" + corpo + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

std::string Postar(const std::string& url, const std::string& acao, const std::string& envelope) {
  const std::string tipo = "Content-Type: application/soap+xml; charset=utf-8; action=\"" + acao + "\"";
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> cabecalhos(curl_slist_append(nullptr, tipo.c_str()),
                                                                         &curl_slist_free_all);
  return kvt::bench::PostarSoapTls(url, envelope, cabecalhos.get());
}

std::string Entre(const std::string& texto, const std::string& de, const std::string& ate, bool incluir) {
  const std::size_t i = texto.find(de);
  const std::size_t f = texto.find(ate, i == std::string::npos ? 0 : i);
  if (i == std::string::npos || f == std::string::npos) throw std::runtime_error("answer without " + de);
  return incluir ? texto.substr(i, f + ate.size() - i) : texto.substr(i + de.size(), f - i - de.size());
}

// A signed invoice ready for the loop: its document and what the rows get.
struct Assinada {
  int nota = 0;
  int lote = 0;
  std::string chave;
  std::string nfe;  // the NFe element, signed
  kvt::core::DateTime emissao;
  double vNF = 0;
};

Assinada Assinar(Cenario& c, int nota) {
  kvt::core::RequestContext& ctx = c.Contexto();
  kvt::commerce::TBD_NotaFiscal linha(ctx);
  linha.ObterCampos(nota);
  auto componente = kvt::commerce::CriarComponenteNFe(ctx);
  kvt::commerce::ConfigurarCertificadoDaEmpresa(ctx, *componente, c.Empresa());
  kvt::nfe::NotaFiscal& documento = componente->NotasFiscais().Add();
  const kvt::commerce::NFeMontada montada = kvt::commerce::MontarNFe(ctx, linha, documento.NFe, ctx.Agora(), true);
  documento.NFe.infNFe.SetVersao(4.0);
  componente->NotasFiscais().GerarNFe();
  componente->NotasFiscais().Assinar();
  Assinada a;
  a.nota = nota;
  kvt::core::Parametros p;
  p.ParamByName("NOTA_FISCAL").SetInteger(nota);
  a.lote = ctx.Conexao()
               .Query("SELECT NCHLOTE_NFE FROM TVINCULO_LOTE_NFE WHERE NCHNOTA_FISCAL = :NOTA_FISCAL", &p)
               .AsInteger(0, 0);
  a.chave = documento.NumID();
  const std::string& assinado = documento.XMLAssinado();
  a.nfe = assinado.substr(assinado.find("<NFe"));
  a.emissao = montada.emissao;
  a.vNF = documento.NFe.Total.ICMSTot.vNF.ToDouble();
  return a;
}

// The plain loop: two POSTs and the rows written by prepared statements.
class Referencia {
 public:
  explicit Referencia(Cenario& c)
      : c_(c),
        urlLote_(c.Autoridade().Url("/ws/nfeautorizacao4")),
        urlRecibo_(c.Autoridade().Url("/ws/nferetautorizacao4")) {}

  void Transmitir(const Assinada& a) {
    kvt::core::db::Connection& con = c_.Contexto().Conexao();
    kvt::core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(a.nota);
    p.ParamByName("ACESSO").SetText(a.chave);
    p.ParamByName("XML").SetMemo(a.nfe);
    Confirmar(con, [&] {
      con.Execute("UPDATE TNOTA_FISCAL SET TCHAVE_ACESSO = :ACESSO, MXML = :XML, LASSINADA = 1 WHERE CHAVE = :CHAVE",
                  &p);
    });
    const std::string lote = Envelope(
        "NFeAutorizacao4", "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>" +
                               std::to_string(a.lote) + "</idLote><indSinc>0</indSinc>" + a.nfe + "</enviNFe>");
    const std::string recibo = Entre(Postar(urlLote_, std::string(kWsdl) + "NFeAutorizacao4/nfeAutorizacaoLote", lote),
                                     "<nRec>", "</nRec>", false);
    kvt::core::Parametros r;
    r.ParamByName("RECIBO").SetText(recibo);
    r.ParamByName("LOTE").SetInteger(a.lote);
    Confirmar(con, [&] { con.Execute("UPDATE TLOTES_NFE SET TRECIBO = :RECIBO WHERE CHAVE = :LOTE", &r); });
    const std::string resultado =
        Postar(urlRecibo_, std::string(kWsdl) + "NFeRetAutorizacao4/nfeRetAutorizacaoLote",
               Envelope("NFeRetAutorizacao4",
                        "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                        "<tpAmb>2</tpAmb><nRec>" +
                            recibo + "</nRec></consReciNFe>"));
    const std::string protocolo = Entre(resultado, "<protNFe", "</protNFe>", true);
    if (protocolo.find("<cStat>100</cStat>") == std::string::npos) throw std::runtime_error("not authorised");
    const std::string nfeProc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
        a.nfe + protocolo + "</nfeProc>";
    kvt::core::Parametros l;
    l.ParamByName("AGORA").SetDateTime(c_.Contexto().Agora());
    l.ParamByName("LOTE").SetInteger(a.lote);
    kvt::core::Parametros n;
    n.ParamByName("CHAVE").SetInteger(a.nota);
    n.ParamByName("ACESSO").SetText(a.chave);
    n.ParamByName("EMISSAO").SetDateTime(a.emissao);
    n.ParamByName("XML").SetMemo(nfeProc);
    n.ParamByName("VNF").SetReal(a.vNF);
    Confirmar(con, [&] {
      con.Execute("UPDATE TLOTES_NFE SET DDATA_HORA_TRANSMISSAO = :AGORA, NSTATUS = 100 WHERE CHAVE = :LOTE", &l);
      con.Execute(
          "UPDATE TNOTA_FISCAL SET TCHAVE_ACESSO = :ACESSO, DDATA_HORA_EMISSAO = :EMISSAO, MXML = :XML, LASSINADA = 1, "
          "LTRANSMITIDA = 1, NVALOR_TOTAL = :VNF WHERE CHAVE = :CHAVE",
          &n);
    });
    kvt::commerce::GravarArquivoXML(kvt::commerce::NomeArquivoNFe(a.chave), nfeProc);
  }

 private:
  static void Confirmar(kvt::core::db::Connection& con, const std::function<void()>& escrever) {
    kvt::core::db::TransactionScope t(con);
    escrever();
    t.Commit();
  }

  Cenario& c_;
  std::string urlLote_, urlRecibo_;
};

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Cenario cenario;
  cenario.Iniciar();
  Referencia referencia(cenario);
  bool ok = true;
  for (const int itens : {10, 200}) {
    std::printf(
        "\nA %d-item invoice transmitted to the local tax authority (first poll wait 0), invoices/s:\n"
        "  measured: UpdateTransmitirNotaFiscal over REST (lock and claim, assembly, signing, checks, pending\n"
        "            commit, batch, receipt commit, result, authorised commit, archive file);\n"
        "  reference: the same kind of signed document posted by plain libcurl (batch, result) plus the same\n"
        "             row writes by prepared statements and the archive file%s\n",
        itens, itens == 10 ? "" : " (no goal: figures only)");
    ok = kvt::bench::CompararEmRodadas(
             opcoes, "invoices/s",
             [&](double segundos) {
               return Medir(
                   segundos,
                   [&] {
                     std::vector<int> notas;
                     for (int i = 0; i < kPorLeva; ++i) notas.push_back(cenario.Nota(itens));
                     return notas;
                   },
                   [&](int nota) {
                     const kvt::teste::RespostaRest r = cenario.Transmitir(nota);
                     if (r.status != 200) throw std::runtime_error(r.Erro());
                   });
             },
             [&](double segundos) {
               std::vector<Assinada> assinadas;
               return Medir(
                   segundos,
                   [&] {
                     assinadas.clear();
                     std::vector<int> indices;
                     for (int i = 0; i < kPorLeva; ++i) {
                       assinadas.push_back(Assinar(cenario, cenario.Nota(itens)));
                       indices.push_back(i);
                     }
                     return indices;
                   },
                   [&](int i) { referencia.Transmitir(assinadas[static_cast<std::size_t>(i)]); });
             },
             itens == 10 ? 50 : 0) &&
         ok;
  }
  cenario.Encerrar();
  curl_global_cleanup();
  return ok ? 0 : 1;
}
