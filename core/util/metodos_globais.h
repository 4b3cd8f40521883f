#pragma once
// The shared free routines in one include, for code that uses many of them.

#include "core/util/arquivos.h"
#include "core/util/datas_horas.h"
#include "core/util/endereco.h"
#include "core/util/escolha.h"
#include "core/util/estacao.h"
#include "core/util/listas.h"
#include "core/util/moeda.h"
#include "core/util/parametros_avulsos.h"
#include "core/util/sql.h"
#include "core/util/textos.h"
