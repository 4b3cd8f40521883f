#pragma once
// The TXT image of a document: one line per record, the record's
// identifier followed by its values, each after a "|". Other programs
// import notes in this form. TGerador fills it in the same pass as the XML,
// from a layout that says which group of the document adds which records
// and which fields each record carries, in order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvt::nfe {

// A layout read from its text. Each line: "<" group ">", blanks, the
// record's identifier, then for each item "|" and either a field name
// followed by the place mark "¨" or a fixed value; "^ID^" in a fixed value
// stands for the document's identifier. The group is the identifier the
// writer opens it with, followed by a blank and the group's tag where one
// identifier opens two different groups ("L01 ARMA"). Names compare
// ignoring ASCII case; empty or malformed lines add nothing.
class LayoutTXT {
 public:
  static constexpr std::string_view kMarcaCampo = "\xC2\xA8";  // "¨"

  struct Item {
    std::string texto;  // the field name in upper case, or the fixed value
    bool campo;
  };
  struct Registro {
    std::string identificador;  // as the image writes it (see RotuloDoRegistro)
    std::string tagGrupo;       // upper case; empty: any group of the identifier
    std::vector<Item> itens;
    std::size_t campos = 0;
  };

  explicit LayoutTXT(std::string_view texto);

  const std::vector<std::string>& Linhas() const { return linhas_; }
  const std::vector<Registro>& Registros() const { return registros_; }
  // The records of the groups of identifier `id` (upper case), in layout
  // order; null when there are none.
  const std::vector<std::uint32_t>* RegistrosDoGrupo(std::string_view id) const;

 private:
  void LerLinha(std::string_view linha);

  std::vector<std::string> linhas_;
  std::vector<Registro> registros_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> porGrupo_;
};

// The record identifier as the image shows it: the layout's text is upper
// case, so the final letter of an identifier such as "C02A" returns to lower
// case ("C02a"); two-letter identifiers, those ending in a digit and the
// header "NOTA FISCAL" stay as they are.
std::string RotuloDoRegistro(std::string_view identificador);

// The image while a document is written: records added as their groups
// open, fields filled as they are written.
class ImagemTXT {
 public:
  // Records [inicio, fim) of the image.
  struct Faixa {
    std::uint32_t inicio = 0;
    std::uint32_t fim = 0;
    bool Vazia() const { return inicio == fim; }
  };

  explicit ImagemTXT(std::shared_ptr<const LayoutTXT> layout) : layout_(std::move(layout)) {}

  const LayoutTXT& Layout() const { return *layout_; }
  // Appends a fresh copy of every record of group `id` and tag `tag`.
  Faixa Abrir(std::string_view id, std::string_view tag);
  // Fills, in every record of `faixa` that carries field `tag`, its first
  // place still empty. The identifier of the first record filled, or empty.
  std::string_view Preencher(Faixa faixa, std::string_view tag, std::string_view conteudo);
  // The finished image: records never filled left out, "^ID^" replaced by
  // `id`, places never filled left bare, lines joined by CR LF.
  std::string Texto(std::string_view id) const;

 private:
  struct RegistroImagem {
    std::uint32_t registro;  // index into the layout's records
    std::uint32_t valores;   // first of its values in valores_
    bool preenchido = false;
  };
  std::shared_ptr<const LayoutTXT> layout_;
  std::vector<RegistroImagem> registros_;
  std::vector<std::string> valores_;  // one per field of each record
  std::vector<bool> preenchidos_;     // whether each of those was filled
};

}  // namespace kvt::nfe
