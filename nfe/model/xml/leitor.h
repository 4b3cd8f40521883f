#pragma once
// TLeitor reads values out of an XML document by tag name. A reader narrows
// the document step by step: rExtrai finds a group inside the group of the
// level above and makes it the current group and the group of its own
// level; rCampo and rAtributo then read single values of the current group.
//
// The document is parsed once, with the guarded settings of AnalisarXml,
// so every value is decoded exactly once and no text inside a value can
// pass for a tag. A malformed document throws ErroXml at the first look-up.

#include <cstddef>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "core/types/value.h"
#include "nfe/model/codes/documento.h"

namespace kvt::nfe {

class TLeitor {
 public:
  static constexpr int kNivelMaximo = 10;

  TLeitor();
  ~TLeitor();
  TLeitor(const TLeitor&) = delete;
  TLeitor& operator=(const TLeitor&) = delete;

  // The whole document. Setting it forgets every level and the current group.
  const std::string& Arquivo() const { return arquivo_; }
  void SetArquivo(std::string texto);

  // Loads a UTF-8 file or stream (a byte-order mark is accepted, not
  // required) into Arquivo. File errors and a text above kTamanhoMaximoXml
  // throw std::runtime_error. Returns true.
  bool CarregarArquivo(const std::filesystem::path& caminhoArquivo);
  bool CarregarArquivo(std::istream& stream);

  // Makes the whole document the current group.
  void SelecionarDocumento();

  // The current group's element as XML text; the whole document after
  // SelecionarDocumento; empty after an rExtrai that found nothing.
  std::string Grupo() const;

  // Finds the item-th element `tagInicio` (1 for the first, in document
  // order) inside the group of level `nivel` - 1 (level 0 is the whole
  // document) and makes it the group of level `nivel` and the current
  // group. Names match the element's name with or without its prefix,
  // letter case counting. When nothing is found it returns false, the
  // current group becomes empty and the level keeps its group. `tagFim`
  // exists for the callers that name the end tag: it must be empty or the
  // same name (std::invalid_argument otherwise). A level outside 1 to 10
  // throws std::out_of_range.
  bool rExtrai(int nivel, std::string_view tagInicio, std::string_view tagFim = {}, int item = 1);

  // The value of the first element `tag` of the current group (letter case
  // ignored), read as kind `tipo`. The value is the element's text, with
  // the text of any elements inside it, decoded once by the parser and
  // trimmed; tcStr and tcEsp therefore read alike. With `tagParada`, an element that comes
  // after the start of the first element `tagParada` counts as absent. An
  // absent element gives an empty text, 0 or the zero date. Content that
  // is not of its kind throws core::ConversionError, "Tag <TAG> com
  // conteúdo inválido. " followed by the content, except for the decimal
  // kinds, which read such content as 0. tcBoolStr, tcStrOrig and tcNumStr
  // are not readable kinds and always throw.
  core::Value rCampo(TnfeTipoCampo tipo, std::string_view tag, std::string_view tagParada = {});

  // The text of element CNPJ of the current group, or of CPF when that is
  // empty.
  std::string rCampoCNPJCPF(std::string_view tagParada = {});

  // The current group's element as a document of its own: the namespaces
  // it uses from the elements around it declared on it, so that the text
  // means what it meant inside the whole document. Empty when there is no
  // current group; the whole document after SelecionarDocumento.
  std::string GrupoAutonomo() const;

  // The declarations (' xmlns="..."', ' xmlns:p="..."') of the namespaces
  // that the current group's elements and attributes take from the
  // elements around it; empty when it declares all it uses.
  std::string DeclaracoesHerdadas() const;
  // `elemento` (an element's text) with `declaracoes` put into its start
  // tag, after its name.
  static std::string ComDeclaracoes(std::string elemento, std::string_view declaracoes);

  // The namespace of the current group's element; empty when it has none
  // or there is no current group.
  std::string NamespaceGrupo() const;

  // The attribute `atributo` of the current group's own element, trimmed;
  // empty when it has none (the elements inside it are not searched).
  std::string AtributoGrupo(std::string_view atributo) const;

  // The value of the first attribute `atributo` in the current group (the
  // group's own element first, then its descendants in document order),
  // trimmed; empty when there is none. `atributo` may end in "=" and may
  // name its element before a blank ("Reference URI="). With `tag`, the
  // search starts at the first element `tag` when there is one.
  std::string rAtributo(std::string_view atributo, std::string_view tag = {});

  // 1-based character position of the last occurrence of `subTexto` in
  // `texto`; 0 when none.
  static std::size_t PosLast(std::string_view subTexto, std::string_view texto);

 private:
  struct Estado;

  Estado& Documento();

  std::string arquivo_;
  std::unique_ptr<Estado> estado_;
};

}  // namespace kvt::nfe
