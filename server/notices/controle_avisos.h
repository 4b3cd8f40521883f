#pragma once
// The record of every notice the server sent (TCONTROLE_AVISOS), so that an
// item is notified at most once a day, with its recipients by e-mail and by
// user; and the six queries that select what falls due. The queries read the
// tables of the fleet, trip and finance areas by name: a database without
// those tables fails them, and the daily notices skip their kinds.
//
// "Today" is the parameter HOJE, which every query adds from the request's
// clock when the caller does not give it (a client may ask about any day).

#include <string>

#include "core/tables/base_tabelas_bd.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::server {

class TBD_ControleAvisos : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ControleAvisos";
  static constexpr const char* kTabela = "TCONTROLE_AVISOS";
  enum class Coluna { Chave, OrigemDocumento, Documento, ItemDocumento, DataAviso, Mensagem, Email, Workflow };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::OrigemDocumento, "NORIGEM_DOCUMENTO", core::DataType::Integer},
      {Coluna::Documento, "NDOCUMENTO", core::DataType::Integer},
      {Coluna::ItemDocumento, "NITEM_DOCUMENTO", core::DataType::Integer},
      {Coluna::DataAviso, "DDATA_AVISO", core::DataType::DateTime},
      {Coluna::Mensagem, "MMENSAGEM", core::DataType::Memo},
      {Coluna::Email, "LEMAIL", core::DataType::SmallInt},
      {Coluna::Workflow, "LWORKFLOW", core::DataType::SmallInt},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Workflow));

  explicit TBD_ControleAvisos(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  std::string SQLManutencoesFrota();
  std::string SQLRevisoesFrota();
  std::string SQLDocumentosFrota();
  std::string SQLDocsExamesVacinasFuncionarios();
  std::string SQLAniversariantes();
  std::string SQLRecebimentoVouchersViagensFrota();

  static void Registrar(core::RegistroTabelas& registro);

 private:
  // Adds HOJE (the request's date) unless the caller gave it.
  void GarantirHoje();
};

class TBD_ControleAvisosDestEmail : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ControleAvisosDestEmail";
  static constexpr const char* kTabela = "TCONTROLE_AVISOS_DEST_EMAIL";
  enum class Coluna { Chave, ControleAvisos, EmailDestinatario };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ControleAvisos, "NCHCONTROLE_AVISOS", core::DataType::Integer},
      {Coluna::EmailDestinatario, "TEMAIL_DESTINATARIO", core::DataType::Text, 255},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::EmailDestinatario));

  explicit TBD_ControleAvisosDestEmail(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  static void Registrar(core::RegistroTabelas& registro);
};

// Users as recipients of a notice, with their received and read flags; kept
// by the clients through the generic data API.
class TBD_ControleAvisosDestUsuario : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_ControleAvisosDestUsuario";
  static constexpr const char* kTabela = "TCONTROLE_AVISOS_DEST_USR";
  enum class Coluna { Chave, ControleAvisos, Usuario, Recebida, Lida };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::ControleAvisos, "NCHCONTROLE_AVISOS", core::DataType::Integer},
      {Coluna::Usuario, "NCHUSUARIO", core::DataType::Integer},
      {Coluna::Recebida, "LRECEBIDA", core::DataType::SmallInt},
      {Coluna::Lida, "LLIDA", core::DataType::SmallInt},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::Lida));

  explicit TBD_ControleAvisosDestUsuario(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  static void Registrar(core::RegistroTabelas& registro);
};

}  // namespace kvt::server
