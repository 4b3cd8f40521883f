#pragma once
// The attachments of the records of some registers (TANEXOS): one row per
// file, naming the record it belongs to and carrying a Base64 icon. The
// file itself lives in the attachments folder (arquivo_anexo.h).

#include "core/enums/tipos.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::server {

class TBD_Anexos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Anexos";
  static constexpr const char* kTabela = "TANEXOS";

  enum class Coluna { Chave, NomeArquivo, LocalAnexo, Registro, IconeBase64 };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::NomeArquivo, "TDESCRICAO", core::DataType::Text, 100},
      {Coluna::LocalAnexo, "NLOCALANEXO", core::DataType::Integer},
      {Coluna::Registro, "NREGISTRO", core::DataType::Integer},
      {Coluna::IconeBase64, "MICONE", core::DataType::Memo},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::IconeBase64));

  explicit TBD_Anexos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  // The file's name as the client gave it; never part of a path.
  std::string NomeArquivo() const { return GetStr(Coluna::NomeArquivo); }
  void SetNomeArquivo(std::string_view v) { SetStr(Coluna::NomeArquivo, v); }
  core::TLocalAnexo LocalAnexo() const { return static_cast<core::TLocalAnexo>(GetInt(Coluna::LocalAnexo)); }
  void SetLocalAnexo(core::TLocalAnexo v) { SetInt(Coluna::LocalAnexo, static_cast<int>(v)); }
  int Registro() const { return GetInt(Coluna::Registro); }
  void SetRegistro(int v) { SetInt(Coluna::Registro, v); }
  std::string IconeBase64() const { return GetMemo(Coluna::IconeBase64); }
  void SetIconeBase64(std::string_view v) { SetMemo(Coluna::IconeBase64, v); }

  // The attachments of one record: LOCAL (where it belongs) and REGISTRO.
  std::string SQLListaAnexos();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::server
