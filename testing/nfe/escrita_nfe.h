#pragma once
// Notes built in the document model, for the writer's tests and the
// benchmarks: a complete, valid note to start from, a writer with a pinned
// clock and draw, and XPath look-ups into the text it writes.

#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/document/nfe.h"
#include "nfe/writer/nfe_w.h"
#include "testing/nfe/documentos_nfe.h"
#include "testing/nfe/esquema_nfe.h"

namespace kvt::teste {

using documentos::kNamespace;
using nfe::TDetCollectionItem;
using nfe::TNFe;
using nfe::TNFeW;

// A note of layout `versao` and model 55 or 65 that the layout's schema
// accepts: one item with ICMS 00, PIS and COFINS 01, cash payment.
TNFe NotaValida(double versao = 4.0, int modelo = 55);

// NotaValida (4.00, model 55) with `itens` items, totals and payment to match.
TNFe NotaComItens(int itens);

// The item of NotaValida, numbered `nItem`.
TDetCollectionItem ItemValido(int nItem);

// A writer over `nfe` whose clock reads 14/12/2026 and whose draw gives 41.
TNFeW Escritor(TNFe& nfe);

// Runs the writer. A 4.00 document written without alerts must be one the
// schema accepts: every test that writes through here checks it.
bool Gerar(TNFeW& w);

// The alerts of a run, one per line, for failure messages.
std::string Alertas(const TNFeW& w);
std::string Alertas(const std::vector<std::string>& alertas);

// Text of every node the expression selects ("n:" is the NF-e namespace).
std::vector<std::string> Textos(std::string_view xml, std::string_view xpath);
// The first of them, or "<none>".
std::string Texto(std::string_view xml, std::string_view xpath);
// Names of the child elements of the first element selected, in order.
std::vector<std::string> Filhos(std::string_view xml, std::string_view xpath);
// The words of a text separated by blanks ("a b c" gives {"a", "b", "c"}).
std::vector<std::string> Palavras(std::string_view texto);
// How many nodes the expression selects.
std::size_t Contar(std::string_view xml, std::string_view xpath);

}  // namespace kvt::teste
