#pragma once
// A tax authority on 127.0.0.1 for the NF-e tests and for trying the
// server by hand: the NF-e web services of layout 4.00 over HTTPS with the
// company's client certificate demanded (the mutual-TLS fixture underneath),
// each request routed by the root of the message inside nfeDadosMsg (or the
// gzip + Base64 of nfeDadosMsgZip), its SOAP action checked, the message
// validated against the official schemas (an event also against its own
// type's schema) and every signature in it verified. It keeps what an
// authority keeps (batches, authorised and denied notes, their events,
// voided ranges, documents to distribute), so a consultation tells what
// happened before, and answers in the official layouts:
//
//   consStatServ  107
//   enviNFe       103 with a receipt, or 104 with the protocol (synchronous);
//                 225 for a batch the schema refuses
//   consReciNFe   105 while in processing, then 104 with one protNFe per
//                 note: 100 (digVal the note's own), 110/301/302/303 when
//                 the test says so, 204 for a key already authorised, 539
//                 for its number held under another key (when the test
//                 asks), 297 for a broken signature
//   consSitNFe    100, 101/151 (cancelled), 110/301/302/303, or 217 unknown
//   inutNFe       102, 563 (the same range again), 256 (a range that
//                 overlaps one voided), 241 (a number already used)
//   envEvento     128 with a retEvento each: 135, 136 (key unknown), 155
//                 (cancellation out of time), 573 (the same event again)
//   ConsCad       111
//   distDFeInt    138 with the documents the test added, 137 with none
//   admCscNFCe    150 with the codes of the CNPJ root, 151 with a new one,
//                 152 revoked (a code it does not hold: 465)
//   consNFeDest   137 (none addressed to the company)
//   downloadNFe   139 with a retNFe per key: 140 with the document the test
//                 added (gzip), 632 for any other key
//   other roots   215 when the schema refuses the message
//
// A test can script the next requests of a root: held past the client's
// time-out before or after processing, dropped after processing, a SOAP
// Fault (of the server, before or after processing, or one blaming the
// request), an HTTP error after processing, a body that is no XML, a
// document with a DTD; and misleading answers: a consultation without the
// note's protNFe or about another key, a protocol of another digest, a
// batch result of 999 or 106. Every request is recorded (root, action,
// message) for the tests to look at.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/rest/servidor_tls_mutuo.h"

namespace kvt::teste {

class AutoridadeFiscalLocal {
 public:
  enum class Falha {
    AtrasarSemProcessar,   // no answer until the authority stops; nothing kept
    AtrasarAposProcessar,  // processed and kept, then no answer
    CairAposProcessar,     // processed and kept, then the connection closed
    FalhaSoap,             // a SOAP Fault of the server (Code Receiver); nothing kept
    FalhaSoapRemetente,    // a SOAP Fault blaming the request (Code Sender); nothing kept
    FalhaSoapAposProcessar,  // processed and kept, then a SOAP Fault of the server
    ErroHttpAposProcessar,   // processed and kept, then HTTP 500 without SOAP
    NaoXml,                // 200 with a body that is no XML
    ComDTD,                // 200 with a document that declares a DTD
  };

  // Answers that mislead, each for the next request of its root.
  enum class Engano {
    SemProtNFe,       // consSitNFe: the note's status (100) without its protNFe
    OutraChave,       // consSitNFe: the note's answer and protocol under another key
    DigestDiferente,  // enviNFe: each note authorised with a protocol of another digest (kept so)
    OutroAmbiente,    // enviNFe: each note authorised with a protocol of the other tpAmb (kept so)
    Lote999,          // consReciNFe: 999, "Rejeição: Erro não catalogado"
    Lote106,          // consReciNFe: 106, "Lote não localizado"
  };

  struct Pedido {
    std::string raiz;      // local name of the message's root; empty when none was found
    std::string acao;      // the SOAP action the client gave
    std::string mensagem;  // the message (unzipped when it came zipped)
    std::string alvo;      // the path asked
    std::string corpo;     // local name of the SOAP Body's element
    std::string queixa;    // why the message (or a signature in it) was refused; empty when accepted
    bool compactada = false;
  };

  struct Configuracao {
    ServidorTlsMutuo::Configuracao tls;  // empty: the test PKI's, on a free port
    std::filesystem::path pastaSchemas;  // empty: the project's official schemas
  };

  AutoridadeFiscalLocal();
  explicit AutoridadeFiscalLocal(Configuracao configuracao);
  ~AutoridadeFiscalLocal();
  AutoridadeFiscalLocal(const AutoridadeFiscalLocal&) = delete;
  AutoridadeFiscalLocal& operator=(const AutoridadeFiscalLocal&) = delete;

  std::uint16_t Porta() const;
  // "https://127.0.0.1:<porta>" + caminho.
  std::string Url(const std::string& caminho = "/") const;
  // A service-URL table in the form of KVTNFeServicos.ini that sends every
  // service of NF-e and NFC-e, every state and the national environment,
  // production and homologation, here.
  std::string TabelaServicos() const;

  // The next `vezes` requests whose message root is `raiz` meet `falha`.
  void Programar(const std::string& raiz, Falha falha, int vezes = 1);
  // The next `vezes` requests whose message root is `raiz` get `engano`.
  void Enganar(const std::string& raiz, Engano engano, int vezes = 1);
  // The next request whose message root is `raiz` runs `gancho` once it
  // was processed and kept, before its answer goes back: what another
  // client does while the server waits for the authority.
  void AposProcessar(const std::string& raiz, std::function<void()> gancho);
  // Result queries of each batch answered 105 before the batch is done.
  void DefinirConsultasEmProcessamento(int vezes);
  // The outcome of authorising that key: 100 unless set (110, 301, 302, or
  // any rejection code).
  void DefinirSituacao(const std::string& chave, int cStat);
  // The same for every key of number `nNF` that has no outcome of its own
  // (a test does not know the key before the server makes it).
  void DefinirSituacaoDoNumero(int nNF, int cStat);
  // A note whose emitter, model, series and number an authorised (or
  // denied) note already holds under another key is answered 539, naming
  // the held key ("[chNFe:<key>]"), as an authority does; off by default.
  void DefinirDuplicidadePorNumero(bool ligada);
  // Synchronous batches answered as asynchronous ones (103 with a receipt).
  void DefinirSincronoComoAssincrono(bool assincrono);
  // The authorised key cancelled the old way: consultation answers 101
  // with the cancellation result (infCanc) beside the protocol. False when
  // the authority holds no such key.
  bool CancelarComInfCanc(const std::string& chave);
  // Cancellations of that key are registered out of time (155).
  void CancelarForaDoPrazo(const std::string& chave);

  // A document for distribution, gzip-compressed as the authority sends
  // them; answers its NSU (15 digits).
  std::string AdicionarDocumento(std::string_view schema, std::string_view xml);
  // One whose docZip content the test gives as it stands (Base64 of any
  // bytes: zlib, zip, a bomb); `chave` lets a query by key find it.
  std::string AdicionarDocZip(std::string_view schema, std::string_view base64, std::string_view chave = {});

  // A complete authorised document (nfeProc) the download service gives
  // for that key.
  void AdicionarDownload(const std::string& chave, std::string_view nfeProc);

  // What reached the authority, in order.
  std::vector<Pedido> Pedidos() const;
  // The requests whose message root is `raiz`.
  std::vector<Pedido> PedidosDe(std::string_view raiz) const;
  // Takes the signed NF-e `documentoNFe` (an NFe element) as if it came in
  // a batch: its signature checked with the certificate it carries, the
  // outcome set for its key, kept so; answers its protNFe. What a test uses
  // for a note signed by a certificate no client would show the authority.
  std::string Autorizar(std::string_view documentoNFe);
  // The protocol of an authorised (or denied) key; empty when it holds none.
  std::string Protocolo(const std::string& chave) const;

  // Stops listening and releases every held answer.
  void Parar();

  // Helpers for the tests' fixtures.
  static std::string Gzip(std::string_view dados);
  static std::string Zlib(std::string_view dados);
  static std::string Base64(std::string_view dados);

 private:
  struct Estado;
  ServidorTlsMutuo::Resposta Atender(const ServidorTlsMutuo::Requisicao& requisicao);

  std::unique_ptr<Estado> estado_;
  std::unique_ptr<ServidorTlsMutuo> servidor_;
};

}  // namespace kvt::teste
