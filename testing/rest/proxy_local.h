#pragma once
// An HTTP proxy on a free port of 127.0.0.1 that takes CONNECT tunnels (as
// a company's proxy carries HTTPS): it answers 407 unless the request
// carries the user and password it was given, then relays the bytes both
// ways. It keeps the CONNECT lines and credentials it saw.
//
//   ProxyLocal proxy("kvt", "senha do proxy");
//   ... ProxyHost 127.0.0.1, ProxyPort proxy.Porta() ...

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvt::teste {

class ProxyLocal {
 public:
  ProxyLocal(std::string usuario, std::string senha);
  ~ProxyLocal();
  ProxyLocal(const ProxyLocal&) = delete;
  ProxyLocal& operator=(const ProxyLocal&) = delete;

  std::uint16_t Porta() const { return porta_; }
  // "CONNECT 127.0.0.1:443" of each tunnel asked, in order.
  std::vector<std::string> Pedidos() const;
  // The Proxy-Authorization header of each request; empty when none came.
  std::vector<std::string> Credenciais() const;

 private:
  void Aceitar();
  void Atender(int cliente);

  std::string esperado_;  // the header that lets a request through
  int escuta_ = -1;
  std::uint16_t porta_ = 0;
  mutable std::mutex mutex_;
  bool parando_ = false;
  std::vector<std::string> pedidos_;
  std::vector<std::string> credenciais_;
  std::vector<int> abertas_;
  std::vector<std::thread> tuneis_;
  std::thread aceitador_;
};

}  // namespace kvt::teste
