/*
 * Decides whether the game counts as online. A forced override wins, then a fixed mode, then a
 * pinned automatic answer; after these comes an installed source function or, without one, a look
 * at the machine's interfaces. That look reads flags and addresses and sends nothing. The settings
 * are process-wide and read afresh on each question, so a change shows at the next one.
 */
#include "platform/net/reachability.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/engine/input_tape.hpp"
#include "platform/engine/log.hpp"

namespace bm::net {
namespace {

// Read from the main loop and the runner only; atomics keep a stray reader well-defined.
std::atomic<Reachability::Mode> g_mode{Reachability::Mode::Auto};
// Marks "not set" in the two atomics below, where 0 means unreachable and 1 reachable.
constexpr int kNoOverride = -1;
std::atomic<int> g_override{kNoOverride};
std::atomic<int> g_autoAnswer{kNoOverride};
std::atomic<bool (*)()> g_autoSource{nullptr};

bool RoutableV4(const sockaddr* addr) {
  const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
  const uint32_t host = ntohl(in->sin_addr.s_addr);
  const bool linkLocal = (host & 0xFFFF0000u) == 0xA9FE0000u;  // 169.254.0.0/16
  const bool loopback = (host & 0xFF000000u) == 0x7F000000u;
  return host != 0 && !linkLocal && !loopback;
}

bool RoutableV6(const sockaddr* addr) {
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
  const in6_addr& a = in6->sin6_addr;
  return !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a);
}

}  // namespace

bool Reachability::Reachable() {
  const int forced = g_override.load();
  if (forced != kNoOverride) return forced != 0;
  switch (g_mode.load()) {
    case Mode::Online: return true;
    case Mode::Offline: return false;
    case Mode::Auto: break;
  }
  // Reached in Auto mode only, so a pinned answer has no effect on Online or Offline.
  const int pinned = g_autoAnswer.load();
  if (pinned != kNoOverride) return pinned != 0;
  return InterfacesHaveRoute();
}

// Passes over the override, the mode and the pinned answer, but still asks an installed source.
bool Reachability::InterfacesSayReachable() { return InterfacesHaveRoute(); }

void Reachability::PinAutoAnswer(std::optional<bool> reachable) {
  g_autoAnswer.store(reachable ? int{*reachable} : kNoOverride);
}

void Reachability::SetAutoSource(bool (*source)()) { g_autoSource.store(source); }

void Reachability::SetMode(Mode mode) { g_mode.store(mode); }
Reachability::Mode Reachability::GetMode() { return g_mode.load(); }

void Reachability::Override(std::optional<bool> reachable) {
  // The tape gets 1 or 0 for a forced answer and -1 when the override is lifted.
  engine::InputTape::Record(engine::TapeEvent::Number(engine::TapeKind::Net, reachable ? int64_t{*reachable} : -1));
  g_override.store(reachable ? int{*reachable} : kNoOverride);
}

std::optional<bool> Reachability::GetOverride() {
  const int forced = g_override.load();
  if (forced == kNoOverride) return std::nullopt;
  return forced != 0;
}

// Matches lower case exactly: "Online" gives nullopt.
std::optional<Reachability::Mode> Reachability::ParseMode(std::string_view text) {
  if (text == "auto") return Mode::Auto;
  if (text == "online") return Mode::Online;
  if (text == "offline") return Mode::Offline;
  return std::nullopt;
}

bool Reachability::AnyRoute(const ifaddrs* list) {
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // getifaddrs() may list an interface without an address, so this comes before the family is
    // read.
    if (it->ifa_addr == nullptr) continue;
    const unsigned flags = it->ifa_flags;
    // IFF_UP tells that the interface is enabled, IFF_RUNNING that it is operational; both are
    // required.
    if ((flags & IFF_LOOPBACK) != 0 || (flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0) continue;
    const int family = it->ifa_addr->sa_family;
    if (family == AF_INET && RoutableV4(it->ifa_addr)) return true;
    if (family == AF_INET6 && RoutableV6(it->ifa_addr)) return true;
  }
  return false;
}

bool Reachability::InterfacesHaveRoute() {
  // Loaded once into a local, so a source cleared meanwhile cannot turn null between the test and
  // the call.
  if (bool (*source)() = g_autoSource.load()) return source();
#ifdef __EMSCRIPTEN__
  // A page sees no interfaces: the browser's online state is the auto source there.
  return false;
#else
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    // Polled every second: keep the failure out of the louder levels.
    log::Debug("cannot read the network interfaces: {}", std::strerror(errno));
    return false;
  }
  // The answer is worked out before the list is freed, as AnyRoute() reads the list's own memory.
  const bool route = AnyRoute(list);
  freeifaddrs(list);
  return route;
#endif
}

}  // namespace bm::net
