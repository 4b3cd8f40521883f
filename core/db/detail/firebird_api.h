#pragma once
// Internal to the data-access layer: the Firebird OO API, the process's
// entry points into it, a status wrapper whose failures raise DatabaseError,
// and a holder that releases interfaces. Only core/db includes this folder;
// its public headers never do.

#include <firebird/Interface.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/db/database_error.h"

namespace kvt::core::db::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();
// The dispatcher that routes a database name to the embedded engine or to
// the remote client; one reference kept for the whole process.
Firebird::IProvider* Provider();

// The engine's message for a failed status, with its SQLCODE, its first GDS
// code and the kind of fault the whole status vector names.
DatabaseError ErrorFrom(const Firebird::IStatus* status);

// Status handed to every OO API call: a failure raises DatabaseError at
// once, so callers read as straight-line code.
class Status : public Firebird::BaseStatusWrapper<Status> {
 public:
  Status() : BaseStatusWrapper(Master()->getStatus()) {}
  ~Status() { status->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  static void checkException(Status* s) {
    if (s->dirty && (s->status->getState() & Firebird::IStatus::STATE_ERRORS)) throw ErrorFrom(s->status);
  }
};

// The bytes of a parameter block of `kind` (IXpbBuilder::DPB, TPB,
// SPB_ATTACH, SPB_START...) filled by `fill(status, builder)`.
template <typename Fill>
std::string ParameterBlock(unsigned kind, Fill&& fill) {
  Status status;
  Firebird::IXpbBuilder* xpb = Util()->getXpbBuilder(&status, kind, nullptr, 0);
  std::string bytes;
  try {
    fill(status, *xpb);
    bytes.assign(reinterpret_cast<const char*>(xpb->getBuffer(&status)), xpb->getBufferLength(&status));
  } catch (...) {
    xpb->dispose();
    throw;
  }
  xpb->dispose();
  return bytes;
}

// Releases a reference-counted interface unless it was handed on.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  ~Ref() { reset(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For calls that consume the reference on success (commit, close, free).
  T* release() { return std::exchange(p_, nullptr); }
  void reset(T* p = nullptr) {
    if (p_) p_->release();
    p_ = p;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace kvt::core::db::fb
