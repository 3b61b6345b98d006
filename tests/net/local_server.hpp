#pragma once
// A cpp-httplib server on 127.0.0.1 at a free port, listening on its own thread for the
// lifetime of the object. Handlers are added before Start().
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace bm::net::test {

class LocalServer {
 public:
  // Plain HTTP.
  LocalServer();
  // HTTPS with the given certificate and key files.
  LocalServer(const std::string& certPath, const std::string& keyPath);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  httplib::Server& Routes() { return *server_; }
  void Start();
  int Port() const { return port_; }
  // scheme://host:port + path
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
};

// A socket that takes connections into its backlog and never reads or answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int UnusedPort();

}  // namespace bm::net::test
