/*
 * Builds an envEvento batch in which each item of Evento becomes one evento group with a
 * correction letter. For each item the identifier is computed first, then the shared event helpers
 * write the common fields and open the detail, and the letter's own fields follow before the
 * groups are closed.
 */
#include "nfe/services/messages/carta_correcao.h"

#include "nfe/services/messages/eventos.h"

namespace kvt::nfe::cce {

void TDetEvento::SetxCondUso(std::string_view texto) {
  // Only an empty text is replaced; one made of blanks is stored as it is.
  xCondUso_ = texto.empty() ? std::string(kCondicaoUsoCCe) : std::string(texto);
}

bool TCCeNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  AbrirRaiz("envEvento", Versao);
  Gerador.wCampo(tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  // Taken by non-const reference because the computed id is stored back into the caller's item.
  for (TInfEventoCollectionItem& item : Evento) {
    TInfEvento& ev = item.InfEvento;
    // Always a correction letter, whatever tpEvento holds.
    ev.id = escrita_evento::Id("110110", ev.chNFe, ev.nSeqEvento);
    // Leaves the evento and its detail group open: the fields below go inside the detail, and
    // FecharDetalhe must run before evento is closed.
    escrita_evento::AbrirEvento(Gerador, {.versao = Versao,
                                          .id = ev.id,
                                          .alertaId = "ID de carta de correção inválido",
                                          .cOrgao = ev.cOrgao,
                                          .tpAmb = ev.tpAmb,
                                          .autor = ev.CNPJ,
                                          .chNFe = ev.chNFe,
                                          .dhEvento = escrita_evento::DataHora(FusoHorario, ev.cOrgao, ev.dhEvento),
                                          .tpEvento = ev.tpEvento,
                                          .nSeqEvento = ev.nSeqEvento,
                                          .verEvento = ev.versaoEvento});
    Gerador.wCampo(tcStr, "HP19", "descEvento", 5, 60, 1, ev.detEvento.descEvento);
    Gerador.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, ev.detEvento.xCorrecao);
    escrita_evento::CondicaoUso(Gerador, ev.detEvento.xCondUso());
    escrita_evento::FecharDetalhe(Gerador);
    Gerador.wGrupo("/evento");
  }
  return FecharRaiz("envEvento");
}

// A batch numbered 7 gives "7-cce.xml".
std::string TCCeNFe::ObterNomeArquivo() const { return std::to_string(idLote) + "-cce.xml"; }

}  // namespace kvt::nfe::cce
