#pragma once
// The exceptions of the fiscal-document path. Whoever catches one of this
// family reads only its message, so each carries the system's own text.

#include <stdexcept>
#include <string>

namespace kvt::nfe {

class EKVTDFeException : public std::runtime_error {
 public:
  explicit EKVTDFeException(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

// Raised by a signing binding whose certificate keeps its private key to itself.
class EKVTDFeExceptionNoPrivateKey : public EKVTDFeException {
 public:
  using EKVTDFeException::EKVTDFeException;
};

// Errors of the NF-e component proper (notes, printing).
class EKVTNFeException : public EKVTDFeException {
 public:
  using EKVTDFeException::EKVTDFeException;
};

}  // namespace kvt::nfe
