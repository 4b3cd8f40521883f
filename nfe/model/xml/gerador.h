#pragma once
// TGerador writes an XML document as text, element by element, without a
// document tree: groups with wGrupo, typed leaf elements with wCampo. It
// checks every value against the lengths and the occurrence its caller
// states and collects each breach as one formatted line in ListaDeAlertas;
// a document writer reports success when that list stayed empty. Writing
// never fails on data: a bad value becomes an alert and is still written.
//
// Every value and attribute is escaped on the way out; the only raw text
// a document receives is a fragment appended with wTexto, and that must be
// well-formed XML.
//
// With a schema (Esquema), every value is also checked against the facets
// of its element or attribute where the groups open so far place it; a
// value the schema refuses raises an alert and is left out, so that no
// document the schema refuses is produced unnoticed.
//
// With a TXT layout (SetLayoutArquivoTXT) the same calls also fill the TXT
// image of the document (imagem_txt.h): each group opened adds the records
// the layout gives it, each field written fills its place in the records of
// the innermost open group that has any. Without a layout nothing of this
// runs.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/currency.h"
#include "core/types/value.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/xml/esquema_facetas.h"
#include "nfe/model/xml/frases_alertas.h"
#include "nfe/model/xml/imagem_txt.h"

namespace kvt::nfe {

// One attribute of a start tag; the writer escapes the value.
struct AtributoXml {
  std::string nome;
  std::string valor;
};
using AtributosXml = std::vector<AtributoXml>;

struct TGeradorOpcoes {
  char DecimalChar = '.';                 // separator of written decimals
  bool SomenteValidar = false;            // check and alert only, write nothing
  bool IdentarXML = false;                // indent elements, end each line with CR LF
  bool RetirarEspacos = true;             // collapse runs of blanks in filtered texts
  bool RetirarAcentos = true;             // remove accents in filtered texts
  int TamanhoIdentacao = 3;               // blanks per indentation level
  bool SuprimirDecimais = false;          // whole decimals without their fraction
  bool TagVaziaNoFormatoResumido = true;  // empty mandatory element as <tag/>
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;                // carried for the configuration; not used here

  bool operator==(const TGeradorOpcoes&) const = default;
};

class TGerador {
 public:
  // The XML written so far; every write appends to it. Document writers
  // clear it before they start.
  std::string ArquivoFormatoXML;
  // The TXT image, finished by gtAjustarRegistros; empty without a layout.
  std::string ArquivoFormatoTXT;
  // Alert lines in the order raised; the writer never clears it.
  std::vector<std::string> ListaDeAlertas;
  TGeradorOpcoes Opcoes;
  // Prefix put before the tag names by wGrupoNFSe and wCampoNFSe.
  std::string Prefixo;
  // Groups left out of the tag path of alerts: items between "|" signs,
  // each matching a start tag (name and attributes as written) that begins
  // with it, for instance "|?xml version|NFe xmlns|infNFe versao|".
  std::string FIgnorarTagNivel;
  // The schema the values are checked against; none when null. The
  // outermost group the schema declares as its root starts the checks.
  const EsquemaFacetas* Esquema = nullptr;

  // Opens or closes a group. `tag` is a name ("emit"), a name after "/"
  // to close the innermost open group ("/emit"), a name before "/" for an
  // empty element ("DigestMethod/") or "?xml" for the XML declaration. The
  // attributes go into the start tag, the empty element or the
  // declaration. With `identar` the group moves the indentation one level.
  // A tag that is no XML name, or an end tag that does not close the
  // innermost open group, is a programming error: std::invalid_argument or
  // std::logic_error.
  void wGrupo(std::string_view tag, std::string_view id = {}, bool identar = true,
              const AtributosXml& atributos = {});

  // Writes one leaf element of kind `tipo`. `ocorrencias` is 1 for a
  // mandatory element (written even when empty; zero numbers written as
  // zero) and 0 for an optional one (left out when empty or zero). `id`,
  // `tag` and `descricao` feed the alerts; the tag is trimmed. With
  // `parseTextoXML` the text passes the XML text filter (options
  // RetirarEspacos and RetirarAcentos, line breaks become ";"); without it
  // the text is only escaped. A date kind given a value that is no
  // date-time throws core::ConversionError.
  void wCampo(TnfeTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
              const core::Value& valor, std::string_view descricao = {}, bool parseTextoXML = true,
              const AtributosXml& atributos = {});
  // The same for money: the decimal kinds use its exact value.
  void wCampo(TnfeTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
              core::Currency valor, std::string_view descricao = {}, bool parseTextoXML = true,
              const AtributosXml& atributos = {});

  // The CNPJ (none or more than 11 digits) or CPF element of a party, from
  // the digits of `cnpjcpf`, zero-filled to 14 or 11 when `preencheZeros`.
  void wCampoCNPJCPF(std::string_view id1, std::string_view id2, std::string_view cnpjcpf,
                     bool obrigatorio = true, bool preencheZeros = true);
  // The CNPJ or CPF element of a Brazilian party (country 1058); an empty
  // mandatory element for any other country.
  void wCampoCNPJ(std::string_view id, std::string_view cnpj, int cPais, bool obrigatorio);
  void wCampoCPF(std::string_view id, std::string_view cpf, int cPais, bool obrigatorio);

  // Formats one alert line with Opcoes.FormatoAlerta and stores it; a blank
  // `alerta` stores nothing.
  void wAlerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view alerta);

  // Each line of ListaDeAlertas, in order, as the sentence a user reads
  // (frases_alertas.h): the field in words, the rule and its bounds. The
  // raw lines are for the log.
  std::vector<std::string> FrasesDosAlertas() const;
  // The alerts as one message for a client: the sentences, one after the
  // other. The raw lines go to the log at the same time, since they name
  // the element a developer looks for.
  std::string MensagemDosAlertas() const;

  // Appends a fragment composed elsewhere (a signature block, a protocol)
  // unchanged. The fragment must be well-formed element content: anything
  // else throws ErroXml and nothing is written.
  void wTexto(std::string_view texto);

  // wGrupo and wCampo with Prefixo put before the tag name.
  void wGrupoNFSe(std::string_view tag, std::string_view id = {}, bool identar = true,
                  const AtributosXml& atributos = {});
  void wCampoNFSe(TnfeTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max,
                  int ocorrencias, const core::Value& valor, std::string_view descricao = {},
                  bool parseTextoXML = true, const AtributosXml& atributos = {});

  // Saves ArquivoFormatoXML (fgXML) or ArquivoFormatoTXT (fgTXT), followed
  // by CR LF, as UTF-8; file errors throw std::runtime_error. Returns true.
  bool SalvarArquivo(const std::filesystem::path& caminhoArquivo, TnfeFormatoGravacao formato = fgXML) const;

  // The start tags of the groups open now, outermost first, each as
  // "<" + tag + ">", without the groups FIgnorarTagNivel names.
  std::string TagNivel() const;
  int NivelIdentacao() const { return nivelIdentacao_; }

  // The TXT layout the image is filled from; none (null) writes no image.
  // Set it before the document's first group.
  void SetLayoutArquivoTXT(std::shared_ptr<const LayoutTXT> layout);
  // The layout's lines; empty without a layout.
  const std::vector<std::string>& LayoutArquivoTXT() const;
  // The identifier of the innermost open group, upper case: the group
  // whose records the next field fills.
  const std::string& IDNivel() const;
  // The next field alone goes to fresh records of group `id`: a field the
  // layout gives a record of its own though the document writes it
  // without a group of its own.
  void gtNivelCampo(std::string_view id);
  // Finishes ArquivoFormatoTXT (ImagemTXT::Texto) with `id` as the
  // document's identifier; nothing without a layout.
  void gtAjustarRegistros(std::string_view id);

 private:
  struct GrupoAberto {
    std::string nome;
    std::string inicio;  // the start tag's text: name and attributes
    bool noCaminho;
    std::string idNivel;        // the group's identifier, upper case
    ImagemTXT::Faixa txt = {};  // the records its opening added
  };
  struct Campo;
  // Where the innermost open group stands in Esquema (null: outside it)
  // and where its last child was found.
  struct PosicaoEsquema {
    const EsquemaFacetas::Elemento* elemento;
    std::size_t cursor;
  };

  void EscreverCampo(const Campo& campo);
  // The TXT hooks of wGrupo and wCampo.
  ImagemTXT::Faixa gtNivel(std::string_view id, std::string_view tag);
  void gtCampo(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view conteudo);
  const EsquemaFacetas::Elemento* ElementoNoEsquema(std::string_view nome);
  // Whether the schema accepts the value; accepted values are remembered,
  // as a document repeats many (codes, units, zeros).
  bool AceitoPeloEsquema(const EsquemaFacetas::TipoSimples* tipo, std::string_view valor);
  AtributosXml AtributosAceitos(const EsquemaFacetas::Elemento* elemento, const AtributosXml& atributos);
  void AlertarRecusa(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view valor);
  // The last alert, while it is a refusal of the schema.
  struct Recusa {
    std::size_t indice;
    std::string id;
    std::string tag;
  };
  void EscreverElemento(std::string_view tag, const AtributosXml& atributos, const std::string* conteudo);
  void EscreverLinha(std::string_view marcacao);
  // One line of markup given in pieces, written one after the other.
  void EscreverMarcacao(std::initializer_list<std::string_view> pecas);

  std::vector<GrupoAberto> gruposAbertos_;
  std::vector<PosicaoEsquema> posicoes_;  // one per open group
  std::optional<Recusa> recusa_;
  // What was known of each alert raised since the list was last empty;
  // callers may clear or rewrite ListaDeAlertas, so a line finds its
  // details by its text.
  std::vector<DetalheAlerta> detalhes_;
  int nivelIdentacao_ = 0;
  std::optional<ImagemTXT> imagem_;
  // Records opened by gtNivelCampo for the next field.
  std::optional<ImagemTXT::Faixa> faixaDoCampo_;
};

}  // namespace kvt::nfe
