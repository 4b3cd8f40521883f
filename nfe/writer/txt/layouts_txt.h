#pragma once
// The TXT layouts of the NF-e, one per layout version: the records other
// programs import, which group of the note adds each one and which fields
// it carries, in order. Groups are named as the writer opens them (its
// identifier, and its tag where one identifier opens two groups), so that
// each record is filled where its fields are written.

#include <memory>
#include <string>
#include <string_view>

#include "nfe/model/xml/imagem_txt.h"

namespace kvt::nfe {

// The layout text of version "1.10", "2.00", "3.10" or "4.00": each line
// in upper case followed by LF and CR. Empty for any other text.
std::string ObterLayoutTXT(std::string_view versao);

// The same layout read, built once per version; null for any other text.
std::shared_ptr<const LayoutTXT> LayoutTXTDaVersao(std::string_view versao);

}  // namespace kvt::nfe
