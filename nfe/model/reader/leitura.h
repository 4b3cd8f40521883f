#pragma once
// Private to the reader: one walk over a note with TLeitor, keeping the
// path of the groups it stands in so that every refusal names the group
// and the tag, and turning each tag's text into the model's types.

#include <array>
#include <string>
#include <string_view>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/xml/leitor.h"

namespace kvt::nfe::leitura {

class Leitura {
 public:
  explicit Leitura(TLeitor& leitor, const TNFe& nfe) : leitor_(leitor), nfe_(nfe) {}

  // Layout version tests: from 3.00 and from 4.00.
  bool DesdeVersao3() const { return nfe_.infNFe.Versao() >= 3; }
  bool DesdeVersao4() const { return nfe_.infNFe.Versao() >= 4; }

  // Makes the first element `tag` inside the group of level `nivel` - 1
  // the group of level `nivel` and the current group. False when absent.
  bool Grupo(int nivel, std::string_view tag);
  // The same for a group the layout requires: its absence is an error.
  void GrupoObrigatorio(int nivel, std::string_view tag);
  // The item-th element `tag` (from 1) inside level `nivel` - 1, for
  // collections read item after item.
  bool Item(int nivel, std::string_view tag, int item);

  // Values of the current group's first element `tag`. An absent element
  // gives an empty text, 0 or the zero date; content that is not of the
  // kind is an error naming the group and the tag.
  std::string Texto(std::string_view tag);
  int Inteiro(std::string_view tag);
  // An integer the group cannot do without.
  int InteiroObrigatorio(std::string_view tag);
  core::Currency Moeda(std::string_view tag);  // rounded to four decimals, halves away from zero
  double Real(std::string_view tag);
  core::DateTime Data(std::string_view tag);  // YYYY-MM-DD
  core::DateTime Hora(std::string_view tag);  // hh:mm:ss
  // YYYY-MM-DDThh:mm:ss, with an optional fraction of a second and an
  // optional UTC offset, which goes into `fuso` ("-03:00"; empty if none).
  core::DateTime DataHora(std::string_view tag, std::string& fuso);
  // Text of CNPJ, or of CPF when that is empty.
  std::string CNPJCPF();
  // Value of an attribute of the current group's element; empty if none.
  std::string Atributo(std::string_view nome);
  int AtributoInteiro(std::string_view nome);

  // A coded field: the member whose code the text is. An absent element
  // gives the member of the empty code when the enumeration has one, and
  // leaves the field as it is otherwise; any other unknown text is an error.
  template <typename E>
  void Codigo(std::string_view tag, E (*conversao)(bool&, std::string_view), E& campo) {
    CodigoDeTexto(tag, Texto(tag), conversao, campo);
  }
  // The same for a code the layout writes as a number ("01" is "1").
  template <typename E>
  void CodigoNumerico(std::string_view tag, E (*conversao)(bool&, std::string_view), E& campo) {
    const std::string texto = Texto(tag);
    CodigoDeTexto(tag, texto.empty() ? texto : std::to_string(NumeroInteiro(tag, texto)), conversao, campo);
  }

  // A coded field that may keep a code of its own. `esquema` is the facet
  // the layout gives the element, as its schema writes it ("1|2|3|4",
  // "[0-9]{2}"): a code no member has but the facet accepts is kept as the
  // field's text; only a code the facet refuses is an error.
  template <typename E>
  void Codigo(std::string_view tag, E (*conversao)(bool&, std::string_view), CodigoNFe<E>& campo,
              std::string_view esquema) {
    CodigoDoEsquema(tag, Texto(tag), conversao, campo, esquema);
  }
  template <typename E>
  void CodigoNumerico(std::string_view tag, E (*conversao)(bool&, std::string_view), CodigoNFe<E>& campo,
                      std::string_view esquema) {
    const std::string texto = Texto(tag);
    const std::string numero = texto.empty() ? texto : std::to_string(NumeroInteiro(tag, texto));
    bool ok = false;
    const E membro = conversao(ok, numero);
    if (ok) {
      campo = membro;
    } else {
      CodigoDoEsquema(tag, texto, conversao, campo, esquema);
    }
  }

  // A code kept as text: empty when absent, an error when `esquema` (the
  // element's facet) refuses it.
  std::string TextoCodificado(std::string_view tag, std::string_view esquema);

  [[noreturn]] void Invalido(std::string_view tag, std::string_view conteudo) const;
  [[noreturn]] void FaltaGrupo(int nivel, std::string_view tag) const;
  [[noreturn]] void FaltaTag(std::string_view tag) const;

  TLeitor& Leitor() { return leitor_; }

 private:
  struct Nivel {
    std::string caminho;  // "NFe/infNFe/det[2]/prod", for the messages
  };

  bool Extrair(int nivel, std::string_view tag, int item, bool comIndice, bool procurar);
  int NumeroInteiro(std::string_view tag, std::string_view texto) const;
  [[noreturn]] void CodigoInvalido(std::string_view tag, std::string_view texto) const;

  template <typename E>
  void CodigoDeTexto(std::string_view tag, const std::string& texto, E (*conversao)(bool&, std::string_view),
                     E& campo) {
    bool ok = false;
    const E membro = conversao(ok, texto);
    if (ok) {
      campo = membro;
    } else if (!texto.empty()) {
      CodigoInvalido(tag, texto);
    }
  }

  template <typename E>
  void CodigoDoEsquema(std::string_view tag, const std::string& texto, E (*conversao)(bool&, std::string_view),
                       CodigoNFe<E>& campo, std::string_view esquema) {
    bool ok = false;
    const E membro = conversao(ok, texto);
    if (ok) {
      campo = membro;
    } else if (!texto.empty()) {
      if (!AceitoPeloEsquema(texto, esquema)) CodigoInvalido(tag, texto);
      campo.SetTextoNaoTabelado(texto);
    }
  }
  static bool AceitoPeloEsquema(const std::string& texto, std::string_view esquema);

  TLeitor& leitor_;
  const TNFe& nfe_;
  std::array<Nivel, TLeitor::kNivelMaximo + 1> niveis_{};
  int atual_ = 0;
};

// The fields of an authority's protocol (infProt) into `p`, any object
// with the protocol's fields (TProcNFe, a batch result's item): read from
// the current group, protNFe or infProt alike.
template <typename Protocolo>
void LerCamposProtocolo(Leitura& l, Protocolo& p) {
  l.Codigo("tpAmb", StrToTipoAmbiente, p.tpAmb);
  p.verAplic = l.Texto("verAplic");
  p.chNFe = l.Texto("chNFe");
  p.dhRecbto = l.DataHora("dhRecbto", p.dhRecbtoFuso);
  p.nProt = l.Texto("nProt");
  p.digVal = l.Texto("digVal");
  p.cStat = l.Inteiro("cStat");
  p.xMotivo = l.Texto("xMotivo");
}

// The groups of a note in reading order; each reads into `nfe`.
void LerCabecalho(Leitura& leitura, TNFe& nfe);  // ide to autXML
void LerItens(Leitura& leitura, TNFe& nfe);      // every det
void LerImpostos(Leitura& leitura, const TNFe& nfe, TDetCollectionItem& det);
void LerRodape(Leitura& leitura, TNFe& nfe);  // total to cana, infNFeSupl

}  // namespace kvt::nfe::leitura
