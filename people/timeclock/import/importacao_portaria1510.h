#pragma once
// Checks an AFD or AFDT time-clock file line by line, checks that it
// belongs to the importing company, and fills the typed records the punch
// import writes from. The file's kind comes from its name.

#include <functional>
#include <string>
#include <string_view>

#include "people/timeclock/import/importacao_txt.h"
#include "people/timeclock/import/registros_portaria1510.h"

namespace kvt::people {

// The company check of a file's header: called with the employer field as
// read (14 characters, fewer on a short line); raises (a
// TExcecoesWebService) when the file is not the importing company's.
using ConferenciaEmpresa = std::function<void(std::string_view cnpjDoArquivo)>;

// The check against one company's CNPJ, typed with or without punctuation.
ConferenciaEmpresa ConferirCNPJEmpresa(std::string cnpjEmpresa);

// "12345678000195" as "12.345.678/0001-95".
std::string MascaraCNPJ(std::string_view cnpj);

class TImportacaoPortaria1510 : public TImportacaoTXT {
 public:
  using TImportacaoTXT::TImportacaoTXT;

  const TAFD& AFD() const { return afd_; }
  const TAFDT& AFDT() const { return afdt_; }

  // Reads every line into the records: true when done, false for a text
  // without lines. Raises "Tipo de arquivo inválido." for a name that names
  // neither kind, the kind's message for a line of unknown type (also for
  // any line before the header), and the positioned message of a bad field
  // or of another company's file. Blank lines are skipped.
  bool ValidarArquivo(std::string_view cnpjEmpresa);
  bool ValidarArquivo(const ConferenciaEmpresa& conferirEmpresa);

 private:
  enum class Tipo { AFD, AFDT };
  Tipo TipoDoArquivo() const;
  // Refuses an AFD of the newer, CPF-based layout by name before its columns
  // are read as this layout's.
  void ExigirLeiauteSuportado() const;
  void LerAFD(int linha, bool primeira);
  void LerAFDT(int linha, bool primeira);

  // The record readers: a failure of any field becomes the positioned message.
  template <typename Leitura>
  void LerRegistro(Leitura leitura);
  void LerCabecalho(int linha, TCabecalhoAFD& cabecalho, bool comRelogio);
  void LerRegistroEmpresa(int linha);
  void LerMarcacaoPonto(int linha);
  void LerAjusteRelogio(int linha);
  void LerAlteracaoEmpregado(int linha);
  void LerTrailerAFD(int linha);
  void LerDetalheAFDT(int linha);
  void LerTrailerAFDT(int linha);

  // Field kinds beyond the reader's own: one letter of a list, a PIS.
  char rLetra(int linha, int coluna, std::string_view letras);
  std::string rPIS(int linha, int coluna);

  ConferenciaEmpresa conferirEmpresa_;
  TAFD afd_;
  TAFDT afdt_;
};

}  // namespace kvt::people
