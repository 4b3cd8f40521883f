#pragma once
// The outgoing e-mail accounts (TCONTAS_EMAIL). The companies' settings
// point at them; every sender (notices, trip quotes, NF-e mail, the account
// test) reads one by key. The login password is sealed at rest: generic
// reads never show it, writes seal it, and only SenhaUsuario() opens it.

#include "core/security/segredos_selados.h"
#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {

class RegistroTabelas;

class TBD_ContasEMail : public TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ContasEMail";
  static constexpr const char* kTabela = "TCONTAS_EMAIL";
  static constexpr const char* kSenhaUsuario = "TSENHA_USUARIO";
  // What a client may type as the password; the column holds its sealed form.
  static constexpr int kCaracteresSenha = 255;

  enum class Coluna {
    Chave,
    Descricao,
    Email,
    ServidorSMTP,
    Porta,
    NomeUsuario,
    SenhaUsuario,
    SSL,
    TipoTLS,
    ExigirLogon,
  };
  static constexpr DescricaoColuna kColunas[] = {
      ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", DataType::Text, 40},
      {Coluna::Email, "TEMAIL", DataType::Text, 100},
      {Coluna::ServidorSMTP, "TSERVIDOR_SMTP", DataType::Text, 100},
      {Coluna::Porta, "NPORTA", DataType::Integer},
      {Coluna::NomeUsuario, "TNOME_USUARIO", DataType::Text, 100},
      {Coluna::SenhaUsuario, kSenhaUsuario, DataType::Text, TamanhoSelado(kCaracteresSenha)},
      {Coluna::SSL, "LSSL", DataType::SmallInt},
      {Coluna::TipoTLS, "NTIPO_TLS", DataType::SmallInt},
      {Coluna::ExigirLogon, "LEXIGIR_LOGON_SPA", DataType::SmallInt},
  };
  static_assert(ColunasEmOrdem(kColunas, Coluna::ExigirLogon));

  explicit TBD_ContasEMail(RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string Email() const { return GetStr(Coluna::Email); }
  void SetEmail(std::string_view v) { SetStr(Coluna::Email, v); }
  std::string ServidorSMTP() const { return GetStr(Coluna::ServidorSMTP); }
  void SetServidorSMTP(std::string_view v) { SetStr(Coluna::ServidorSMTP, v); }
  int Porta() const { return GetInt(Coluna::Porta); }
  void SetPorta(int v) { SetInt(Coluna::Porta, v); }
  std::string NomeUsuario() const { return GetStr(Coluna::NomeUsuario); }
  void SetNomeUsuario(std::string_view v) { SetStr(Coluna::NomeUsuario, v); }
  // The clear password, opened for the sender; the setter takes it clear
  // and the save seals it.
  std::string SenhaUsuario() const { return AbrirSeSelado(GetStr(Coluna::SenhaUsuario)); }
  void SetSenhaUsuario(std::string_view v) { SetStr(Coluna::SenhaUsuario, v); }
  bool SSL() const { return GetInt(Coluna::SSL) == 1; }
  void SetSSL(bool v) { SetInt(Coluna::SSL, v ? 1 : 0); }
  int TipoTLS() const { return GetInt(Coluna::TipoTLS); }
  void SetTipoTLS(int v) { SetInt(Coluna::TipoTLS, v); }
  bool ExigirLogon() const { return GetInt(Coluna::ExigirLogon) == 1; }
  void SetExigirLogon(bool v) { SetInt(Coluna::ExigirLogon, v ? 1 : 0); }

  std::string SQLListaContasEmail();

  static void Registrar(RegistroTabelas& registro);
};

}  // namespace kvt::core
