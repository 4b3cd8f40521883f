#pragma once
// A result a client hands back (an authorisation, a denial, a cancellation
// or a correction letter it obtained from the tax authority by itself) is
// stored only when it is the company's and the authority confirms it:
// anyone can write a document, a signature and a protocol, so neither the
// certificate a document carries nor the protocol beside it speaks for
// itself. Whose certificate signed is checked against the company's (its
// sealed certificate, or one issued to its CNPJ by an authority the server
// trusts), and what the authority holds is asked by access key through
// the consultation the server makes itself. Nothing is written before
// both passed; a refusal names what differs.

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/errors/excecoes_web_service.h"
#include "core/types/date_time.h"

#include "nfe/model/codes/documento.h"

namespace kvt::core {
class RequestContext;
}
namespace kvt::nfe {
class NotaFiscal;
class TKVTNFe;
class TNFeConsulta;
}  // namespace kvt::nfe

namespace kvt::commerce {

// Requires that the signer's certificate `certificadoDER` speaks for the
// company of CNPJ `cnpj`, whose certificate `componente` holds; else a REST
// error "A assinatura <documento> não é de um certificado da empresa ...".
void ExigirAssinanteDaEmpresa(nfe::TKVTNFe& componente, std::string_view certificadoDER, const std::string& cnpj,
                              const std::string& documento);

// Requires that `documento` (its name in a sentence, "da NF-e <key>")
// handed back with environment `tpAmb` is of the server's own environment;
// else a REST error saying which environment the server works in. Checked
// before the consultation, which then asks the server's own environment.
void ExigirAmbienteDoServidor(nfe::TnfeTipoAmbiente tpAmb, const std::string& documento);

// The authority could not be asked (no answer, no certificate to ask
// with): its word is not known, neither a yes nor a no.
class TSefazInalcancavel : public core::TExcecoesWebService {
 public:
  using core::TExcecoesWebService::TExcecoesWebService;
};

// Consults the authority about `chave` through `componente` (a note of that
// key in its list takes the authority's protocol) and answers the
// consultation. An authority that cannot be reached, or whose answer is
// not about the key, is a REST error (TSefazInalcancavel) saying that
// nothing was stored and to try again.
nfe::TNFeConsulta& ConsultarParaConfirmar(core::RequestContext& ctx, nfe::TKVTNFe& componente,
                                          const std::string& chave);

// Requires that the authority, consulted by the key of `documento` (the
// client's note in `componente`'s list, carrying the protocol the client
// handed back, one of its own key, environment and digest), holds the
// note with the same result (authorised or denied) under the same
// protocol, every field the server keeps of it (status, number, moment,
// digest, reason) as the authority says it; else a REST error naming the
// field that differs. Then the note carries the authority's protocol, its
// nfeProc made of the note's text and the consultation's protNFe.
void ConfirmarNFeDoCliente(core::RequestContext& ctx, nfe::TKVTNFe& componente, nfe::NotaFiscal& documento);

// A document a client hands back, as the server reads it
// (nfe::DocumentoComoLido: one encoding rule, no byte-order mark, nothing
// outside its root, no comment, CDATA as text): the one text both the
// reader and the signature check read. A text that is no acceptable XML is
// a REST error `invalido` + ": " + the reason; an instruction inside the
// document one naming it.
std::string DocumentoDoCliente(std::string_view xml, const char* invalido);

// Requires that `xml`, what is about to be stored of a document (its name
// in a sentence, "da NF-e <key>"), is valid against the layout's schema
// `esquema` ("procNFe_v4.00") of `componente`'s schema folder, the xml:*
// attributes its signature inherits aside (the schemas declare none); else
// a REST error, the validator's text in the log.
void ExigirLeiauteGuardado(nfe::TKVTNFe& componente, std::string_view xml, const std::string& esquema,
                           const std::string& documento);

// The refusal of a result the authority does not confirm: "A SEFAZ não
// confirma <resultado> da chave <chave>: <diferenca>".
[[noreturn]] void RecusarNaoConfirmado(const std::string& resultado, const std::string& chave,
                                       const std::string& diferenca);

// A field of the authority's answer as the client handed it back and as
// the consultation says it.
struct CampoDaSefaz {
  const char* nome;  // the element's name ("dhRecbto")
  std::string doCliente;
  std::string daSefaz;
};

// Refuses (RecusarNaoConfirmado) the first of `campos` whose copy differs
// from the authority's: "o campo <nome> <onde> traz <x>, e a SEFAZ
// responde <y>".
void ExigirMesmosCampos(const std::string& resultado, const std::string& chave, const std::string& onde,
                        std::initializer_list<CampoDaSefaz> campos);

// A moment of the authority as the messages show it, to the second, with
// its UTC offset ("17/12/2026 22:38:05-03:00").
std::string TextoMomentoSefaz(core::DateTime momento, const std::string& fuso);

// "ela responde <cStat> – <xMotivo>": what the consultation answered.
std::string RespostaDaSefaz(const nfe::TNFeConsulta& consulta);

}  // namespace kvt::commerce
