#pragma once
// States (TESTADOS) of a country, with their abbreviation and IBGE code.

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::people {

class TBD_Estados : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_Estados";
  static constexpr const char* kTabela = "TESTADOS";

  explicit TBD_Estados(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
  std::string_view CamposTabela() const override { return "0=CHAVE, 1=TDESCRICAO, 2=NCHPAIS, 3=TSIGLA"; }

  int chave() const { return GetInt(0); }
  void set_chave(int v) { SetKey(0, v); }
  std::string descricao() const { return GetStr(1); }
  void set_descricao(std::string_view v) { SetStr(1, v); }
  int chavePais() const { return GetInt(2); }
  void set_chavePais(int v) { SetFK(2, v); }
  std::string sigla() const { return GetStr(3); }
  void set_sigla(std::string_view v) { SetStr(3, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaEstados();
  std::string SQLListaEstadosCompleta();
  std::string SQLLocalizarEstado();
  std::string SQLSiglaUF();

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::people
