#pragma once
// A bounded pool of connections to one database. A lease hands a
// connection to one user at a time and gives it back on destruction; a
// connection that broke is dropped instead, and one still holding a
// transaction has it rolled back first.

#include <chrono>
#include <cstddef>
#include <memory>

#include "core/db/connection.h"

namespace kvt::core::db {

struct PoolConfig {
  ConnectionConfig connection;
  std::size_t maxSize = 16;
  // How long Acquire waits for a connection when all are leased.
  std::chrono::milliseconds acquireTimeout{30000};
  // An idle connection older than this is pinged before it is handed out.
  std::chrono::seconds checkAfterIdle{60};
};

class ConnectionPool;
struct PoolState;  // shared by the pool and its leases

class ConnectionLease {
 public:
  ConnectionLease() = default;
  ~ConnectionLease() { Release(); }
  ConnectionLease(ConnectionLease&& other) noexcept;
  ConnectionLease& operator=(ConnectionLease&& other) noexcept;
  ConnectionLease(const ConnectionLease&) = delete;
  ConnectionLease& operator=(const ConnectionLease&) = delete;

  Connection& operator*() const { return *connection_; }
  Connection* operator->() const { return connection_.get(); }
  Connection* get() const { return connection_.get(); }
  explicit operator bool() const { return connection_ != nullptr; }
  // Gives the connection back now.
  void Release();

 private:
  friend class ConnectionPool;
  ConnectionLease(std::shared_ptr<PoolState> pool, std::unique_ptr<Connection> connection);

  std::shared_ptr<PoolState> pool_;
  std::unique_ptr<Connection> connection_;
};

class ConnectionPool {
 public:
  explicit ConnectionPool(PoolConfig config);
  // Closes the idle connections; leases still out close theirs on return.
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // An idle connection, a new one while below the bound, or one given back
  // within the timeout; DatabaseError otherwise.
  ConnectionLease Acquire();

  std::size_t Size() const;       // open connections, idle and leased
  std::size_t IdleCount() const;  // open connections waiting in the pool
  const PoolConfig& config() const;
  // Closes every idle connection (before the database file is copied).
  void CloseIdle();

 private:
  std::shared_ptr<PoolState> shared_;
};

}  // namespace kvt::core::db
