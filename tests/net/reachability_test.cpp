/*
 * Tests how the answer to "is the network reachable" is chosen and how interface lists are judged.
 * An override comes first, then the mode, and in auto mode an installed source or the system's
 * interfaces. These settings are static and outlive a test, so the fixture resets them. The route
 * tests need no fixture: they hand AnyRoute hand-built ifaddrs entries, which makes them
 * independent of the host's network.
 */
#include "platform/net/reachability.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace bm::net {
namespace {

using Mode = Reachability::Mode;

class ReachabilityTest : public ::testing::Test {
 protected:
  // Leaving any of the three settings in place would change the result of whichever test runs next
  // in the process.
  void TearDown() override {
    Reachability::Override(std::nullopt);
    Reachability::SetMode(Mode::Auto);
    Reachability::SetAutoSource(nullptr);
  }
};

// FakeSource takes no arguments, so its answer is passed through this global.
bool g_sourceSays = false;
bool FakeSource() { return g_sourceSays; }

TEST_F(ReachabilityTest, OverrideWinsOverEveryMode) {
  // The telling pairs are true against Offline and false against Online, where the mode alone
  // would say the opposite.
  for (const Mode mode : {Mode::Auto, Mode::Online, Mode::Offline}) {
    Reachability::SetMode(mode);
    Reachability::Override(true);
    EXPECT_TRUE(Reachability::Reachable());
    Reachability::Override(false);
    EXPECT_FALSE(Reachability::Reachable());
    EXPECT_EQ(Reachability::GetOverride(), std::optional<bool>(false));
  }
}

TEST_F(ReachabilityTest, ClearingTheOverrideHandsBackToTheMode) {
  Reachability::Override(false);
  // The mode is changed while the override is active, so the answer after clearing shows that the
  // change was kept.
  Reachability::SetMode(Mode::Online);
  Reachability::Override(std::nullopt);
  EXPECT_EQ(Reachability::GetOverride(), std::nullopt);
  EXPECT_TRUE(Reachability::Reachable());
  Reachability::SetMode(Mode::Offline);
  EXPECT_FALSE(Reachability::Reachable());
}

TEST_F(ReachabilityTest, AutoModeAnswersFromTheInterfaces) {
  Reachability::SetMode(Mode::Auto);
  const bool first = Reachability::Reachable();
  // The real answer depends on the machine running the test, so only its repeatability can be
  // checked.
  EXPECT_EQ(Reachability::Reachable(), first);  // no request, nothing to change in between
}

// The browser's online state stands in for the interfaces in auto mode only.
TEST_F(ReachabilityTest, AnInstalledSourceAnswersForAutoOnly) {
  Reachability::SetAutoSource(&FakeSource);
  Reachability::SetMode(Mode::Auto);
  // Going from true to false and back shows that the source is asked each time and its first
  // answer is not kept.
  for (const bool says : {true, false, true}) {
    g_sourceSays = says;
    EXPECT_EQ(Reachability::Reachable(), says);
    EXPECT_EQ(Reachability::InterfacesSayReachable(), says);
  }
  // With the source saying false, a true result can only come from the mode, and further down only
  // from the override.
  g_sourceSays = false;
  Reachability::SetMode(Mode::Online);
  EXPECT_TRUE(Reachability::Reachable());
  Reachability::SetMode(Mode::Auto);
  Reachability::Override(true);
  EXPECT_TRUE(Reachability::Reachable());
}

TEST_F(ReachabilityTest, ModeTextsOfTheSetting) {
  EXPECT_EQ(Reachability::ParseMode("auto"), Mode::Auto);
  EXPECT_EQ(Reachability::ParseMode("online"), Mode::Online);
  EXPECT_EQ(Reachability::ParseMode("offline"), Mode::Offline);
  // Matching is exact: other letter case, a shortened word or a trailing space gives nullopt, not
  // a fallback mode.
  for (const char* text : {"", "Auto", "ONLINE", "on", "offline "})
    EXPECT_EQ(Reachability::ParseMode(text), std::nullopt);
}

// One fake interface entry with its address storage.
struct FakeInterface {
  ifaddrs entry{};
  // sockaddr_storage is large and aligned enough for both the IPv4 and the IPv6 layouts written
  // below.
  sockaddr_storage address{};

  FakeInterface(const char* name, unsigned flags, int family, const char* text) {
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    address.ss_family = static_cast<sa_family_t>(family);
    if (family == AF_INET) {
      inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr);
    } else if (family == AF_INET6) {
      inet_pton(AF_INET6, text, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr);
    }
    // The pointer leads into this same object, so a FakeInterface must be used in place; a copy
    // would still point at the original's address. AF_UNSPEC stands for an entry with a null
    // address, which getifaddrs can return, so AnyRoute must check for null before it reads the
    // family.
    entry.ifa_addr = family == AF_UNSPEC ? nullptr : reinterpret_cast<sockaddr*>(&address);
  }
};

// Both flags are needed: an interface can be enabled, IFF_UP, without being operational,
// IFF_RUNNING.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

TEST(ReachabilityRouteTest, OnlyAnUpInterfaceWithARoutableAddressCounts) {
  struct Case {
    const char* what;
    FakeInterface interface;
    bool route;
  };
  Case cases[] = {
      {"wifi with IPv4", {"wlan0", kUp, AF_INET, "192.168.1.20"}, true},
      {"mobile with global IPv6", {"rmnet0", kUp, AF_INET6, "2001:db8::5"}, true},
      {"loopback", {"lo", kUp | IFF_LOOPBACK, AF_INET, "127.0.0.1"}, false},
      {"loopback address on another interface", {"eth0", kUp, AF_INET, "127.0.0.2"}, false},
      {"interface down", {"eth0", 0, AF_INET, "10.0.0.2"}, false},
      {"up without carrier", {"eth0", IFF_UP, AF_INET, "10.0.0.2"}, false},
      {"IPv6 link-local only", {"eth0", kUp, AF_INET6, "fe80::1"}, false},
      {"IPv4 link-local only", {"eth0", kUp, AF_INET, "169.254.3.4"}, false},
      {"no address", {"eth0", kUp, AF_UNSPEC, ""}, false},
      {"packet-level entry", {"eth0", kUp, AF_PACKET, ""}, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Reachability::AnyRoute(&c.interface.entry), c.route);
  }
  // A null pointer is an empty interface list and gives no route.
  EXPECT_FALSE(Reachability::AnyRoute(nullptr));
}

TEST(ReachabilityRouteTest, AnyEntryOfTheListMayGiveTheRoute) {
  FakeInterface lo{"lo", kUp | IFF_LOOPBACK, AF_INET, "127.0.0.1"};
  FakeInterface down{"eth0", 0, AF_INET, "10.0.0.2"};
  FakeInterface wifi{"wlan0", kUp, AF_INET, "192.168.1.20"};
  // The list grows during the test: lo and down give no route together, then wifi is linked as the
  // third entry, so the walk must go past two unusable ones.
  lo.entry.ifa_next = &down.entry;
  EXPECT_FALSE(Reachability::AnyRoute(&lo.entry));
  down.entry.ifa_next = &wifi.entry;
  EXPECT_TRUE(Reachability::AnyRoute(&lo.entry));
}

}  // namespace
}  // namespace bm::net
