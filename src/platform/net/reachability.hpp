#pragma once
// The device's internet reachability, as a phone's platform reports it: a cheap local status
// that the connectivity gate reads every second. It never sends anything over the network.
#include <optional>
#include <string_view>

struct ifaddrs;

namespace bm::net {

class Reachability {
 public:
  enum class Mode { Auto, Online, Offline };

  // Online or offline by the current mode; an override, when set, wins over the mode.
  static bool Reachable();

  // The setting's mode; Auto reads the network interfaces at each call.
  static void SetMode(Mode mode);
  static Mode GetMode();

  // What Auto reads: the network interfaces unless a platform installs its own report (the
  // browser's online state); null puts the interfaces back.
  static void SetAutoSource(bool (*source)());

  // The scenario runner's "net online/offline": belongs to the device, so a restart keeps it.
  // nullopt hands the decision back to the mode.
  static void Override(std::optional<bool> reachable);
  static std::optional<bool> GetOverride();

  // In "auto" mode: what the interfaces say now, and an answer that stands in for them until
  // unpinned (nullopt). The replay recorder samples the interfaces once a frame and pins what
  // they said, so a replay can give the game the same answers.
  static bool InterfacesSayReachable();
  static void PinAutoAnswer(std::optional<bool> reachable);

  // "auto" | "online" | "offline" (the setting's text); nullopt for anything else.
  static std::optional<Mode> ParseMode(std::string_view text);

  // True when the list holds a non-loopback interface that is up and running with a
  // routable IPv4 or IPv6 address (link-local addresses reach no further than the link).
  static bool AnyRoute(const ifaddrs* list);

 private:
  static bool InterfacesHaveRoute();
};

}  // namespace bm::net
