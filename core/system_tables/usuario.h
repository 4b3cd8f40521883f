#pragma once
// The users who log in (TUSUARIOS). The access key column holds an Argon2id
// hash of the password digest clients compute: the class's checks turn a
// digest that arrives in a write into its hash, and an empty access key in
// an update keeps the stored one.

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

  explicit TBD_Usuario(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override {
    return "0=CHAVE, 1=TDESCRICAO, 2=TCHAVEACESSO, 3=LATIVO, 4=DDATAHORA_CADASTRO, 5=NCHGRUPOPERMISSOES, "
           "6=NCHFUNCIONARIO, 7=LPODE_OPERAR_CAIXA";
  }

  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  std::string descricao() const { return GetStr(1); }
  void set_descricao(std::string_view v) { SetStr(1, v); }
  std::string chaveAcesso() const { return GetStr(2); }
  void set_chaveAcesso(std::string_view v) { SetStr(2, v); }
  bool ativo() const { return GetBln(3); }
  void set_ativo(bool v) { SetBln(3, v); }
  DateTime dataHoraCadastro() const { return GetDHr(4); }
  void set_dataHoraCadastro(DateTime v) { SetDHr(4, v); }
  int chaveGrupoPermissao() const { return GetInt(5); }
  void set_chaveGrupoPermissao(int v) { SetFK(5, v); }
  int chaveFuncionario() const { return GetInt(6); }
  void set_chaveFuncionario(int v) { SetFK(6, v); }
  bool podeOperarCaixa() const { return GetBln(7); }
  void set_podeOperarCaixa(bool v) { SetBln(7, v); }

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

}  // namespace kvt::core
