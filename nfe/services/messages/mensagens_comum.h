#pragma once
// What every request writer and answer reader of the tax authorities'
// messages shares.
//
// A writer fills its own TGerador: the root in the NF-e namespace with the
// service's version, then each field checked by the generator; a breach is
// an alert line and GerarXML returns false, the text being written anyway.
//
// A reader looks into its TLeitor's parsed text for its root element by
// local name in the NF-e namespace, wherever it stands (a SOAP envelope, a
// processed-document file), and reads every field as the first element of
// that name inside the root, at any depth, letter case ignored. Values are
// decoded once, by the parser; date-times keep the UTC offset they were
// written with; a code the schema allows but the project's tables do not
// name yet is kept as its text. A value the schema would refuse, a text
// that is not acceptable XML (malformed, with a DTD, too large) or a
// missing root makes LerXml false, with the reason in MsgErro.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/reader/leitura.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/model/xml/leitor.h"

namespace kvt::nfe {

using RelogioMensagem = std::function<core::DateTime()>;

// The facets the schemas give coded elements of the answers.
namespace esquema_mensagens {
inline constexpr std::string_view kTpEvento = "[0-9]{6}";
}  // namespace esquema_mensagens

// Base of the request writers.
class TPedidoNFe {
 public:
  // The request after GerarXML, and its alerts.
  TGerador Gerador;
  // The clock of the file names; the machine's local clock by default.
  RelogioMensagem Relogio;

  TPedidoNFe();

 protected:
  // Empties the text (unless `limpar` is false) and opens the root `nome`
  // with the NF-e namespace and `versao`, as the services pass it.
  void AbrirRaiz(std::string_view nome, std::string_view versao, bool limpar = true);
  // Closes the root; true when no alert was raised.
  bool FecharRaiz(std::string_view nome);
  // The present moment as 14 digits (YYYYMMDDhhmmss) followed by `sufixo`.
  std::string NomeComMomento(std::string_view sufixo) const;
};

// Base of the answer readers.
class TRespostaNFe {
 public:
  // The caller puts the answer into it (SetArquivo) before LerXml.
  TLeitor Leitor;
  // Why the last read returned false; empty after a successful one.
  std::string MsgErro;

 protected:
  // Runs `ler` and turns any error into false with its message in MsgErro.
  bool LerProtegido(const std::function<bool(leitura::Leitura&)>& ler);
};

// The elements an answer passes on (protocols, events) as the answer's text
// holds them, found one after the other inside its root: what the
// authority signed travels in its own bytes, and cutting them out costs far
// less than writing the parsed element out again.
class TrechosDaResposta {
 public:
  // `texto` must outlive this object and be the text the reader parsed.
  TrechosDaResposta(const std::string& texto, std::string_view raiz);
  // The next element `nome` after the one given before, in UTF-8, with
  // `declaracoes` (the namespaces it inherits) put into its start tag.
  // nullopt when the text holds no further one.
  std::optional<std::string> Proximo(std::string_view nome, std::string_view declaracoes);

 private:
  const std::string& texto_;
  std::string codificacao_;
  std::size_t posicao_ = 0;
  std::size_t fim_ = 0;
};

// The fields most answers open with.
class TRespostaComCabecalho : public TRespostaNFe {
 public:
  std::string versao;  // the root's attribute versao
  TnfeTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
};

// Reading helpers over leitura::Leitura for the answers.
namespace resposta {

// Makes the first element `nome` of the whole answer the group of level 1
// when it stands in the NF-e namespace. False when there is none; an
// element of that name in another namespace is not the answer.
bool Raiz(leitura::Leitura& l, std::string_view nome);
// The root's own attribute versao (that of the current group).
std::string Versao(leitura::Leitura& l);
// The fields every answer opens with: the root's versao, tpAmb, verAplic,
// cStat and xMotivo.
void LerCabecalho(leitura::Leitura& l, TRespostaComCabecalho& resposta);
// tpAmb of the current group: taProducao when absent.
TnfeTipoAmbiente TpAmb(leitura::Leitura& l, std::string_view tag = "tpAmb");
// An NSU: up to 15 digits, kept as written; anything else is refused.
std::string NSU(leitura::Leitura& l, std::string_view tag);
// An NSU attribute of the current group's element, checked the same way.
std::string NSUAtributo(leitura::Leitura& l, std::string_view nome);
// The current group (the next element `nome` of `trechos`) as a document
// of its own: its original text with the namespaces it inherits declared.
std::string ElementoAutonomo(leitura::Leitura& l, TrechosDaResposta& trechos, std::string_view nome);

}  // namespace resposta

// The digits of `texto`, brought to 15 with zeros on the left when it is
// an NSU: digits only, 1 to 15 of them. An empty text is NSU 0. Anything
// else is no NSU: std::nullopt.
std::optional<std::string> NSUComZeros(std::string_view texto);

}  // namespace kvt::nfe
