/*
 * Translates between state abbreviations and numeric codes by linear search of one constant table,
 * and validates either side. The private searches return a pointer to the row or null, and each
 * public function turns null into its own not-found value: -1, 0, false or an empty string. The
 * codes 90 and 91 and the text "EX" have no row, so a function accepts them only where it tests
 * for them itself.
 */
#include "nfe/model/codes/estados.h"

namespace kvt::nfe {
namespace {

struct Estado {
  std::string_view sigla;
  int codigo;
};

constexpr Estado kEstados[] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};

// Codes the tax authorities use beside the states (national environments);
// they stand for the federal district.
constexpr int kCodigosNacionais[] = {90, 91};
constexpr std::string_view kSiglaExterior = "EX";

const Estado* PorSigla(std::string_view uf) {
  for (const Estado& estado : kEstados) {
    if (estado.sigla == uf) return &estado;
  }
  return nullptr;
}

const Estado* PorCodigo(int codigo) {
  for (const Estado& estado : kEstados) {
    if (estado.codigo == codigo) return &estado;
  }
  return nullptr;
}

bool CodigoNacional(int codigo) {
  for (int nacional : kCodigosNacionais) {
    if (nacional == codigo) return true;
  }
  return false;
}

}  // namespace

int UFToCodigoUF(std::string_view uf) {
  const Estado* estado = PorSigla(uf);
  return estado ? estado->codigo : -1;
}

std::string CodigoUFToUF(int codigo) {
  const Estado* estado = PorCodigo(codigo);
  return estado ? std::string(estado->sigla) : std::string();
}

std::string CodigoUFParaSigla(int codigo) {
  // Tested first because these codes have no row: 90 gives "DF" here but an empty text from
  // CodigoUFToUF.
  if (CodigoNacional(codigo)) return "DF";
  return CodigoUFToUF(codigo);
}

int SiglaUFParaCodigo(std::string_view uf) {
  const Estado* estado = PorSigla(uf);
  return estado ? estado->codigo : 0;
}

// A valid text need not have a code: "EX" passes here, yet UFToCodigoUF gives -1 for it.
bool ValidarUF(std::string_view uf) { return uf == kSiglaExterior || PorSigla(uf) != nullptr; }

bool ValidarCodigoUF(int codigo) { return CodigoNacional(codigo) || PorCodigo(codigo) != nullptr; }

}  // namespace kvt::nfe
