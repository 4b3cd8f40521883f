#pragma once
// The commerce tables that the clients read and write by column name only:
// a class that names its table and holds its SQL texts, no column list.

#include "core/tables/base_tabelas_bd.h"

// clang-format off
#define KVT_CLASSE_COMERCIO(Classe, Tabela)         \
  class Classe : public core::TBaseTabelasBD {     \
   public:                                         \
    static constexpr const char* kNome = #Classe;  \
    static constexpr const char* kTabela = Tabela; \
    explicit Classe(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela) {}
// clang-format on
