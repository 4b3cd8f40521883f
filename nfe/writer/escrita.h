#pragma once
// Shared by the group writers of TNFeW (this folder only): what every
// group needs to know while one document is written, and the small field
// helpers they all use.

#include <string>
#include <string_view>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/text/fuso_horario.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/writer/opcoes_nfe_w.h"

namespace kvt::nfe::escrita {

// The writer's rules, as frases_alertas.h turns them into sentences.
using ::kvt::nfe::kConteudoInvalido;
using ::kvt::nfe::kMaiorQueMaximo;
using ::kvt::nfe::kNenhumValor;

struct Contexto {
  TGerador& g;
  const TNFe& nfe;
  const nfeNFeW::TGeradorOpcoes& opcoes;
  const TTimeZoneConf& fuso;
  core::DateTime hoje;
  double versao;  // layout version, 2.00 when unset
  bool usarDe4;   // rates with four decimals

  // "From layout v": the version is held as a double, so 3.10 may arrive
  // as 3.0999999...
  bool Desde(double v) const { return versao + 1e-9 >= v; }
  bool Homologacao() const { return nfe.Ide.tpAmb == taHomologacao; }

  // A rate: four decimals (length 1-7) from layout 3.10, two (1-5) before.
  void Taxa(std::string_view id, std::string_view tag, int ocorrencias, core::Currency valor,
            std::string_view descricao) const;

  // "Número de ocorrências maior que o máximo permitido - Máximo N" when
  // `quantidade` exceeds `maximo`.
  void AlertaOcorrencias(std::size_t quantidade, std::size_t maximo, std::string_view id, std::string_view tag,
                         std::string_view descricao) const;

  // A date-time of the document with its UTC offset: the offset read with
  // it when the model kept one, else the state's offset by the setting.
  std::string DataHoraComFuso(core::DateTime dataHora, std::string_view fusoLido) const;
};

// The digits of a text.
std::string Digitos(std::string_view texto);
// Not blank after trimming.
bool Preenchido(std::string_view texto);
inline bool Positivo(core::Currency valor) { return valor > core::Currency(); }
inline core::Value Data(core::DateTime data) { return core::Value::Timestamp(data); }

// The group writers, each in the file of its part of the document.
void GerarIde(Contexto& e);
void GerarEmit(Contexto& e);
void GerarAvulsa(Contexto& e);
void GerarDest(Contexto& e);
void GerarRetirada(Contexto& e);
void GerarEntrega(Contexto& e);
void GerarAutXML(Contexto& e);
void GerarDet(Contexto& e);
void GerarProdutosEspecificos(Contexto& e, const TProd& prod);
void GerarImposto(Contexto& e, const TDetCollectionItem& item);
void GerarICMS(Contexto& e, const TICMS& icms);
// The suffix of the inner ICMS group of a CST ("00", "Part", "ST"...;
// empty for the situations the layout has no group for).
std::string SufixoGrupoICMS(TnfeCSTIcms cst, double versao);
void GerarIPI(Contexto& e, const TDetCollectionItem& item);
void GerarII(Contexto& e, const TDetCollectionItem& item);
void GerarPIS(Contexto& e, const TPIS& pis);
void GerarPISST(Contexto& e, const TPISST& pisst);
void GerarCOFINS(Contexto& e, const TCOFINS& cofins);
void GerarCOFINSST(Contexto& e, const TCOFINSST& cofinsst);
void GerarISSQN(Contexto& e, const TISSQN& issqn);
void GerarICMSUFDest(Contexto& e, const TICMSUFDest& uf);
void GerarImpostoDevol(Contexto& e, const TDetCollectionItem& item);
void GerarTotal(Contexto& e);
void GerarTransp(Contexto& e);
void GerarCobr(Contexto& e);
void GerarPag(Contexto& e);
void GerarInfIntermed(Contexto& e);
void GerarInfAdic(Contexto& e);

// obsCont and obsFisco, of the note and of an item: free fields named by an
// attribute.
struct CamposObservacao {
  std::string_view grupo, idGrupo, idCampo, idTexto, descricao;
  bool aparaNome;  // obsFisco trims the name it writes, obsCont does not
};
void GerarObservacao(Contexto& e, const CamposObservacao& c, const TobsContCollectionItem& obs);
void GerarExporta(Contexto& e);
void GerarCompra(Contexto& e);
void GerarCana(Contexto& e);
void GerarInfRespTec(Contexto& e);
void GerarInfSolicNFF(Contexto& e);

// Whether the IPI group of an item is written (the rules of GerarIPI);
// the writer sets an empty cEnq to "999" in the model for those items.
bool IPISeraGerado(const TNFe& nfe, const nfeNFeW::TGeradorOpcoes& opcoes, const TIPI& ipi);
// Whether an item counts as a service (ISSQN instead of ICMS and II).
bool ItemDeServico(const TImposto& imposto, double versao);

}  // namespace kvt::nfe::escrita
