/*
 * Signs sample fiscal documents with the tests' own certificates and checks what the signature
 * verification accepts, refuses and reports. Most tests sign through the TDFeSSL facade, alter the
 * signed text by string replacement and compare the verdict and message with a table of cases. The
 * xmlsec1 program gives an outside opinion in the first tests, so a mistake shared by signer and
 * checker would still show. VerificarAssinaturaXML returns the digest, certificate and serialised
 * element in AssinaturaConferida, which later tests compare or hand to AssinanteDaEmpresa. The
 * last group passes the text through DocumentoComoLido before verifying, because the verifier
 * alone refuses forms that this reading normalises.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfe/model/fiscal/excecoes_dfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/services/ssl/assinante_empresa.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "nfe/services/ssl/dfe_ssl.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"
#include "testing/processo_teste.h"

namespace kvt::nfe {
namespace {

using teste::PkiTeste;
namespace doc = teste::documentos;

// The signing facade with the test company's certificate.
TDFeSSL FachadaDaEmpresa(TSSLDgst digest = dgstSHA1) {
  // Setting the data and password opens nothing yet: WithoutACertificateNothingIsSigned sets a
  // wrong password without an error and expects the exception only from Assinar.
  TDFeSSL ssl;
  ssl.SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
  ssl.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
  ssl.SetSSLDgst(digest);
  return ssl;
}

// The first name is the document element whose closing tag the signer looks for, the second the
// element whose Id the signature refers to. Swapping them would ask for the Id of NFe.
std::string AssinarNFe(TDFeSSL& ssl, const std::string& xml) { return ssl.Assinar(xml, "NFe", "infNFe"); }

// `texto` with its first `de` replaced by `para` (a failure when absent).
std::string Trocado(std::string texto, const std::string& de, const std::string& para) {
  // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns a string. When `de` is absent the failure is recorded, the text
  // comes back unchanged and the caller's remaining cases still run.
  const std::size_t p = texto.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) texto.replace(p, de.size(), para);
  return texto;
}

// What the xmlsec1 command line says of the signed file: its exit code, the
// certificate in KeyInfo trusted through the tests' authority.
int VerificarComXmlsec1(const std::string& assinado, std::string* saida = nullptr) {
  const teste::PastaTemporaria pasta("kvt-assinatura");
  const auto arquivo = pasta.Gravar("nfe.xml", assinado);
  // Without a DTD, xmlsec1 does not know which attribute is an ID, so --id-attr declares Id of
  // infNFe, qualified by its namespace, as one. Without it the reference "#NFe..." would find no
  // element and even a good signature would fail.
  return teste::ExecutarAteOFim(
      {"/usr/bin/xmlsec1", "--verify", "--id-attr:Id", std::string(doc::kNamespace) + ":infNFe", "--trusted-pem",
       PkiTeste::Obter().autoridade.string(), arquivo.string()},
      pasta / "saida.txt", saida);
}

TEST(AssinaturaXml, ASignedNoteIsAcceptedByXmlsec1AndATamperedOneIsNot) {
  // Both digests go through the same steps, so the algorithm names written in the signature must
  // agree with the computation for SHA-1 and SHA-256 alike.
  for (const TSSLDgst digest : {dgstSHA1, dgstSHA256}) {
    SCOPED_TRACE(core::EnumIdentifier(digest));
    TDFeSSL ssl = FachadaDaEmpresa(digest);
    const std::string assinado = AssinarNFe(ssl, doc::DocumentoNFe(3));
    std::string saida;
    EXPECT_EQ(VerificarComXmlsec1(assinado, &saida), 0) << saida;
    std::string erro;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, "infNFe")) << erro;
    // The sample's earlier signature was replaced, not kept beside the new one.
    EXPECT_EQ(assinado.find("q83vEjRWeJCgt1XKlbPqAAAAAAA="), std::string::npos);
    // The certificate is searched for as one unbroken Base64 string, so this also fails if the
    // signer wraps it in lines.
    EXPECT_NE(assinado.find(ssl.DadosCertificado().DERBase64), std::string::npos);

    // One digit changes and the length stays at 9 characters. SignedInfo and SignatureValue are
    // untouched, so the refusal has to come from recomputing the digest of infNFe, which is why
    // the message must name DigestValue. If "PRODUTO 2" were not found, replace would throw
    // std::out_of_range and the test would fail instead of passing on unaltered text.
    std::string adulterado = assinado;
    adulterado.replace(adulterado.find("PRODUTO 2"), 9, "PRODUTO 9");
    EXPECT_NE(VerificarComXmlsec1(adulterado), 0);
    EXPECT_FALSE(ssl.VerificarAssinatura(adulterado, erro, "infNFe"));
    EXPECT_NE(erro.find("DigestValue"), std::string::npos) << erro;
  }
}

TEST(AssinaturaXml, TheSignedTextKeepsWhatSurroundsTheElementAndIsNotReformatted) {
  TDFeSSL ssl = FachadaDaEmpresa();
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct Caso {
    const char* nome;
    // `xml` is what is signed and `inicio` is how the result must begin, which shows whether a
    // declaration was kept, dropped or wrongly added.
    std::string xml;
    std::string inicio;
    std::string depois;  // text that must follow the signature
  };
  const std::vector<Caso> casos = {
      {"declaration kept", doc::DocumentoNFe(2), declaracao + "<NFe ", "</NFe>"},
      {"no declaration, none added", doc::ElementoNFe(2), "<NFe ", "</NFe>"},
      {"authorised form: the protocol after the note stays", doc::DocumentoNFeProc(2), declaracao + "<nfeProc ",
       "</NFe><protNFe versao=\"4.00\"><infProt>"},
      {"another encoding's declaration is dropped with the text in UTF-8",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + doc::ElementoNFe(1), "<NFe ", "</NFe>"},
  };
  // The signature must sit directly before `depois`: in the authorised form the text sought is
  // "</Signature></NFe><protNFe ...", so the signature goes inside NFe and not at the end of
  // nfeProc. Refusing line breaks also covers the Base64 of the signature value and the
  // certificate, which XML signature libraries commonly wrap.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string assinado = AssinarNFe(ssl, caso.xml);
    EXPECT_TRUE(assinado.starts_with(caso.inicio)) << assinado.substr(0, 80);
    EXPECT_NE(assinado.find("</Signature>" + caso.depois), std::string::npos);
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find("\r"), std::string::npos);
    std::string erro;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, "infNFe")) << erro;
  }
}

// The digest is taken over the canonical form, where "&lt;1&gt;" is parsed to "<1>" and escaped
// again, and accents are plain UTF-8. If the signer unescaped the text or wrote character
// references in the output, the first check would fail; if it hashed other bytes than the
// canonical ones, xmlsec1 would refuse.
TEST(AssinaturaXml, AccentsAndEscapedCharactersSurviveSigning) {
  TDFeSSL ssl = FachadaDaEmpresa();
  std::string xml = doc::ElementoNFe(1);
  xml.replace(xml.find("PRODUTO 1"), 9, "AÇÃO &amp; CIA &lt;1&gt;");
  const std::string assinado = AssinarNFe(ssl, xml);
  EXPECT_NE(assinado.find("AÇÃO &amp; CIA &lt;1&gt;"), std::string::npos);
  EXPECT_EQ(VerificarComXmlsec1(assinado), 0);
}

TEST(AssinaturaXml, TheHookMayEditTheTextButSigningAlwaysHappens) {
  TDFeSSL ssl = FachadaDaEmpresa();
  std::vector<std::string> elementos;
  // The hook receives the text by reference and runs before the digest is computed, so its edit is
  // part of what is signed. An edit applied afterwards would leave "EDITADO 1" in the output but
  // fail in xmlsec1.
  ssl.SetAntesDeAssinar([&](std::string& xml, std::string_view docElement, std::string_view infElement,
                            std::string_view, std::string_view, std::string_view) {
    // The names arrive as string_view, so they are copied into strings before being read after the
    // call.
    elementos = {std::string(docElement), std::string(infElement)};
    const std::size_t p = xml.find("PRODUTO 1");
    if (p != std::string::npos) xml.replace(p, 9, "EDITADO 1");
  });
  const std::string assinado = AssinarNFe(ssl, doc::ElementoNFe(1));
  EXPECT_EQ(elementos, (std::vector<std::string>{"NFe", "infNFe"}));
  EXPECT_NE(assinado.find("EDITADO 1"), std::string::npos);
  EXPECT_EQ(VerificarComXmlsec1(assinado), 0);

  // A hook that changes nothing leaves the provider to sign as usual.
  ssl.SetAntesDeAssinar([](std::string&, auto, auto, auto, auto, auto) {});
  // Replacing the hook also drops the earlier edit, and an untouched text must not be taken as a
  // sign that the hook has done the signing.
  EXPECT_EQ(VerificarComXmlsec1(AssinarNFe(ssl, doc::ElementoNFe(1))), 0);
}

// Signing is driven by the element names passed in, not by the NFe layout: here the element lives
// in the namespace "urn:x" and the signed part is infEvento.
TEST(AssinaturaXml, OtherDocumentsSignTheirOwnElementAndIdAttribute) {
  TDFeSSL ssl = FachadaDaEmpresa();
  const std::string evento =
      "<envEvento><evento xmlns=\"urn:x\"><infEvento Id=\"ID1101113519\"><x>1</x></infEvento></evento></envEvento>";
  const std::string assinado = ssl.Assinar(evento, "evento", "infEvento");
  // The signature follows the signed element as its sibling, inside evento. The reference is "#"
  // plus the attribute's value, so Id "ID1101113519" gives URI "#ID1101113519", and the outer
  // envEvento closes after it unchanged.
  EXPECT_NE(assinado.find("</infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
  EXPECT_NE(assinado.find("<Reference URI=\"#ID1101113519\">"), std::string::npos);
  EXPECT_TRUE(assinado.ends_with("</Signature></evento></envEvento>"));
  std::string erro;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, erro, "infEvento")) << erro;

  // The last argument names the attribute that plays the part of Id: Ref="ID35" gives URI "#ID35".
  // Verification needs the same name, since nothing in the document says that Ref is an
  // identifier.
  const std::string outroAtributo = "<inutNFe><infInut Ref=\"ID35\"><x/></infInut></inutNFe>";
  const std::string assinadoRef = ssl.Assinar(outroAtributo, "inutNFe", "infInut", "", "", "", "Ref");
  EXPECT_NE(assinadoRef.find("<Reference URI=\"#ID35\">"), std::string::npos);
  EXPECT_TRUE(ssl.VerificarAssinatura(assinadoRef, erro, "infInut", "", "", "", "Ref")) << erro;
}

TEST(AssinaturaXml, BadDocumentsToSignRaiseAClearErrorAndNothingIsSigned) {
  TDFeSSL ssl = FachadaDaEmpresa();
  const std::string nfe = doc::ElementoNFe(1);
  std::string semId = nfe;
  // Removes the whole attribute with its leading blank. The pattern ` Id="` has 5 characters, so
  // the search for the closing quote starts at the value: in `<infNFe Id="A">` the blank is at 7,
  // the closing quote at 13, and 13 + 1 - 7 = 7 characters go, leaving `<infNFe>`.
  const std::size_t inicioId = semId.find(" Id=\"");
  semId.erase(inicioId, semId.find('"', inicioId + 5) + 1 - inicioId);
  std::string idVazio = nfe;
  // Skips the 4 characters of `Id="` and removes 47: the prefix NFe (3) plus the 44 digits of the
  // access key. The attribute stays as Id="", which must be refused just like an absent one.
  idVazio.replace(idVazio.find("Id=\"NFe") + 4, 47, "");
  struct Caso {
    const char* nome;
    std::string xml;
    std::string docElement;
    std::string mensagem;
  };
  // Each message separates one cause from the next, so a document refused for another reason than
  // the intended one fails the test. An Id has to be unique across the whole document and xml:id
  // counts as well, since a repeated value would leave "#A" pointing at two elements.
  const std::vector<Caso> casos = {
      {"malformed", nfe.substr(0, nfe.size() - 3), "NFe", "XML mal formado"},
      {"not XML at all", "texto qualquer", "NFe", "XML mal formado"},
      {"empty", "", "NFe", "XML vazio"},
      {"missing Id", semId, "NFe", "Não encontrei o atributo Id do elemento: infNFe"},
      {"empty Id", idVazio, "NFe", "Não encontrei o atributo Id do elemento: infNFe"},
      {"missing element", "<NFe><outro Id=\"A\"/></NFe>", "NFe", "Não encontrei o elemento: infNFe"},
      {"missing document element", nfe, "nfeProc", "Não encontrei final do elemento: </nfeProc>"},
      {"same Id twice", "<NFe><infNFe Id=\"A\"/><x Id=\"A\"/></NFe>", "NFe", "O Id A aparece mais de uma vez"},
      {"same Id as an xml:id", "<NFe><x xml:id=\"A\"/><infNFe Id=\"A\"/></NFe>", "NFe",
       "O Id A aparece mais de uma vez"},
      {"DTD", "<!DOCTYPE NFe [<!ENTITY e \"x\">]>" + nfe, "NFe", "DTD"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // ADD_FAILURE records the failure without throwing, so the loop goes on to the next case. Only
    // EKVTDFeException is caught; another exception type escapes the loop and fails the test.
    try {
      ssl.Assinar(caso.xml, caso.docElement, "infNFe");
      ADD_FAILURE() << "signed";
    } catch (const EKVTDFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
    }
  }
}

TEST(AssinaturaXml, OnlyTheOneReferenceToTheNamedElementWithTheUsualTransformsIsAccepted) {
  TDFeSSL ssl = FachadaDaEmpresa();
  const std::string assinado = AssinarNFe(ssl, doc::ElementoNFe(1));
  const std::string id = "NFe" + std::string(doc::kChave);
  const auto trocar = [&](const std::string& de, const std::string& para) { return Trocado(assinado, de, para); };
  const std::size_t iniRef = assinado.find("<Reference ");
  // "</Reference>" has 12 characters, so adding 12 to its position takes the closing tag into the
  // copy. The "two references" case then writes this complete element twice.
  const std::string referencia = assinado.substr(iniRef, assinado.find("</Reference>") + 12 - iniRef);
  // Only the certificate's text is wanted here. The expired certificate can still be read and has
  // another key than the company's, so putting it in KeyInfo leaves the digest right and makes the
  // check of SignatureValue fail.
  const std::string certificadoExpirado = [] {
    TDFeSSL outro;
    outro.SetDadosPFX(PkiTeste::Obter().expirada.DadosPFX());
    outro.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
    return outro.DadosCertificado().DERBase64;
  }();
  const std::string certificado = ssl.DadosCertificado().DERBase64;
  std::string semAssinatura = doc::ElementoNFe(1);
  // The sample note already carries a signature, so an unsigned one is made by cutting exactly the
  // length of that sample signature from its opening tag.
  semAssinatura.erase(semAssinatura.find("<Signature"), doc::Assinatura().size());
  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;
  };
  // The alterations to references and transforms also change SignedInfo, which would break
  // SignatureValue anyway. Expecting the specific message shows that the structure is judged on
  // its own, before or apart from the cryptographic result.
  const std::vector<Caso> casos = {
      {"two references", trocar(referencia, referencia + referencia), "uma única referência"},
      {"reference to another Id", trocar("URI=\"#" + id, "URI=\"#NFeOutro"), "uma única referência"},
      {"whole-document reference", trocar("URI=\"#" + id + "\"", "URI=\"\""), "uma única referência"},
      {"another transform",
       trocar("</Transforms>", "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"/></Transforms>"),
       "Transformação não aceita"},
      {"signed by someone else's key", trocar(certificado, certificadoExpirado), "SignatureValue"},
      {"no certificate", trocar(certificado, ""), "Certificado Digital não encontrado na assinatura"},
      {"no signature", semAssinatura, "Assinatura não encontrada"},
      {"the Id also on an element outside the signed one", trocar("</infNFe>", "</infNFe><x xml:id=\"" + id + "\"/>"),
       "aparece mais de uma vez"},
      {"malformed", assinado.substr(0, 100), "XML mal formado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string erro;
    EXPECT_FALSE(ssl.VerificarAssinatura(caso.xml, erro, "infNFe"));
    EXPECT_NE(erro.find(caso.mensagem), std::string::npos) << erro;
  }
}

// A document is read once: a reader takes the first element of a name
// wherever it stands, so nothing else of the signed element's, the
// signature's or the digest's name may stand where a reader could take it
// instead of what was verified. The authority's own signature of its reply,
// after the note, is no such thing.
TEST(AssinaturaXml, OnlyTheOneVerifiedSignatureAndSignedElementMayBeRead) {
  TDFeSSL ssl = FachadaDaEmpresa();
  const std::string assinado = AssinarNFe(ssl, doc::DocumentoNFeProc(1));
  // The opening tag is left without its ">" so that it serves both as a search text and as the
  // place before which another element can be inserted.
  const std::string dsig = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"";
  const std::size_t iniAssinatura = assinado.find(dsig);
  ASSERT_NE(iniAssinatura, std::string::npos);
  const std::string assinatura = assinado.substr(iniAssinatura, assinado.find("</Signature>") + 12 - iniAssinatura);
  // Skips the 13 characters of "<DigestValue>", so `digest` holds only the text between the tags.
  const std::size_t iniDigest = assinatura.find("<DigestValue>") + 13;
  const std::string digest = assinatura.substr(iniDigest, assinatura.find("</DigestValue>") - iniDigest);
  // A decoy with the true digest under another namespace. A reader that looks only at local names
  // would take it as the signature, so the verifier has to compare names without the namespace
  // when it looks for rivals.
  const std::string chamariz = "<Signature xmlns=\"urn:kvt:outra\"><SignedInfo><Reference><DigestValue>" + digest +
                               "</DigestValue></Reference></SignedInfo></Signature>";
  const auto trocar = [&](const std::string& de, const std::string& para) { return Trocado(assinado, de, para); };
  const AlvoAssinatura alvo{.docElement = "NFe", .infElement = "infNFe"};

  std::string erro;
  AssinaturaConferida conferida;
  // An ASSERT, because the fields of `conferida` mean something only when verification succeeded.
  ASSERT_TRUE(VerificarAssinaturaXML(assinado, alvo, erro, &conferida)) << erro;
  EXPECT_EQ(conferida.digest, digest);
  EXPECT_FALSE(conferida.certificado.empty());
  // A second Signature is accepted here because of both its place, inside protNFe after the note,
  // and its XML signature namespace. The table below changes one at a time: the same text inside
  // or before the note is refused, and so is the decoy in this very place.
  const std::string daAutoridade = trocar("</infProt>", "</infProt>" + assinatura);
  EXPECT_TRUE(VerificarAssinaturaXML(daAutoridade, alvo, erro)) << erro;

  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;
  };
  // The cases fall into three groups: rival elements that share a name with the signed note or its
  // signature, extra content inside Signature, which its own digest does not cover, and markup
  // such as instructions, comments or CDATA holding tags. All are refused although infNFe itself
  // is unchanged.
  const std::vector<Caso> casos = {
      {"a Signature of another namespace before the verified one", trocar(dsig, chamariz + dsig),
       "outro elemento Signature"},
      {"a Signature of another namespace before the note", trocar("<NFe ", chamariz + "<NFe "),
       "outro elemento Signature"},
      {"a second signature in the note", trocar("</NFe>", assinatura + "</NFe>"), "outro elemento Signature"},
      {"the note's signature also before it", trocar("<NFe ", assinatura + "<NFe "), "outro elemento Signature"},
      {"another Signature after the note, of another namespace", trocar("</infProt>", "</infProt>" + chamariz),
       "outro elemento Signature"},
      {"an infNFe without Id before the signed one", trocar("<infNFe ", "<infNFe/><infNFe "), "outro elemento infNFe"},
      {"a second note", trocar("<protNFe", "<NFe/><protNFe"), "mais de um elemento NFe"},
      {"a second DigestValue in the signature",
       trocar("<KeyInfo>", "<KeyInfo><DigestValue>" + digest + "</DigestValue>"), "um único elemento DigestValue"},
      {"an Object in the signature", trocar("</Signature>", "<Object><vNF>3.00</vNF></Object></Signature>"),
       "O elemento Signature da assinatura traz o elemento Object, e só aceita SignedInfo, SignatureValue e KeyInfo"},
      {"a second KeyInfo", trocar("</Signature>", "<KeyInfo/></Signature>"), "traz o elemento KeyInfo"},
      {"free text in the signature", trocar("</Signature>", "texto livre</Signature>"), "traz texto"},
      {"something beside the certificate", trocar("</X509Data>", "<X509SubjectName>X</X509SubjectName></X509Data>"),
       "O elemento X509Data da assinatura traz o elemento X509SubjectName, e só aceita X509Certificate"},
      {"a note in an instruction before the signed one", trocar("<NFe ", "<?x <NFe><vNF>1.00</vNF></NFe> ?><NFe "),
       "O documento traz uma instrução de processamento, que um documento fiscal não aceita"},
      {"a note in CDATA before the signed one", trocar("<NFe ", "<![CDATA[<NFe><vNF>2.00</vNF></NFe>]]><NFe "),
       "O documento traz uma seção CDATA com marcação, que um documento fiscal não aceita"},
      {"a comment after the note", trocar("</NFe>", "</NFe><!-- <NFe/> -->"),
       "O documento traz um comentário, que um documento fiscal não aceita"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_FALSE(VerificarAssinaturaXML(caso.xml, alvo, erro));
    EXPECT_NE(erro.find(caso.mensagem), std::string::npos) << erro;
  }
}

// What is kept of a verified document is its element serialised from the
// parse: it verifies alone, the namespace it took from around it declared
// on it, and nothing around it (the protocol, plain CDATA text such as an
// NFC-e's QR code, which is no markup) comes along.
TEST(AssinaturaXml, TheVerifiedElementIsKeptSerialisedFromTheParse) {
  TDFeSSL ssl = FachadaDaEmpresa();
  std::string documento = doc::DocumentoNFeProc(2);
  const std::string ns = std::string(" xmlns=\"") + std::string(doc::kNamespace) + "\"";
  const std::size_t inicioNFe = documento.find("<NFe");
  const std::size_t proprio = documento.find(ns, inicioNFe);
  // Erases the namespace declaration only if it lies within NFe's own opening tag; a later match
  // would belong to a descendant. NFe then inherits the namespace from nfeProc, and the next
  // assertion makes sure that a bare <NFe> is really what gets signed.
  if (proprio != std::string::npos && proprio < documento.find('>', inicioNFe)) documento.erase(proprio, ns.size());
  ASSERT_NE(documento.find("<NFe>"), std::string::npos) << documento;
  const std::string assinado = AssinarNFe(ssl, documento);
  // Inserted after signing, but into the protocol, so the digest of infNFe does not change. The
  // CDATA holds a bare "&" and no tag, which sets it apart from the CDATA with markup that the
  // verifier refuses.
  const std::string comCDATA = Trocado(assinado, "</infProt>", "<![CDATA[https://qr.kvt.test/?p=1&x=2]]></infProt>");
  const AlvoAssinatura alvo{.docElement = "NFe", .infElement = "infNFe"};
  std::string erro;
  AssinaturaConferida conferida;
  ASSERT_TRUE(VerificarAssinaturaXML(comCDATA, alvo, erro, &conferida)) << erro;
  // rfind with position 0 can only match at the start, so this tests a prefix: the inherited
  // namespace must now be written on NFe itself.
  EXPECT_EQ(conferida.elemento.rfind("<NFe xmlns=\"" + std::string(doc::kNamespace) + "\"", 0), 0u)
      << conferida.elemento;
  EXPECT_TRUE(conferida.elemento.ends_with("</NFe>"));
  EXPECT_EQ(conferida.elemento.find("protNFe"), std::string::npos);
  AssinaturaConferida deNovo;
  // Verifying the kept element again must give the same text and digest, so serialising is stable
  // and a stored element can be checked later without the document it came from.
  EXPECT_TRUE(VerificarAssinaturaXML(conferida.elemento, alvo, erro, &deNovo)) << erro;
  EXPECT_EQ(deNovo.elemento, conferida.elemento);
  EXPECT_EQ(deNovo.digest, conferida.digest);
  EXPECT_EQ(ElementoSerializadoXML(comCDATA, "NFe"), conferida.elemento);
}

// Digests are bytes: Base64 may be written in lines, and blanks between
// its characters mean nothing.
TEST(AssinaturaXml, DigestsAreComparedAsTheirDecodedBytes) {
  const std::string digest = "q83vEjRWeJCgt1XKlbPqAAAAAAA=";
  struct Caso {
    const char* nome;
    std::string outro;
    bool mesmo;
  };
  const std::vector<Caso> casos = {
      {"the same text", digest, true},
      {"a line break inside", "q83vEjRWeJCg\nt1XKlbPqAAAAAAA=", true},
      {"blanks around and a CR LF inside", "  q83vEjRWeJCg\r\nt1XKlbPqAAAAAAA= ", true},
      {"other bytes", "q83vEjRWeJCgt1XKlbPqAAAAAAE=", false},
      {"no Base64", "q83vEjRWeJCg#t1XKlbPqAAAAAAA=", false},
      {"empty", "", false},
  };
  // Both argument orders are tried, so neither side is taken as the clean one: blanks and line
  // breaks are ignored in either, and bad Base64 is refused in either.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(MesmoDigest(digest, caso.outro), caso.mesmo);
    EXPECT_EQ(MesmoDigest(caso.outro, digest), caso.mesmo);
  }
  // Two empty digests do not match, though their decoded bytes would be equal, so a digest that
  // was never filled in cannot pass as equal to another.
  EXPECT_FALSE(MesmoDigest("", ""));
}

TEST(AssinaturaXml, EachSignersKeyChecksOnlyItsOwnSignaturesWhenBothAreKnown) {
  TDFeSSL empresa = FachadaDaEmpresa();
  TDFeSSL estranho;
  estranho.SetDadosPFX(PkiTeste::Obter().clienteEstranho.DadosPFX());
  estranho.SetSenha(TSenhaProtegida(PkiTeste::kSenhaPFX));
  const std::string daEmpresa = AssinarNFe(empresa, doc::ElementoNFe(1));
  const std::string doEstranho = AssinarNFe(estranho, doc::ElementoNFe(1));
  const std::string certificadoEmpresa = empresa.DadosCertificado().DERBase64;
  const std::string certificadoEstranho = estranho.DadosCertificado().DERBase64;
  const auto trocar = [](std::string texto, const std::string& de, const std::string& para) {
    const std::size_t p = texto.find(de);
    EXPECT_NE(p, std::string::npos);
    if (p != std::string::npos) texto.replace(p, de.size(), para);
    return texto;
  };
  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;  // empty: the signature holds
  };
  // Swapping certificates leaves the digest right and makes only the key wrong. Cutting 8
  // characters removes two whole Base64 groups of 4, so the text still decodes but the certificate
  // ends early, which must be reported as an invalid certificate and not as a bad signature.
  const std::vector<Caso> casos = {
      {"the company's", daEmpresa, ""},
      {"the stranger's", doEstranho, ""},
      {"the company's with the stranger's certificate", trocar(daEmpresa, certificadoEmpresa, certificadoEstranho),
       "SignatureValue"},
      {"the stranger's with the company's certificate", trocar(doEstranho, certificadoEstranho, certificadoEmpresa),
       "SignatureValue"},
      {"the company's certificate cut short",
       trocar(daEmpresa, certificadoEmpresa, certificadoEmpresa.substr(0, certificadoEmpresa.size() - 8)),
       "Certificado Digital da assinatura inválido"},
      {"no certificate at all", trocar(daEmpresa, certificadoEmpresa, "QUJDRA=="),
       "Certificado Digital da assinatura inválido"},
  };
  // Twice: the second round meets both keys already known.
  for (int rodada = 0; rodada < 2; ++rodada) {
    // The first two cases use each signer's key with its own signature before the swapped ones use
    // it with the other's. A key remembered for anything but the certificate in the signature at
    // hand would change a verdict here or in the second round.
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nome) + ", round " + std::to_string(rodada));
      std::string erro;
      // The company's facade checks the stranger's signatures too: the key comes from the
      // document's KeyInfo, not from the certificate loaded in the facade.
      EXPECT_EQ(empresa.VerificarAssinatura(caso.xml, erro, "infNFe"), caso.mensagem.empty()) << erro;
      if (!caso.mensagem.empty()) {
        EXPECT_NE(erro.find(caso.mensagem), std::string::npos) << erro;
      }
    }
  }
}

// A signature that holds says nothing of whose certificate made it: the
// company's own, or one of its CNPJ from an authority the server trusts,
// speaks for the company (an expired one too: the tax authority held the
// dates when it took the document); a certificate of another CNPJ, one
// that signs itself, or one of the company's CNPJ from another authority
// does not.
TEST(AssinaturaXml, TheSignersCertificateSpeaksForTheCompanyOnlyWhenItIsItsOwnOrOfItsCNPJAndTrusted) {
  const PkiTeste& pki = PkiTeste::Obter();
  TDFeSSL empresa = FachadaDaEmpresa();
  struct Caso {
    const char* nome;
    // A reference into the shared PkiTeste object, which has to outlive the table; `autoridades`
    // is the path of the authority file for that case.
    const teste::CertificadoPki& certificado;
    std::string autoridades;
    std::string motivo;  // part of the reason; empty: it speaks for the company
  };
  // The first case gives an authority that did not issue the certificate and still expects
  // acceptance, so the company's own certificate is recognised by itself. For the others both the
  // CNPJ and the issuer count, and the renewed certificate shows it by changing only the authority
  // between its two cases.
  const Caso casos[] = {
      {"the company's own", pki.empresa, pki.autoridadeEstranha.string(), ""},
      {"a renewed one", pki.renovada, pki.autoridade.string(), ""},
      {"an expired one", pki.expirada, pki.autoridade.string(), ""},
      {"a renewed one the trusted authorities did not issue", pki.renovada, pki.autoridadeEstranha.string(),
       "autoridade certificadora confiável"},
      {"the company's CNPJ from another authority", pki.clienteEstranho, pki.autoridade.string(),
       "autoridade certificadora confiável"},
      {"another company's", pki.outraEmpresa, pki.autoridade.string(), "não do CNPJ 12345678000195"},
      {"one that signs itself", pki.propria, pki.autoridade.string(), "QUALQUER UM:99999999000191"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Signed as anyone may sign, whatever the certificate's dates.
    const TCertificadoOpenSSL c =
        TCertificadoOpenSSL::DoPKCS12(caso.certificado.DadosPFX(), TSenhaProtegida(PkiTeste::kSenhaPFX));
    // Signs with the bare certificate and key instead of the facade, so each certificate in the
    // table yields a signature that holds and only AssinanteDaEmpresa is left to tell them apart.
    const std::string assinado = AssinarXML(doc::ElementoNFe(1), {.docElement = "NFe", .infElement = "infNFe"},
                                            dgstSHA1, c.Certificado(), c.Chave());
    std::string erro;
    AssinaturaConferida conferida;
    ASSERT_TRUE(VerificarAssinaturaXML(assinado, {.docElement = "NFe", .infElement = "infNFe"}, erro, &conferida))
        << erro;
    std::string motivo;
    EXPECT_EQ(AssinanteDaEmpresa(conferida.certificado, empresa.Certificado().Certificado(), PkiTeste::kCNPJEmpresa,
                                 caso.autoridades, motivo),
              caso.motivo.empty());
    // For accepted cases `motivo` is empty text to look for, which find reports at position 0, so
    // this line only constrains the refusals.
    EXPECT_NE(motivo.find(caso.motivo), std::string::npos) << motivo;
  }
  std::string motivo;
  // Unreadable bytes give false and a reason instead of an exception, even with no company
  // certificate and no authorities to compare against.
  EXPECT_FALSE(AssinanteDaEmpresa("não é DER", nullptr, PkiTeste::kCNPJEmpresa, {}, motivo));
  EXPECT_EQ(motivo, "o certificado da assinatura não pôde ser lido");
}

TEST(AssinaturaXml, WithoutACertificateNothingIsSigned) {
  // With neither PFX data nor a serial number set, the error speaks of the serial number, the
  // other way of naming a certificate.
  TDFeSSL ssl;
  try {
    ssl.Assinar(doc::ElementoNFe(1), "NFe", "infNFe");
    ADD_FAILURE() << "signed";
  } catch (const EKVTDFeException& e) {
    EXPECT_STREQ(e.what(), "Número de Série do Certificado Digital não especificado !");
  }
  ssl.SetDadosPFX(PkiTeste::Obter().empresa.DadosPFX());
  // A failed opening must leave nothing behind: after the exception CertificadoLido still answers
  // false.
  ssl.SetSenha(TSenhaProtegida("errada"));
  EXPECT_THROW(ssl.Assinar(doc::ElementoNFe(1), "NFe", "infNFe"), EKVTDFeException);
  EXPECT_FALSE(ssl.CertificadoLido());
}

// A signed document as the reader and the signature check read it alike
// (DocumentoComoLido): the forms emitters write a real note in (a
// byte-order mark, a declared Latin-1 holding characters, comments and
// instructions around the root, a comment or CDATA inside, xml:*
// attributes on an ancestor) are read as the signed note, and what lies
// beside the signed element in NFe or evento, unsigned, is refused naming
// it.
constexpr std::string_view kBOM = "\xEF\xBB\xBF";
const AlvoAssinatura kAlvoNFe{.docElement = "NFe", .infElement = "infNFe"};

// The signed nfeProc of the sample note, its infAdic holding accented text.
std::string NotaAssinada() {
  // Signed once, on the first call, and returned by value, so each test can alter its copy without
  // touching the others.
  static const std::string assinada = [] {
    TDFeSSL ssl = FachadaDaEmpresa();
    std::string documento = doc::DocumentoNFeProc(1);
    // The accented text goes in before "</infNFe>" and before signing, so it belongs to the signed
    // element and reading it in the wrong encoding would break the digest.
    const std::size_t fimNFe = documento.find("</infNFe>");
    documento.insert(fimNFe, "<infAdic><infCpl>Açúcar, pão e café</infCpl></infAdic>");
    return ssl.Assinar(documento, "NFe", "infNFe");
  }();
  return assinada;
}

// The text of the document as the reader reads it, verified; the verified
// element in `elemento`. Empty with the reason in `erro` when refused.
bool LidoEVerificado(const std::string& xml, std::string& erro, std::string* elemento = nullptr) {
  AssinaturaConferida conferida;
  // DocumentoComoLido comes first because the verifier refuses comments and instructions that this
  // reading may drop. Both refuse in their own way, by exception or by returning false, and here
  // they end as one result with the reason in `erro`.
  try {
    const std::string lido = DocumentoComoLido(xml);
    if (!VerificarAssinaturaXML(lido, kAlvoNFe, erro, &conferida)) return false;
  } catch (const std::exception& e) {
    erro = e.what();
    return false;
  }
  // Written only on success, so after a refusal the caller's string keeps what it held.
  if (elemento != nullptr) *elemento = conferida.elemento;
  return true;
}

TEST(DocumentoLido, EveryFormEmittersWriteAVerifiedNoteInIsReadAsTheSignedNote) {
  const std::string assinada = NotaAssinada();
  const std::string declaracao = assinada.substr(0, assinada.find("?>") + 2);
  ASSERT_NE(declaracao.find("UTF-8"), std::string::npos) << declaracao;
  // Declaration and body are split after "?>" so that a case can put something between them, where
  // XML allows comments and instructions but nothing before the declaration.
  const std::string corpo = assinada.substr(declaracao.size());
  std::string esperado;
  std::string erro;
  ASSERT_TRUE(LidoEVerificado(assinada, erro, &esperado)) << erro;
  ASSERT_NE(esperado.find("Açúcar, pão e café"), std::string::npos);

  struct Caso {
    const char* nome;
    std::string xml;
  };
  // Each form must give the very same element as the plain note. Two of them declare another
  // encoding while the bytes stay UTF-8, so the declaration must not win over text that is valid
  // UTF-8. Comments and CDATA inside infNFe leave the digest alone because the canonical form
  // omits the first and writes the second as ordinary text.
  const std::vector<Caso> casos = {
      {"a byte-order mark", std::string(kBOM) + assinada},
      {"ISO-8859-1 declared over characters", Trocado(assinada, "UTF-8", "ISO-8859-1")},
      {"a byte-order mark and windows-1252 declared", std::string(kBOM) + Trocado(assinada, "UTF-8", "windows-1252")},
      {"an ERP's comment and a style sheet before the root",
       declaracao + "<!-- gerado pelo ERP --><?xml-stylesheet type=\"text/xsl\" href=\"danfe.xsl\"?>" + corpo},
      {"a comment after the root", assinada + "<!-- <NFe><vNF>1.00</vNF></NFe> -->"},
      {"a comment inside the signed element", Trocado(assinada, "<ide>", "<ide><!-- <nNF>999</nNF> -->")},
      {"CDATA holding markup inside signed text",
       Trocado(assinada, "Açúcar, pão e café", "<![CDATA[Açúcar, pão e café]]>")},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string elemento;
    ASSERT_TRUE(LidoEVerificado(caso.xml, erro, &elemento)) << erro;
    EXPECT_EQ(elemento, esperado);
    EXPECT_EQ(elemento.find("<!--"), std::string::npos);
  }

  // Bytes in the encoding their declaration names are read by it.
  std::string latin1 = Trocado(assinada, "UTF-8", "ISO-8859-1");
  // Here the bytes really are Latin-1 and not valid UTF-8, so the declaration decides. The literal
  // is split after \xFA because the letters "ca" that follow are hexadecimal digits and would be
  // read as part of the escape.
  latin1 = Trocado(latin1, "Açúcar, pão e café", "A\xE7\xFA" "car, p\xE3o e caf\xE9");
  std::string elemento;
  ASSERT_TRUE(LidoEVerificado(latin1, erro, &elemento)) << erro;
  EXPECT_EQ(elemento, esperado);

  // CDATA with markup inside signed text is kept as the escaped text it
  // holds, and still verifies.
  const std::string comMarcacao = Trocado(assinada, "Açúcar, pão e café", "<![CDATA[Açúcar <b>& pão</b>]]>");
  ASSERT_FALSE(LidoEVerificado(comMarcacao, erro));  // the text changed: not the signed note
  // Reading does not judge the signature: the altered text is still read, with "<b>&" turned into
  // "&lt;b&gt;&amp;", so it cannot become elements for a later reader.
  const std::string lido = DocumentoComoLido(comMarcacao);
  EXPECT_NE(lido.find("Açúcar &lt;b&gt;&amp; pão&lt;/b&gt;"), std::string::npos) << lido;
  EXPECT_EQ(lido.find("CDATA"), std::string::npos);
}

TEST(DocumentoLido, AnInstructionInsideTheDocumentIsRefusedNamingIt) {
  const std::string assinada = NotaAssinada();
  struct Caso {
    const char* nome;
    std::string xml;
    std::string mensagem;
  };
  // Unlike the instruction before the root in the test above, one inside the root is refused. The
  // message gives the instruction's target and the element around it, nfeProc when it stands
  // before the note.
  const std::vector<Caso> casos = {
      {"in the signed element", Trocado(assinada, "<ide>", "<ide><?erp <nNF>999</nNF> ?>"),
       "O XML traz a instrução de processamento <?erp?> dentro do elemento ide"},
      {"before the note in nfeProc", Trocado(assinada, "<NFe", "<?x <NFe><vNF>1.00</vNF></NFe> ?><NFe"),
       "O XML traz a instrução de processamento <?x?> dentro do elemento nfeProc"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    try {
      DocumentoComoLido(caso.xml);
      ADD_FAILURE() << "accepted";
    } catch (const MarcacaoRecusada& e) {
      // Compares only the start of the message, so its ending may change without breaking the
      // test.
      EXPECT_EQ(std::string(e.what()).rfind(caso.mensagem, 0), 0u) << e.what();
    }
  }
}

// The canonical form of an element carries the xml:* attributes of the
// elements around it; the element kept carries them as it carries their
// namespaces, and verifies alone.
TEST(DocumentoLido, TheElementKeptCarriesTheXmlAttributesItInherits) {
  TDFeSSL ssl = FachadaDaEmpresa();
  // The attributes go on nfeProc before signing, outside NFe, so the signature covers them only
  // through inheritance by the canonical form of infNFe.
  const std::string documento =
      Trocado(doc::DocumentoNFeProc(1), "<nfeProc", "<nfeProc xml:space=\"preserve\" xml:lang=\"pt-BR\"");
  const std::string assinada = ssl.Assinar(documento, "NFe", "infNFe");
  std::string erro;
  std::string elemento;
  ASSERT_TRUE(LidoEVerificado(assinada, erro, &elemento)) << erro;
  EXPECT_NE(elemento.find("xml:space=\"preserve\""), std::string::npos) << elemento.substr(0, 200);
  EXPECT_NE(elemento.find("xml:lang=\"pt-BR\""), std::string::npos);
  EXPECT_TRUE(VerificarAssinaturaXML(elemento, kAlvoNFe, erro)) << erro;
  // They are part of what was signed.
  EXPECT_FALSE(VerificarAssinaturaXML(SemAtributosDoXml(elemento), kAlvoNFe, erro));
  // The schemas declare no xml:* attribute: what is checked against them
  // is the text without them.
  EXPECT_EQ(SemAtributosDoXml(elemento).find("xml:"), std::string::npos);
}

// Whatever NFe (or evento) holds beside the signed element, the frame its
// layout allows and the Signature is content no signature covers: refused,
// named.
TEST(DocumentoLido, WhatLiesBesideTheSignedElementIsRefusedNamingIt) {
  const std::string assinada = NotaAssinada();
  const std::string falso =
      "<emit><xNome>EMITENTE FALSO</xNome></emit><total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>";
  const std::size_t abre = assinada.find("<NFe");
  const std::size_t fimAbre = assinada.find('>', abre);
  // Cuts right after the ">" of NFe's opening tag, so whatever is put between `antesDoInf` and
  // `resto` becomes the first content of NFe, ahead of infNFe.
  const std::string antesDoInf = assinada.substr(0, fimAbre + 1);
  const std::string resto = assinada.substr(fimAbre + 1);
  const std::string supl = "<infNFeSupl><qrCode>https://qr.kvt.test/?p=1</qrCode><urlChave>https://kvt.test</urlChave>"
                           "</infNFeSupl>";
  struct Caso {
    const char* nome;
    std::string xml;
    std::string nomeado;
  };
  // None of these touches infNFe, so its digest still matches and the signature alone would not
  // object. Elements are named without their prefix: xi:include is reported as "include".
  const std::vector<Caso> casos = {
      {"a fake emitter and total before infNFe", antesDoInf + falso + resto, "o elemento emit"},
      {"loose text", antesDoInf + "TEXTO SOLTO" + resto, "o texto \"TEXTO SOLTO\""},
      {"an extra attribute", Trocado(assinada, "<NFe", "<NFe extra=\"1\""), "o atributo extra"},
      {"an inclusion",
       antesDoInf + "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"falsa.xml\"/>" + resto,
       "o elemento include"},
      {"infNFeSupl after the signature", Trocado(assinada, "</NFe>", supl + "</NFe>"),
       "o elemento infNFeSupl fora de ordem"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string erro;
    // This refusal is an exception of its own type and not a false result, and the whole message
    // is compared, including the allowed order infNFe, infNFeSupl, Signature.
    try {
      VerificarAssinaturaXML(DocumentoComoLido(caso.xml), kAlvoNFe, erro);
      ADD_FAILURE() << "not refused: " << erro;
    } catch (const ConteudoNaoAssinado& e) {
      EXPECT_EQ(std::string(e.what()),
                "O elemento NFe traz " + caso.nomeado +
                    ", que a assinatura não cobre: ele só aceita infNFe, infNFeSupl e Signature, nessa ordem, e nada "
                    "foi gravado.");
    }
  }
  // The frame the layout allows (an NFC-e's infNFeSupl between infNFe and
  // the Signature; blanks) is no refusal: only the signature decides.
  std::string erro;
  // The same infNFeSupl that is refused after the signature is accepted before it. It is added
  // after signing and lies outside infNFe, so the digest is unchanged, and the line break and
  // blanks are not taken for loose text.
  const std::string comSupl = Trocado(assinada, "<Signature", supl + "\n  <Signature");
  EXPECT_TRUE(VerificarAssinaturaXML(DocumentoComoLido(comSupl), kAlvoNFe, erro)) << erro;
}

}  // namespace
}  // namespace kvt::nfe
