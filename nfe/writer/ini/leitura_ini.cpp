/*
 * Reads typed values out of an INI memory and reports bad ones with their line, section and key. A
 * caller makes a section current with Secao or SecaoOu, and the value methods then look up keys in
 * it, giving the default or the converted value, or throwing ErroTextoNFe. Each section found is
 * marked as read, and RecusarNumeradasNaoLidas relies on those marks, so it belongs after all
 * other reading.
 */
#include "nfe/writer/ini/leitura_ini.h"

#include <utility>

#include "nfe/model/ini/erro_texto_nfe.h"
#include "nfe/writer/ini/valores_ini.h"

namespace kvt::nfe::ini {

// Makes the section current even when it is not found: the pointer is then null and the name is
// kept for error messages.
bool LeituraIni::Secao(const std::string& nome) {
  secao_ = ini_.ProcurarSecao(nome);
  nomeSecao_ = nome;
  if (secao_ != nullptr) {
    // The distance from the start of the vector is the section's index. This holds only while the
    // pointer leads into that same vector, so the sections must not change during reading.
    const auto lugar = static_cast<std::size_t>(secao_ - ini_.Secoes().data());
    if (lidas_.size() <= lugar) lidas_.resize(ini_.Secoes().size());
    lidas_[lugar] = true;
  }
  // The innermost open entry takes the name of the first section found for it; later sections
  // leave it alone.
  if (secao_ != nullptr && !entradas_.empty() && entradas_.back().empty()) entradas_.back() = secao_->nome;
  return secao_ != nullptr;
}

bool LeituraIni::SecaoOu(const std::string& nome, const std::string& outro) {
  // With neither present, the failed first lookup leaves the first current.
  return Secao(nome) || (Existe(outro) && Secao(outro));
}

// Goes through all names without stopping, so the last one present wins: for a and b both present,
// b is returned, even if its value is empty.
const TIniMemoria::Chave* LeituraIni::Valor(Nomes nomes) const {
  const TIniMemoria::Chave* achada = nullptr;
  for (const std::string_view nome : nomes) {
    if (const TIniMemoria::Chave* chave = TIniMemoria::Procurar(secao_, nome)) achada = chave;
  }
  return achada;
}

// A key that is present but empty gives the empty text and not the default, unlike the numeric
// methods.
std::string LeituraIni::Texto(Nomes nomes, std::string padrao) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  return chave == nullptr ? padrao : chave->valor;
}

int LeituraIni::Inteiro(Nomes nomes, int padrao) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  if (chave == nullptr || chave->valor.empty()) return padrao;
  const auto valor = LerInteiro(chave->valor);
  // Recusar throws in every case, so the line below is reached only with a value. The other
  // conversions depend on this too.
  if (!valor) Recusar(*chave, "número inteiro inválido");
  return *valor;
}

core::Currency LeituraIni::Moeda(Nomes nomes, core::Currency padrao) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  if (chave == nullptr || chave->valor.empty()) return padrao;
  const auto valor = LerMoeda(chave->valor);
  if (!valor) Recusar(*chave, "número inválido (decimais após \".\" ou \",\", sem separador de milhar)");
  return *valor;
}

double LeituraIni::Real(Nomes nomes, double padrao) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  if (chave == nullptr || chave->valor.empty()) return padrao;
  const auto valor = LerReal(chave->valor);
  if (!valor) Recusar(*chave, "número inválido (decimais após \".\" ou \",\", sem separador de milhar)");
  return *valor;
}

core::DateTime LeituraIni::Data(Nomes nomes) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  if (chave == nullptr || chave->valor.empty()) return {};
  const auto valor = LerDataHora(chave->valor);
  if (!valor) Recusar(*chave, "data inválida (dd/mm/aaaa hh:nn:ss ou aaaa-mm-ddThh:nn:ss)");
  return *valor;
}

core::DateTime LeituraIni::Hora(Nomes nomes) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  if (chave == nullptr || chave->valor.empty()) return {};
  const auto valor = LerHora(chave->valor);
  if (!valor) Recusar(*chave, "hora inválida (hh:nn:ss)");
  return *valor;
}

// Needs an open entry, as back() on an empty vector is undefined. The result is empty if no
// section was found for the entry.
std::string LeituraIni::TerminarEntrada() {
  std::string entrada = std::move(entradas_.back());
  entradas_.pop_back();
  return entrada;
}

void LeituraIni::ListaLonga(const std::string& entrada, int maximo) const {
  throw ErroTextoNFe(ini_.LinhaDaSecao(entrada), entrada, "", "",
                     "lista numerada além do máximo de " + std::to_string(maximo));
}

void LeituraIni::RecusarValor(Nomes nomes, std::string_view motivo) const {
  const TIniMemoria::Chave* chave = Valor(nomes);
  if (chave != nullptr) Recusar(*chave, motivo);
  throw ErroTextoNFe(secao_ ? secao_->linha : 0, secao_ ? secao_->nome : nomeSecao_, std::string(*nomes.begin()), "",
                     std::string(motivo));
}

void LeituraIni::RecusarNumeradasNaoLidas() const {
  const std::vector<TIniMemoria::Secao>& secoes = ini_.Secoes();
  for (std::size_t i = 0; i < secoes.size(); ++i) {
    const std::string& nome = secoes[i].nome;
    // Only names ending in a digit are checked; an unread section without a number passes
    // unnoticed.
    if (nome.empty() || nome.back() < '0' || nome.back() > '9') continue;
    // The marks may be shorter than the list, since they are sized at the first section found; a
    // missing mark means unread.
    if (i < lidas_.size() && lidas_[i]) continue;
    throw ErroTextoNFe(secoes[i].linha, nome, "", "",
                       "seção numerada fora da sequência lida (falta uma seção anterior da lista, ou está além dos "
                       "itens da nota)");
  }
}

void LeituraIni::Recusar(const TIniMemoria::Chave& chave, std::string_view motivo) const {
  throw ErroTextoNFe(chave.linha, secao_ ? secao_->nome : nomeSecao_, chave.nome, chave.valor, std::string(motivo));
}

}  // namespace kvt::nfe::ini
