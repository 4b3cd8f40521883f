#include "core/db/connection_pool.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/db/database_error.h"
#include "core/text/format.h"

namespace kvt::core::db {

using Clock = std::chrono::steady_clock;

struct PoolState {
  struct Idle {
    std::unique_ptr<Connection> connection;
    Clock::time_point since;
  };

  explicit PoolState(PoolConfig c) : config(std::move(c)) {}

  // Takes back a connection from a lease. Called without the lock held.
  void GiveBack(std::unique_ptr<Connection> connection) {
    // The observer belongs to the user that set it (a request), never to
    // the next one.
    connection->SetTransactionObserver(nullptr);
    if (connection->InTransaction()) {
      // The user forgot (or could not) finish it: never hand a half-done
      // transaction to the next user.
      try {
        connection->Rollback();
      } catch (...) {
      }
    }
    std::unique_ptr<Connection> drop;
    {
      std::lock_guard lock(mutex);
      if (!connection->IsBroken() && !closed) {
        idle.push_back({std::move(connection), Clock::now()});
      } else {
        drop = std::move(connection);
        --open;
      }
    }
    available.notify_one();
    // A dropped connection detaches here, outside the lock.
  }

  const PoolConfig config;
  mutable std::mutex mutex;
  std::condition_variable available;
  std::vector<Idle> idle;  // most recently returned last
  std::size_t open = 0;    // idle + leased + being opened
  bool closed = false;
  bool openingFirst = false;  // the first attachment is being made
};

ConnectionLease::ConnectionLease(std::shared_ptr<PoolState> pool, std::unique_ptr<Connection> connection)
    : pool_(std::move(pool)), connection_(std::move(connection)) {}

ConnectionLease::ConnectionLease(ConnectionLease&& other) noexcept
    : pool_(std::move(other.pool_)), connection_(std::move(other.connection_)) {}

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) noexcept {
  if (this != &other) {
    Release();
    pool_ = std::move(other.pool_);
    connection_ = std::move(other.connection_);
  }
  return *this;
}

void ConnectionLease::Release() {
  if (connection_ && pool_) pool_->GiveBack(std::move(connection_));
  connection_.reset();
  pool_.reset();
}

ConnectionPool::ConnectionPool(PoolConfig config) : shared_(std::make_shared<PoolState>(std::move(config))) {
  if (shared_->config.maxSize == 0) throw DatabaseError("O limite de conexões deve ser ao menos 1.");
}

ConnectionPool::~ConnectionPool() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
  }
  CloseIdle();
}

ConnectionLease ConnectionPool::Acquire() {
  PoolState& s = *shared_;
  std::unique_lock lock(s.mutex);
  const auto deadline = Clock::now() + s.config.acquireTimeout;
  for (;;) {
    while (!s.idle.empty()) {
      PoolState::Idle entry = std::move(s.idle.back());
      s.idle.pop_back();
      const bool check = Clock::now() - entry.since > s.config.checkAfterIdle;
      if (!check) return ConnectionLease(shared_, std::move(entry.connection));
      lock.unlock();
      const bool alive = entry.connection->Ping();
      if (!alive) entry.connection.reset();  // detach outside the lock
      lock.lock();
      if (alive) return ConnectionLease(shared_, std::move(entry.connection));
      --s.open;
    }
    if (s.open < s.config.maxSize && !s.openingFirst) {
      // The engine makes attachments that arrive while the database is
      // still being opened wait a whole second: the first one goes alone.
      const bool first = s.open == 0;
      ++s.open;  // reserve the slot, connect outside the lock
      s.openingFirst = first;
      lock.unlock();
      std::unique_ptr<Connection> connection;
      try {
        connection = std::make_unique<Connection>(s.config.connection);
      } catch (...) {
        lock.lock();
        --s.open;
        s.openingFirst = false;
        s.available.notify_all();
        throw;
      }
      if (first) {
        lock.lock();
        s.openingFirst = false;
        lock.unlock();
        s.available.notify_all();
      }
      return ConnectionLease(shared_, std::move(connection));
    }
    if (s.available.wait_until(lock, deadline) == std::cv_status::timeout && s.idle.empty() &&
        (s.open >= s.config.maxSize || s.openingFirst)) {
      throw DatabaseError(Format("Nenhuma conexão livre com o banco de dados (limite de %d conexões).",
                                 s.config.maxSize),
                          0, 0, DatabaseError::Natureza::SemVaga);
    }
  }
}

std::size_t ConnectionPool::Size() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->open;
}

std::size_t ConnectionPool::IdleCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->idle.size();
}

const PoolConfig& ConnectionPool::config() const { return shared_->config; }

void ConnectionPool::CloseIdle() {
  std::vector<PoolState::Idle> closing;
  {
    std::lock_guard lock(shared_->mutex);
    closing.swap(shared_->idle);
    shared_->open -= closing.size();
  }
  // Detached here, outside the lock.
}

}  // namespace kvt::core::db
