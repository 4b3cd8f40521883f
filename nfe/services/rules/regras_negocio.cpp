/*
 * Runs the check of one note and builds its error text. ValidarRegrasdeNegocios puts the note, the
 * settings and one clock reading into a context, then passes it with a single ErrosRegras through
 * the document's rules and afterwards those of items, totals and payments. A broken rule only adds
 * a sentence to that collector, so the run goes on after the first failure.
 */
#include "nfe/services/rules/regras_negocio.h"

#include "nfe/services/settings/configuracoes_nfe.h"

namespace kvt::nfe {

void ErrosRegras::Adicionar(std::string_view mensagem) {
  // A text the authority ends in a space has its full stop after the
  // words; a few texts end in their own full stop already.
  while (mensagem.ends_with(' ')) mensagem.remove_suffix(1);
  if (!texto_.empty()) texto_ += ' ';
  texto_ += mensagem;
  // Both "total da NF. " and "total da NF" end up as "total da NF.".
  if (!mensagem.ends_with('.')) texto_ += '.';
}

void ErrosRegras::AdicionarNaPosicao(std::string_view mensagem, int posicao) {
  if (!texto_.empty()) texto_ += ' ';
  texto_ += mensagem;
  texto_ += std::to_string(posicao);
  texto_ += "].";
}

bool RegraAplicaAoModelo(EscopoRegra escopo, int modelo) {
  switch (escopo) {
    case EscopoRegra::Todos: return true;
    case EscopoRegra::NFe: return modelo == 55;
    case EscopoRegra::NFCe: return modelo == 65;
  }
  return false;
}

void AplicarRegras(std::span<const Regra> regras, const ContextoRegras& contexto, ErrosRegras& erros) {
  for (const Regra& regra : regras) {
    // The scope is tested first, so a rule's function is not called for a model it does not cover.
    if (RegraAplicaAoModelo(regra.Escopo, contexto.Modelo) && regra.Quebrada(contexto)) erros.Adicionar(regra.Mensagem);
  }
}

std::string ValidarRegrasdeNegocios(const TNFe& NFe, const TConfiguracoesNFe& configuracoes, core::DateTime agora) {
  // Filled by position, so the values must keep the order of the fields in ContextoRegras.
  const ContextoRegras contexto{NFe,
                                configuracoes.WebServices().UFCodigo(),
                                configuracoes.WebServices().Ambiente(),
                                configuracoes.Geral().FormaEmissao(),
                                agora + 300 * core::DateTime::kSecond,
                                NFe.infNFe.Versao(),
                                NFe.Ide.modelo};
  ErrosRegras erros;
  ValidarRegrasDocumento(contexto, erros);
  ValidarRegrasItensTotaisPagamentos(contexto, erros);
  if (erros.Vazio()) return {};
  return "Erro(s) nas Regras de negócios da nota " + std::to_string(NFe.Ide.nNF) + ": " + erros.Texto();
}

}  // namespace kvt::nfe
