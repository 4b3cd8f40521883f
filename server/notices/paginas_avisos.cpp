/*
 * Turns the current row of a notice query into a subject and an HTML page. The small readers at
 * the top fetch a column as escaped text, integer, date or enumeration description; each page
 * function fills its lines with them, joins the lines with Juntar and wraps the result with
 * Pagina. Column names must match the aliases of the query that produced the row. Vouchers take
 * two steps: BlocoVoucher makes one block per row and PaginaVouchers puts the collected blocks
 * into a single page.
 */
#include "server/notices/paginas_avisos.h"

#include <array>
#include <cstdio>

#include "core/enums/tipos_cadastro.h"
#include "core/enums/tipos_frota.h"
#include "core/money/moeda.h"
#include "core/text/format.h"
#include "core/text/textos.h"

namespace kvt::server {
namespace {

using core::db::RowSet;

// Opens every page except the birthday greeting, which has a heading of its own.
constexpr const char* kCabecalho = "<h1><b><i>Mensagem automática enviada pelo sistema.</i></b></h1>\r\n\r\n";

// Inserts the content as markup without escaping it, so database text must have gone through Texto
// or CodificarEntidades before.
std::string Pagina(std::string_view conteudo) {
  return "<html>\r\n<head>\r\n<title>KVT</title>\r\n</head>\r\n<body>\r\n" + std::string(conteudo) +
         "\r\n</body>\r\n</html>";
}

// The column's text as the dataset gives it, escaped.
std::string Texto(const RowSet& linha, std::string_view campo) { return core::CodificarEntidades(linha.AsText(campo)); }

// Narrows to int because the "%d" formats below take one.
int Inteiro(const RowSet& linha, std::string_view campo) { return static_cast<int>(linha.AsInteger(campo)); }

std::string Data(const RowSet& linha, std::string_view campo) {
  // A null date becomes empty text, so its line keeps the label with nothing after it.
  if (linha.IsNull(campo)) return {};
  const core::DateParts d = linha.AsDateTime(campo).Date();
  // "31/12/2024" takes 10 characters and the terminator, which fits in the 16.
  char texto[16];
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", d.day, d.month, d.year);
  return texto;
}

// The description of an enumeration member stored in the column; empty for an unknown ordinal.
template <std::size_t N>
std::string Descricao(const std::array<std::string_view, N>& descricoes, const RowSet& linha, std::string_view campo) {
  // The sign is tested before the cast, since a negative ordinal cast to an unsigned type would
  // become a huge index.
  const auto i = linha.AsInteger(campo);
  return i >= 0 && static_cast<std::size_t>(i) < N ? std::string(descricoes[static_cast<std::size_t>(i)]) : "";
}

// The separator goes only between lines, so an empty entry shows up as a blank line in the page
// source: "a", "" and "b" joined by line breaks leave one blank line between a and b. Callers that
// need a break at the end add it themselves.
std::string Juntar(const std::vector<std::string>& linhas, std::string_view separador) {
  std::string texto;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if (i > 0) texto += separador;
    texto += linhas[i];
  }
  return texto;
}

// The workshop lines of a maintenance or revision page.
std::vector<std::string> LinhasOficina(const RowSet& l, core::FormatText titulo) {
  // `titulo` must hold exactly one "%d", which receives the key of the maintenance. The row must
  // come from a query that selects kColunasOficina.
  return {core::Format(titulo, Inteiro(l, "CHAVE")),
          core::Format("<b>Código do prestador:</b> %d<br>", Inteiro(l, "CHAVE_OFICINA")),
          core::Format("<b>Prestador:</b> %s<br>", Texto(l, "OFICINA_MANUTENCAO")),
          core::Format("<b>Endereço:</b> %s<br>", Texto(l, "ENDERECO_OFICINA")),
          core::Format("<b>Telefone:</b> %s <b>/ E-mail:</b> %s <b>/ Site:</b> %s<br>", Texto(l, "TELEFONE_OFICINA"),
                       Texto(l, "EMAIL_OFICINA"), Texto(l, "SITE_OFICINA"))};
}

}  // namespace

PaginaAviso PaginaManutencao(const RowSet& l) {
  // The two forecast lines are always written, although the query leaves the column of an interval
  // that is not set null.
  std::vector<std::string> linhas = {
      core::Format("<b>Veículo:</b> %s<br>", Texto(l, "TDESCRICAO")),
      core::Format("<b>Placa:</b> %s<br>", Texto(l, "TPLACA")),
      core::Format("<b>Km atual:</b> %d<br>", Inteiro(l, "NKM")),
      "",
      core::Format("<b>Peça/Serviço:</b> %s<br>", Texto(l, "PECA_SERVICO")),
      core::Format("<b>Km previsto para a próxima manutenção:</b> %d<br>", Inteiro(l, "KM_PROXIMA_MANUTENCAO")),
      core::Format("<b>Data prevista para a próxima manutenção:</b> %s<br>", Texto(l, "DATA_PROXIMA_MANUTENCAO")),
      ""};
  // The returned vector is a temporary that lives until the loop ends, so its strings can be moved
  // out instead of copied.
  for (std::string& linha : LinhasOficina(l, "<br><b><u>Dados da última manutenção (Cód. Sistema: %d)</u></b><br>")) {
    linhas.push_back(std::move(linha));
  }
  linhas.push_back(core::Format("<b>Tipo de manutenção: %s</b><br>",
                                Descricao(core::DescricoesTipoManutencaoFrota, l, "NTIPO_MANUTENCAO")));
  linhas.push_back(core::Format("<b>Data da manutenção:</b> %s<br>", Texto(l, "DDATA_MANUTENCAO")));
  linhas.push_back(core::Format("<b>Km da manutenção:</b> %d<br>", Inteiro(l, "NKM_MANUTENCAO")));
  // The subject is plain text, so it takes the raw column values; escaped ones would show entity
  // codes to the reader. The same columns are escaped in the body.
  return {core::Format("Manutenção da frota - %s (Placa %s)", l.AsText("TDESCRICAO"), l.AsText("TPLACA")),
          Pagina(kCabecalho + Juntar(linhas, "\r\n") + "\r\n")};
}

PaginaAviso PaginaRevisao(const RowSet& l) {
  // These lines need only the vehicle's own columns, which are present even when the query's outer
  // join found no revision.
  std::vector<std::string> linhas = {
      core::Format("<b>Veículo:</b> %s<br>", Texto(l, "TDESCRICAO")),
      core::Format("<b>Placa:</b> %s<br>", Texto(l, "TPLACA")),
      core::Format("<b>Km atual:</b> %d<br>", Inteiro(l, "NKM")), "<br>",
      core::Format("<b>Km previsto para a próxima revisão:</b> %d<br>", Inteiro(l, "KM_PROXIMA_MANUTENCAO"))};
  // A vehicle never revised has no last revision to show.
  if (Inteiro(l, "CHAVE") != 0) {
    linhas.push_back("");
    for (std::string& linha : LinhasOficina(l, "<br><b><u>Dados da última revisão (Cód. Sistema: %d)</u></b><br>")) {
      linhas.push_back(std::move(linha));
    }
    // The kind of maintenance is not shown, because the query joins revisions only.
    linhas.push_back(core::Format("<b>Data da manutenção:</b> %s<br>", Texto(l, "DDATA_MANUTENCAO")));
    linhas.push_back(core::Format("<b>Km da manutenção:</b> %d<br>", Inteiro(l, "NKM_MANUTENCAO")));
  }
  return {core::Format("Revisão de veículos - %s (Placa %s)", l.AsText("TDESCRICAO"), l.AsText("TPLACA")),
          Pagina(kCabecalho + Juntar(linhas, "\r\n") + "\r\n")};
}

PaginaAviso PaginaDocumentoVeiculo(const RowSet& l) {
  const std::vector<std::string> linhas = {
      core::Format("<b>Veículo:</b> %d - %s<br>", Inteiro(l, "CHAVE_VEICULO"), Texto(l, "NOME_VEICULO")),
      core::Format("<b>Placa:</b> %s<br>", Texto(l, "TPLACA")),
      core::Format("<b>Nome do documento:</b> %s<br>", Texto(l, "TDESCRICAO")),
      core::Format("<b>Data:</b> %s<br>", Data(l, "DDATA_DOCUMENTO")),
      core::Format("<b>Data de vencimento:</b> %s<br>", Data(l, "DDATA_VENCIMENTO"))};
  // The lines end without a final line break here, as Pagina puts one before the closing body tag.
  return {core::Format("Documento \"%s\" -  %s (Placa %s)", l.AsText("TDESCRICAO"), l.AsText("NOME_VEICULO"),
                       l.AsText("TPLACA")),
          Pagina(kCabecalho + Juntar(linhas, "\r\n"))};
}

PaginaAviso PaginaDocumentoFuncionario(const RowSet& l) {
  // Used twice, as the label of the description line and in the subject. An ordinal without a
  // description leaves both places empty.
  const std::string tipo = Descricao(core::DescricoesTiposDocumentosExames, l, "NTIPO");
  const std::vector<std::string> linhas = {
      core::Format("<b>Funcionário:</b> %d - %s<br>", Inteiro(l, "COD_FUNCIONARIO"), Texto(l, "NOME_FUNCIONARIO")),
      core::Format("<b>E-Mail:</b> %s<br>", Texto(l, "TEMAIL")),
      core::Format("<b>Telefone:</b> %s<br>", Texto(l, "TTELEFONE")),
      core::Format("<b>%s:</b> %s<br>", tipo, Texto(l, "TDESCRICAO")),
      core::Format("<b>Data:</b> %s<br>", Data(l, "DDATA_DOCUMENTO")),
      core::Format("<b>Data de vencimento:</b> %s<br>", Data(l, "DDATA_VENCIMENTO"))};
  return {core::Format("Funcionário %d - Vencimento %s", Inteiro(l, "COD_FUNCIONARIO"), tipo),
          Pagina(kCabecalho + Juntar(linhas, "\r\n"))};
}

PaginaAviso PaginaAniversario(const RowSet& l, std::string_view saudacao) {
  // Escaping has to come before the line breaks are replaced, or the inserted "<br>" would itself
  // be escaped and appear as text.
  std::string texto = core::CodificarEntidades(saudacao);
  // The search resumes 4 characters on, the length of "<br>". In "A\r\nB" the break is found at 1,
  // the text becomes "A<br>B", and the search goes on from B at 5. Only the pair "\r\n" is
  // replaced; a single "\n" stays as it is.
  for (std::size_t i = texto.find("\r\n"); i != std::string::npos; i = texto.find("\r\n", i + 4)) {
    texto.replace(i, 2, "<br>");
  }
  const std::string conteudo = "<h1><b>Feliz aniversário!</b></h1><br>\r\n\r\n" +
                               core::Format("<h1><b>%s</b></h1><br>", Texto(l, "TDESCRICAO")) + "\r\n" +
                               core::Format("%s<br>", texto);
  return {"Feliz aniversário", Pagina(conteudo)};
}

std::string BlocoVoucher(const RowSet& l) {
  // The first entry is kept even when it is empty, so a block without an advance starts with a
  // blank source line. The test reads the advance column itself, because DATA_COMISSAO falls back
  // to the expected date.
  std::vector<std::string> linhas;
  // Only a commission actually paid in advance is announced as such.
  linhas.push_back(
      l.IsNull("DATA_ANTECIPACAO_COMISSAO")
          ? std::string()
          : core::Format("<b>** PAGAMENTO DE COMISSÃO ADIANTADO EM %s **</b><br>", Data(l, "DATA_COMISSAO")));
  linhas.push_back(core::Format("<b>Data e Hora da viagem:</b> %s<br>", Data(l, "DATA_HORA")));
  linhas.push_back(core::Format("<b>Data da entrega:</b> %s<br>", Data(l, "DATA_VOUCHER_ENTREGUE")));
  linhas.push_back(core::Format("<b>Número do Voucher:</b> %s<br>", Texto(l, "TNUMERO_VOUCHER")));
  linhas.push_back(core::Format("<b>Motorista:</b> %d - %s<br>", Inteiro(l, "COD_MOTORISTA"), Texto(l, "MOTORISTA")));
  linhas.push_back(core::Format("<b>Valor:</b> %s<br>", core::FormatarMoeda(l.AsReal("VALOR"), true)));
  // The query has already taken the fees off: 200.00 with fees of 5.00 and 3.00 shows 192.00 here.
  linhas.push_back(core::Format("<b>Valor Líquido:</b> %s<br>", core::FormatarMoeda(l.AsReal("VALOR_TOTAL"), true)));
  linhas.push_back("<b>---------------------------------</b><br><br>");
  // The final line break separates this block from the next, since PaginaVouchers joins them with
  // nothing in between.
  return Juntar(linhas, "\r\n") + "\r\n";
}

PaginaAviso PaginaVouchers(const std::vector<std::string>& blocos) {
  // The blocks are already markup and keep the order of the list. An empty list still gives a
  // page, with just the heading.
  return {"Vouchers - Pagamentos de comissão previstos", Pagina(kCabecalho + Juntar(blocos, ""))};
}

}  // namespace kvt::server
