#pragma once
// Every NF-e code conversion, for the writers and readers that need many of
// them at once.

#include "nfe/model/codes/documento.h"
#include "nfe/model/codes/estados.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/codes/impostos.h"
#include "nfe/model/codes/layouts.h"
