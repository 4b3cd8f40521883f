#pragma once
// Private to the INI reader: the section in use and its keys turned into
// the model's types. A name list is a chain of aliases: the last name that
// is present wins, and with none present the value is the default. An
// empty value also keeps the default; a value that is not of its kind, or
// a code that is not in its table, is an ErroTextoNFe naming the key. An
// empty code is the table's member for "" when it has one ("no indicator").

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/currency.h"
#include "core/types/date_time.h"
#include "nfe/model/codes/codigo_nfe.h"
#include "nfe/model/document/nfe.h"
#include "nfe/model/ini/ini_memoria.h"
#include "nfe/writer/ini/nfe_ini.h"

namespace kvt::nfe::ini {

using Nomes = std::initializer_list<std::string_view>;

class LeituraIni {
 public:
  explicit LeituraIni(const TIniMemoria& ini) : ini_(ini) {}

  bool Existe(std::string_view secao) const { return ini_.ProcurarSecao(secao) != nullptr; }
  // Makes the section current; false when it does not exist (its keys
  // then read as absent).
  bool Secao(const std::string& nome);
  // The first of two sections that exists; the first when neither does.
  bool SecaoOu(const std::string& nome, const std::string& outro);

  bool Presente(std::string_view chave) const { return TIniMemoria::Procurar(secao_, chave) != nullptr; }
  bool Preenchida(Nomes nomes) const { return !Texto(nomes).empty(); }

  std::string Texto(Nomes nomes, std::string padrao = {}) const;
  int Inteiro(Nomes nomes, int padrao = 0) const;
  core::Currency Moeda(Nomes nomes, core::Currency padrao = {}) const;
  double Real(Nomes nomes, double padrao = 0) const;
  core::DateTime Data(Nomes nomes) const;  // with or without its time
  core::DateTime Hora(Nomes nomes) const;

  template <typename E>
  void Codigo(Nomes nomes, E (*conversao)(bool&, std::string_view), E& campo) const {
    const TIniMemoria::Chave* chave = Valor(nomes);
    if (chave == nullptr) return;
    bool ok = false;
    const E membro = conversao(ok, chave->valor);
    if (ok) {
      campo = membro;
    } else if (!chave->valor.empty()) {
      Recusar(*chave, "código fora da tabela");
    }
  }
  template <typename E>
  void Codigo(Nomes nomes, E (*conversao)(bool&, std::string_view), CodigoNFe<E>& campo) const {
    E membro = campo;
    Codigo(nomes, conversao, membro);
    if (!(campo == CodigoNFe<E>(membro))) campo = membro;
  }

  // An entry of a list begins and ends (lists nest): its first section
  // names it in a refusal.
  void ComecarEntrada() { entradas_.emplace_back(); }
  std::string TerminarEntrada();
  // A list past its cap, named by the entry beyond it.
  [[noreturn]] void ListaLonga(const std::string& entrada, int maximo) const;
  [[noreturn]] void Recusar(const TIniMemoria::Chave& chave, std::string_view motivo) const;
  // Refuses the value that `nomes` reads in the current section.
  [[noreturn]] void RecusarValor(Nomes nomes, std::string_view motivo) const;
  // A numbered section the reading never reached (a gap in its list, or
  // one past the note's items) would be dropped in silence: the first one
  // is refused with its line.
  void RecusarNumeradasNaoLidas() const;

 private:
  const TIniMemoria::Chave* Valor(Nomes nomes) const;

  const TIniMemoria& ini_;
  const TIniMemoria::Secao* secao_ = nullptr;
  std::string nomeSecao_;
  std::vector<std::string> entradas_;
  std::vector<bool> lidas_;  // by the section's place in the text
};

// Reads a numbered list: `ler(n)` for n = 1, 2 ... reads entry n and
// answers false at the entry that ends the list. An entry read past
// `maximo` refuses the text.
template <typename Ler>
void LerLista(LeituraIni& l, int maximo, Ler&& ler) {
  for (int n = 1;; ++n) {
    l.ComecarEntrada();
    const bool lida = ler(n);
    const std::string entrada = l.TerminarEntrada();
    if (!lida) return;
    if (n > maximo) l.ListaLonga(entrada, maximo);
  }
}

// The groups of a text in reading order; each fills `nfe`.
void LerCabecalho(LeituraIni& l, TNFe& nfe, const PadroesNFeIni& padroes);  // infNFe to autXML
void LerItens(LeituraIni& l, TNFe& nfe);
void LerImpostos(LeituraIni& l, TDetCollectionItem& det, int n);
void LerRodape(LeituraIni& l, TNFe& nfe);  // totals to infNFeSupl

}  // namespace kvt::nfe::ini
