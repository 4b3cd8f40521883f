/*
 * Gives the request writers and answer readers their common steps. A writer opens its root, adds
 * fields to Gerador and closes the root, and the closing call takes its result from the alert
 * list. A reader runs its body inside LerProtegido: it makes the root the current group, reads the
 * header and then its own fields, and an exception on the way ends the read as false.
 * TrechosDaResposta cuts passages from the original text beside that parsed reading, so both must
 * walk the same elements in the same order.
 */
#include "nfe/services/messages/mensagens_comum.h"

#include <cstdio>

#include "core/context/request_context.h"
#include "core/text/format.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/trecho_xml.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"

namespace kvt::nfe {
namespace {

// Leitura takes the note whose layout version it asks about; the answers
// ask nothing of it.
const TNFe& NotaSemUso() {
  static const TNFe nota;
  return nota;
}

// An empty text passes, since no character fails, so NSUValido has to test for emptiness itself.
bool SoDigitos(std::string_view texto) {
  for (const char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool NSUValido(std::string_view texto) { return !texto.empty() && texto.size() <= 15 && SoDigitos(texto); }

}  // namespace

TPedidoNFe::TPedidoNFe() : Relogio(core::AgoraLocal) {}

void TPedidoNFe::AbrirRaiz(std::string_view nome, std::string_view versao, bool limpar) {
  if (limpar) Gerador.ArquivoFormatoXML.clear();
  Gerador.wGrupo(nome, {}, true, {{"xmlns", std::string(kNamespaceNFe)}, {"versao", std::string(versao)}});
}

bool TPedidoNFe::FecharRaiz(std::string_view nome) {
  Gerador.wGrupo("/" + std::string(nome));
  return Gerador.ListaDeAlertas.empty();
}

std::string TPedidoNFe::NomeComMomento(std::string_view sufixo) const {
  // The clock is read once so that date and time belong to the same moment, even around midnight.
  // 5 March 2024 at 09:07:02 gives 20240305090702.
  const core::DateTime agora = Relogio();
  const core::DateParts d = agora.Date();
  const core::TimeParts t = agora.Time();
  char digitos[32];
  std::snprintf(digitos, sizeof digitos, "%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, t.hour, t.minute,
                t.second);
  return std::string(digitos) + std::string(sufixo);
}

bool TRespostaNFe::LerProtegido(const std::function<bool(leitura::Leitura&)>& ler) {
  MsgErro.clear();
  try {
    leitura::Leitura l(Leitor, NotaSemUso());
    return ler(l);
  } catch (const std::exception& e) {
    // Nothing is rolled back: the fields a reader assigned before the exception keep what was
    // read.
    MsgErro = e.what();
    return false;
  }
}

TrechosDaResposta::TrechosDaResposta(const std::string& texto, std::string_view raiz)
    : texto_(texto), codificacao_(CodificacaoDeLeitura(texto)) {
  if (const std::optional<TrechoXml> trecho = LocalizarElemento(texto, raiz)) {
    // One past the root's opening bracket, so that the search runs inside the root and cannot find
    // the root itself again. Without a root both offsets stay 0 and Proximo returns nullopt at
    // once.
    posicao_ = trecho->inicio + 1;
    fim_ = trecho->inicio + trecho->tamanho;
  }
}

std::optional<std::string> TrechosDaResposta::Proximo(std::string_view nome, std::string_view declaracoes) {
  if (posicao_ >= fim_) return std::nullopt;
  const std::string_view resto = std::string_view(texto_).substr(posicao_, fim_ - posicao_);
  const std::optional<TrechoXml> trecho = LocalizarElemento(resto, nome);
  if (!trecho) {
    // Uses up the range: after one miss, later calls return nullopt for other names too.
    posicao_ = fim_;
    return std::nullopt;
  }
  // The offset found counts from resto, which starts at the old posicao_. From 100, an element at
  // 20 with length 300 moves the position to 420, just past its end.
  posicao_ += trecho->inicio + trecho->tamanho;
  return TLeitor::ComDeclaracoes(TrechoEmUtf8(resto.substr(trecho->inicio, trecho->tamanho), codificacao_),
                                 declaracoes);
}

namespace resposta {

// Each call moves `trechos` on by one element, so call it exactly once per group, in document
// order. When the text gives no passage, the parsed group is written out instead.
std::string ElementoAutonomo(leitura::Leitura& l, TrechosDaResposta& trechos, std::string_view nome) {
  std::optional<std::string> original = trechos.Proximo(nome, l.Leitor().DeclaracoesHerdadas());
  return original ? std::move(*original) : l.Leitor().GrupoAutonomo();
}

bool Raiz(leitura::Leitura& l, std::string_view nome) {
  return l.Grupo(1, nome) && l.Leitor().NamespaceGrupo() == kNamespaceNFe;
}

std::string Versao(leitura::Leitura& l) { return l.Leitor().AtributoGrupo("versao"); }

void LerCabecalho(leitura::Leitura& l, TRespostaComCabecalho& resposta) {
  resposta.versao = Versao(l);
  resposta.tpAmb = TpAmb(l);
  resposta.verAplic = l.Texto("verAplic");
  resposta.cStat = l.Inteiro("cStat");
  resposta.xMotivo = l.Texto("xMotivo");
}

TnfeTipoAmbiente TpAmb(leitura::Leitura& l, std::string_view tag) {
  TnfeTipoAmbiente tpAmb = taProducao;
  l.Codigo(tag, &StrToTipoAmbiente, tpAmb);
  return tpAmb;
}

std::string NSU(leitura::Leitura& l, std::string_view tag) {
  std::string texto = l.Texto(tag);
  if (!texto.empty() && !NSUValido(texto)) l.Invalido(tag, texto);
  return texto;
}

std::string NSUAtributo(leitura::Leitura& l, std::string_view nome) {
  std::string texto = l.Leitor().AtributoGrupo(nome);
  if (!texto.empty() && !NSUValido(texto)) l.Invalido(nome, texto);
  return texto;
}

}  // namespace resposta

std::optional<std::string> NSUComZeros(std::string_view texto) {
  if (texto.empty()) return std::string(15, '0');
  if (!NSUValido(texto)) return std::nullopt;
  // NSUValido has already limited the size to 15, so the unsigned subtraction cannot wrap. "123"
  // gets twelve zeros in front.
  return std::string(15 - texto.size(), '0') + std::string(texto);
}

}  // namespace kvt::nfe
