/*
 * Gives the group writers their rates, occurrence alerts, dated texts and blank tests, with
 * layout, setting and generator taken from the context they share.
 */
#include "nfe/writer/escrita.h"

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/text/data_hora.h"

namespace kvt::nfe::escrita {

void Contexto::Taxa(std::string_view id, std::string_view tag, int ocorrencias, core::Currency valor,
                    std::string_view descricao) const {
  if (usarDe4) {
    g.wCampo(tcDe4, id, tag, 1, 7, ocorrencias, valor, descricao);
  } else {
    g.wCampo(tcDe2, id, tag, 1, 5, ocorrencias, valor, descricao);
  }
}

void Contexto::AlertaOcorrencias(std::size_t quantidade, std::size_t maximo, std::string_view id,
                                 std::string_view tag, std::string_view descricao) const {
  // The limit itself passes: 10 of 10 is silent, 11 alerts, and nothing is cut from the list.
  if (quantidade <= maximo) return;
  g.wAlerta(id, tag, descricao,
            "Número de ocorrências maior que o máximo permitido - Máximo " + std::to_string(maximo));
}

std::string Contexto::DataHoraComFuso(core::DateTime dataHora, std::string_view fusoLido) const {
  // The date-time goes into the lookup beside the state, so the offset is asked for per date; one
  // read with the document is appended as it stands.
  const std::string fusoDaNota =
      fusoLido.empty() ? ObterFusoHorarioUF(fuso, CodigoUFParaSigla(nfe.Ide.cUF), dataHora) : std::string(fusoLido);
  return DataHoraParaTextoISO(dataHora) + fusoDaNota;
}

std::string Digitos(std::string_view texto) { return core::SomenteNumeros(texto, false); }

bool Preenchido(std::string_view texto) { return !core::TrimView(texto).empty(); }

}  // namespace kvt::nfe::escrita
