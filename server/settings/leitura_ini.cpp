#include "server/settings/leitura_ini.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "core/text/ascii.h"
#include "core/text/format.h"

namespace kvt::server {
namespace {

namespace pt = boost::property_tree;

bool Comentario(std::string_view linha) { return linha.starts_with(';') || linha.starts_with('#'); }

// The reading of one file: the block being read and the keys it has written.
class LeituraIni {
 public:
  explicit LeituraIni(const std::string& arquivo) : arquivo_(arquivo) {}

  void Linha(std::string_view linha, int numero) {
    numero_ = numero;
    linha = core::TrimView(linha);
    if (linha.empty() || Comentario(linha)) return;
    if (linha.starts_with('[')) {
      Secao(linha);
    } else {
      Chave(linha);
    }
  }

  pt::ptree Arvore() && { return std::move(arvore_); }

 private:
  [[noreturn]] void Recusar(const std::string& onde, std::string_view motivo) const {
    throw std::runtime_error(
        core::Format("Arquivo de configuração inválido (%s), linha %d%s: %s", arquivo_, numero_, onde, motivo));
  }
  std::string NaSecao() const { return secao_ ? ", seção [" + nomeSecao_ + "]" : std::string(); }

  void Secao(std::string_view linha) {
    const std::size_t fim = linha.find(']');
    if (fim == std::string_view::npos) Recusar("", "falta o ']' que fecha o nome da seção.");
    const std::string_view resto = core::TrimView(linha.substr(fim + 1));
    if (!resto.empty() && !Comentario(resto)) Recusar("", "há texto depois do ']' que fecha o nome da seção.");
    const std::string nome = core::Trim(linha.substr(1, fim - 1));
    if (nome.empty()) Recusar("", "o nome da seção está vazio.");
    const auto existente = arvore_.find(nome);
    secao_ = existente == arvore_.not_found() ? &arvore_.push_back({nome, pt::ptree()})->second : &existente->second;
    nomeSecao_ = nome;
    chavesDoBloco_.clear();
  }

  void Chave(std::string_view linha) {
    const std::size_t igual = linha.find('=');
    if (igual == std::string_view::npos) Recusar(NaSecao(), "a linha não é [seção], chave=valor nem comentário.");
    const std::string chave = core::Trim(linha.substr(0, igual));
    if (chave.empty()) Recusar(NaSecao(), "falta o nome da chave antes do '='.");
    if (!secao_) {
      Recusar(", chave " + chave,
              "a chave está fora de qualquer seção; escreva-a abaixo do nome da sua seção, como [SERVIDOR].");
    }
    if (const auto primeira = chavesDoBloco_.find(chave); primeira != chavesDoBloco_.end()) {
      Recusar(NaSecao() + ", chave " + chave,
              core::Format("a chave se repete na mesma seção (primeira na linha %d).", primeira->second));
    }
    chavesDoBloco_.emplace(chave, numero_);
    std::string valor = core::Trim(linha.substr(igual + 1));
    // A block of the same section written before holds it: the later one wins.
    if (const auto anterior = secao_->find(chave); anterior != secao_->not_found()) {
      anterior->second.data() = std::move(valor);
    } else {
      secao_->push_back({chave, pt::ptree(std::move(valor))});
    }
  }

  const std::string& arquivo_;
  pt::ptree arvore_;
  pt::ptree* secao_ = nullptr;
  std::string nomeSecao_;
  std::unordered_map<std::string, int> chavesDoBloco_;
  int numero_ = 0;
};

}  // namespace

pt::ptree LerTextoIni(std::string_view texto, const std::string& arquivo) {
  LeituraIni leitura(arquivo);
  int numero = 0;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    const std::size_t fim = std::min(texto.find('\n', inicio), texto.size());
    leitura.Linha(texto.substr(inicio, fim - inicio), ++numero);
    inicio = fim + 1;
  }
  return std::move(leitura).Arvore();
}

}  // namespace kvt::server
