/*
 * Parses a record layout and builds from it the pipe-separated text of one document. LayoutTXT
 * turns each usable layout line into a Registro and indexes it by group identifier. ImagemTXT then
 * works in steps: Abrir copies the records of a group and hands back their Faixa, Preencher puts
 * values into that Faixa, and Texto joins the result. A record in the image points to its model by
 * index and to its values by an offset into valores_, which grows in step with preenchidos_.
 */
#include "nfe/model/xml/imagem_txt.h"

#include <cctype>

#include "core/text/ascii.h"

namespace kvt::nfe {

std::string RotuloDoRegistro(std::string_view identificador) {
  std::string rotulo(identificador);
  // The casts matter: a byte above 127 passed to isupper or tolower as a negative char is
  // undefined behaviour.
  if (rotulo.size() >= 3 && rotulo != "NOTA FISCAL" && std::isupper(static_cast<unsigned char>(rotulo.back()))) {
    rotulo.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(rotulo.back())));
  }
  return rotulo;
}

LayoutTXT::LayoutTXT(std::string_view texto) {
  // CR, LF and CR LF each end a line.
  std::size_t inicio = 0;
  // With <=, a text ending in a line break gets one last round over an empty line, which is
  // skipped.
  while (inicio <= texto.size()) {
    const std::size_t fim = texto.find_first_of("\r\n", inicio);
    const std::string_view linha = texto.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio);
    if (!linha.empty()) {
      linhas_.emplace_back(linha);
      LerLinha(linha);
    }
    if (fim == std::string_view::npos) break;
    inicio = fim + (texto.compare(fim, 2, "\r\n") == 0 ? 2 : 1);
  }
}

void LayoutTXT::LerLinha(std::string_view linha) {
  const std::size_t abre = linha.find('<');
  const std::size_t fecha = linha.find('>');
  if (abre != 0 || fecha == std::string_view::npos) return;
  // Kept in upper case because Abrir looks the group up by an upper-cased identifier.
  const std::string grupo = core::UpperAscii(core::TrimView(linha.substr(1, fecha - 1)));
  const std::size_t branco = grupo.find(' ');
  const std::string id = grupo.substr(0, branco);
  if (id.empty()) return;

  const std::string_view resto = linha.substr(fecha + 1);
  const std::size_t barra = resto.find('|');
  Registro registro;
  registro.identificador = RotuloDoRegistro(core::TrimView(resto.substr(0, barra)));
  if (registro.identificador.empty()) return;
  if (branco != std::string::npos) registro.tagGrupo = std::string(core::TrimView(grupo.substr(branco + 1)));
  // Each "|" opens an item, so a final "|" adds an empty fixed value. "B|cUF¨|1" gives the field
  // CUF and the fixed value "1", with campos at 1.
  for (std::size_t pos = barra; pos != std::string_view::npos && pos < resto.size();) {
    const std::size_t proxima = resto.find('|', pos + 1);
    std::string_view item = resto.substr(pos + 1, proxima == std::string_view::npos ? proxima : proxima - pos - 1);
    pos = proxima;
    const bool campo = item.ends_with(kMarcaCampo);
    if (campo) item.remove_suffix(kMarcaCampo.size());
    registro.itens.push_back({campo ? core::UpperAscii(core::TrimView(item)) : std::string(item), campo});
    if (campo) ++registro.campos;
  }
  // The size before the push is the index the record is about to get, so this line must come
  // first.
  porGrupo_[id].push_back(static_cast<std::uint32_t>(registros_.size()));
  registros_.push_back(std::move(registro));
}

const std::vector<std::uint32_t>* LayoutTXT::RegistrosDoGrupo(std::string_view id) const {
  const auto achado = porGrupo_.find(std::string(id));
  return achado == porGrupo_.end() ? nullptr : &achado->second;
}

ImagemTXT::Faixa ImagemTXT::Abrir(std::string_view id, std::string_view tag) {
  Faixa faixa{static_cast<std::uint32_t>(registros_.size()), 0};
  if (const std::vector<std::uint32_t>* indices = layout_->RegistrosDoGrupo(core::UpperAscii(id))) {
    for (const std::uint32_t indice : *indices) {
      const LayoutTXT::Registro& registro = layout_->Registros()[indice];
      if (!registro.tagGrupo.empty() && !core::EqualsIgnoreAsciiCase(registro.tagGrupo, tag)) continue;
      // The offset is taken before valores_ grows. On an empty image, records of 3 and 2 fields
      // start at 0 and 3 and leave 5 places.
      registros_.push_back({indice, static_cast<std::uint32_t>(valores_.size())});
      valores_.resize(valores_.size() + registro.campos);
      preenchidos_.resize(valores_.size(), false);
    }
  }
  faixa.fim = static_cast<std::uint32_t>(registros_.size());
  return faixa;
}

std::string_view ImagemTXT::Preencher(Faixa faixa, std::string_view tag, std::string_view conteudo) {
  std::string_view primeiro;
  for (std::uint32_t r = faixa.inicio; r < faixa.fim; ++r) {
    RegistroImagem& registro = registros_[r];
    const LayoutTXT::Registro& modelo = layout_->Registros()[registro.registro];
    std::uint32_t lugar = registro.valores;
    for (const LayoutTXT::Item& item : modelo.itens) {
      if (!item.campo) continue;
      // A filled place is passed over, so a record that names a field twice takes the second value
      // on a second call. Empty content also counts as filled.
      if (!preenchidos_[lugar] && core::EqualsIgnoreAsciiCase(item.texto, tag)) {
        valores_[lugar] = conteudo;
        preenchidos_[lugar] = true;
        registro.preenchido = true;
        if (primeiro.empty()) primeiro = modelo.identificador;
        break;
      }
      // Counts fields only, since fixed values have no place in valores_.
      ++lugar;
    }
  }
  return primeiro;
}

std::string ImagemTXT::Texto(std::string_view id) const {
  std::string texto;
  for (const RegistroImagem& registro : registros_) {
    const LayoutTXT::Registro& modelo = layout_->Registros()[registro.registro];
    // A record whose places were all left empty says nothing.
    if (modelo.campos > 0 && !registro.preenchido) continue;
    if (!texto.empty()) texto += "\r\n";
    texto += modelo.identificador;
    std::uint32_t lugar = registro.valores;
    bool idTrocado = false;
    for (const LayoutTXT::Item& item : modelo.itens) {
      texto += '|';
      if (item.campo) {
        texto += valores_[lugar++];
        continue;
      }
      // Only the first "^ID^" of a record is replaced.
      const std::size_t marca = idTrocado ? std::string::npos : item.texto.find("^ID^");
      if (marca == std::string::npos) {
        texto += item.texto;
      } else {
        texto.append(item.texto, 0, marca).append(id).append(item.texto, marca + 4);
        idTrocado = true;
      }
    }
  }
  return texto;
}

}  // namespace kvt::nfe
