#pragma once
// The NF-e text routines walk UTF-8 with the shared helpers of core.

#include "core/text/utf8.h"

namespace kvt::nfe {

using core::AcrescentarUTF8;
using core::CaractereUTF8;
using core::ContarCaracteres;
using core::LerCaractereUTF8;

}  // namespace kvt::nfe
