#pragma once
// An INI text in memory, for the service-URL table and the fiscal settings.
// The table is data that operators replace, so the form read is small and
// forgiving: lines are trimmed,
// blank lines and lines starting with ";" are skipped, "[name]" opens a
// section and every other line is key=value with both sides trimmed.
// Section and key names are looked up without regard to ASCII case, and a
// section keeps its keys in file order, as the version search walks them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::nfe {

struct ChaveIni {
  std::string nome;
  std::string valor;
};

struct SecaoIni {
  std::string nome;
  std::vector<ChaveIni> chaves;
};

class TIniMemoria {
 public:
  // Replaces whatever the object held with the sections of `texto`. A
  // section named twice keeps one entry, its keys added in order; the first
  // value of a key named twice wins, as a lookup would find it first.
  void Carregar(std::string_view texto);

  // Null when the section does not exist.
  const SecaoIni* Secao(std::string_view nome) const;
  // The value of a key, empty when the section or the key is missing.
  std::string Ler(std::string_view secao, std::string_view chave) const;

  const std::vector<SecaoIni>& Secoes() const { return secoes_; }

  // Sets a key, adding the section and the key where missing. Values are
  // written as given: a line break in one would make a key of its own.
  void Escrever(std::string_view secao, std::string_view chave, std::string_view valor);
  // The text Carregar reads back.
  std::string Texto() const;

  // Typed keys as settings files write them: booleans "1"/"0", whole
  // numbers in decimal. A missing key or a value of another form gives
  // `padrao`, so a damaged file never sets a value it did not hold.
  std::string LerTexto(std::string_view secao, std::string_view chave, const std::string& padrao) const;
  bool LerBool(std::string_view secao, std::string_view chave, bool padrao) const;
  long long LerInteiro(std::string_view secao, std::string_view chave, long long padrao) const;
  void EscreverBool(std::string_view secao, std::string_view chave, bool valor);
  void EscreverInteiro(std::string_view secao, std::string_view chave, long long valor);

 private:
  std::vector<SecaoIni> secoes_;
};

}  // namespace kvt::nfe
