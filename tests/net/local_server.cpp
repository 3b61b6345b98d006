/*
 * Provides loopback endpoints for network tests: a real HTTP or HTTPS server, a listener that
 * stays silent and a port without a listener. LocalServer binds in Start(), serves on its own
 * thread and is stopped and joined by its destructor. The other two share BindLoopback, which lets
 * the system choose the port.
 */
#include "local_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace bm::net::test {
namespace {

// Binds a TCP socket to 127.0.0.1 on a free port; returns the descriptor and sets `port`.
int BindLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port; getsockname then writes the chosen one back into addr.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

LocalServer::LocalServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {}

LocalServer::LocalServer(const std::string& certPath, const std::string& keyPath)
    : server_(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())), scheme_("https") {
  // The SSL server's constructor does not throw on a bad certificate or key, so the failure is
  // picked up here.
  if (!server_->is_valid()) throw std::runtime_error("HTTPS test server has no usable certificate");
}

void LocalServer::Start() {
  // One request per connection means that no idle kept-alive connection holds up the shutdown.
  server_->set_keep_alive_max_count(1);
  // Binding on the calling thread sets port_ before Start() returns, so Url() can be used straight
  // after it.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is ignored until the accept loop runs, so wait for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LocalServer::~LocalServer() {
  // Without a successful Start() there is no thread to stop or join.
  if (!thread_.joinable()) return;
  // The thread sits in the accept loop until stop() ends it, so joining first would block forever.
  server_->stop();
  thread_.join();
}

std::string LocalServer::Url(const std::string& path, const std::string& host) const {
  return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
}

SilentListener::SilentListener() {
  fd_ = BindLoopback(port_);
  if (::listen(fd_, 8) != 0) {
    ::close(fd_);
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // before this.
    throw std::runtime_error("listen");
  }
}

SilentListener::~SilentListener() { ::close(fd_); }

int UnusedPort() {
  int port = 0;
  ::close(BindLoopback(port));
  return port;
}

}  // namespace bm::net::test
