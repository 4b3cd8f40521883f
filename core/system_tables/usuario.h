#pragma once
// The users who log in (TUSUARIOS). The access key column holds an Argon2id
// hash of the password digest clients compute; it is secret: the generic
// writes never set it (the password method does) and reads never show it.

#include <string_view>

#include "core/system_tables/nome_usuario.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class RegistroTabelas;

class TBD_Usuario : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Usuario";
  static constexpr const char* kTabela = "TUSUARIOS";
  // The built-in accounts, recognised by their keys.
  static constexpr int kChaveMestre = 1;
  static constexpr int kChaveServico = -1;

  enum class Coluna {
    Chave,
    Descricao,
    ChaveAcesso,
    Ativo,
    DataHoraCadastro,
    ChaveGrupoPermissao,
    ChaveFuncionario,
    PodeOperarCaixa,
  };
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", DataType::Text, 20},
      {Coluna::ChaveAcesso, "TCHAVEACESSO", DataType::Text, 255},
      {Coluna::Ativo, "LATIVO", DataType::Text, 1},
      {Coluna::DataHoraCadastro, "DDATAHORA_CADASTRO", DataType::DateTime},
      {Coluna::ChaveGrupoPermissao, "NCHGRUPOPERMISSOES", DataType::Integer},
      {Coluna::ChaveFuncionario, "NCHFUNCIONARIO", DataType::Integer},
      {Coluna::PodeOperarCaixa, "LPODE_OPERAR_CAIXA", DataType::SmallInt},
  };
  static_assert(ColunasEmOrdem(kColunas, Coluna::PodeOperarCaixa));

  explicit TBD_Usuario(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string ChaveAcesso() const { return GetStr(Coluna::ChaveAcesso); }
  void SetChaveAcesso(std::string_view v) { SetStr(Coluna::ChaveAcesso, v); }
  bool Ativo() const { return GetBln(Coluna::Ativo); }
  void SetAtivo(bool v) { SetBln(Coluna::Ativo, v); }
  DateTime DataHoraCadastro() const { return GetDHr(Coluna::DataHoraCadastro); }
  void SetDataHoraCadastro(DateTime v) { SetDHr(Coluna::DataHoraCadastro, v); }
  int ChaveGrupoPermissao() const { return GetInt(Coluna::ChaveGrupoPermissao); }
  void SetChaveGrupoPermissao(int v) { SetFK(Coluna::ChaveGrupoPermissao, v); }
  int ChaveFuncionario() const { return GetInt(Coluna::ChaveFuncionario); }
  void SetChaveFuncionario(int v) { SetFK(Coluna::ChaveFuncionario, v); }
  bool PodeOperarCaixa() const { return GetBln(Coluna::PodeOperarCaixa); }
  void SetPodeOperarCaixa(bool v) { SetBln(Coluna::PodeOperarCaixa, v); }

  std::string SQLCadastro() override;
  std::string SQLPesquisa() override;
  std::string SQLDescricao();
  std::string SQLListaUsuarios();
  std::string SQLObterChaveUsuario();
  std::string SQLGetChaveSenhaUsuario();
  // What a login needs: the key, the stored access key and whether the user is active.
  std::string SQLGetLoginUsuario();
  std::string SQLGetUsuarioByFuncionario();

  static void Registrar(RegistroTabelas& registro);
};

// The forms of the name a server method writes for the user `chave` (0 for
// a new one), refused as the generic writes refuse it: a name not read as
// a person reads it, or one another user has, or one that looks like it
// (the sentence names that user). The method writes every form: TDESCRICAO
// and TNOME_NORMAL_DE the name, TNOME_NORMAL and TNOME_ESQUELETO its
// compared forms (the database refuses a name written without them).
NomeUsuario NomeUsuarioLivre(RequestContext& ctx, int chave, std::string_view nome);

// Whether a user other than `chave` has a name read as `nome`, or one that
// looks like it: the check a client makes before it saves.
bool NomeUsuarioDeOutro(RequestContext& ctx, int chave, std::string_view nome);

}  // namespace kvt::core
