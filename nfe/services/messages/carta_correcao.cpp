#include "nfe/services/messages/carta_correcao.h"

#include "nfe/model/codes/chave_acesso.h"
#include "nfe/services/endpoints/servicos_web_nfe.h"
#include "nfe/services/messages/eventos.h"

namespace kvt::nfe::cce {

void TDetEvento::SetxCondUso(std::string_view texto) {
  xCondUso_ = texto.empty() ? std::string(kCondicaoUsoCCe) : std::string(texto);
}

bool TCCeNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  AbrirRaiz("envEvento", Versao);
  Gerador.wCampo(tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  for (TInfEventoCollectionItem& item : Evento) {
    TInfEvento& ev = item.InfEvento;
    // Always a correction letter, whatever tpEvento holds.
    ev.id = escrita_evento::Id("110110", ev.chNFe, ev.nSeqEvento);
    Gerador.wGrupo("evento", {}, true, {{"xmlns", std::string(kNamespaceNFe)}, {"versao", Versao}});
    Gerador.wGrupo("infEvento", {}, true, {{"Id", ev.id}});
    if (ev.id.size() < 54) Gerador.wAlerta("HP07", "ID", "", "ID de carta de correção inválido");
    Gerador.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, ev.cOrgao);
    Gerador.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToStr(ev.tpAmb), "Identificação do Ambiente");
    escrita_evento::Autor(Gerador, ev.CNPJ, "HP10", "HP11");
    Gerador.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, ev.chNFe, "Chave do DFe");
    if (!ValidarChaveAcesso(ev.chNFe)) Gerador.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
    Gerador.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, escrita_evento::DataHora(FusoHorario, ev.cOrgao, ev.dhEvento));
    Gerador.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, ev.tpEvento);
    Gerador.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento);
    Gerador.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, ev.versaoEvento);
    Gerador.wGrupo("detEvento", {}, true, {{"versao", Versao}});
    Gerador.wCampo(tcStr, "HP19", "descEvento", 5, 60, 1, ev.detEvento.descEvento);
    Gerador.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, ev.detEvento.xCorrecao);
    Gerador.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, ev.detEvento.xCondUso());
    Gerador.wGrupo("/detEvento");
    Gerador.wGrupo("/infEvento");
    Gerador.wGrupo("/evento");
  }
  return FecharRaiz("envEvento");
}

std::string TCCeNFe::ObterNomeArquivo() const { return std::to_string(idLote) + "-cce.xml"; }

}  // namespace kvt::nfe::cce
