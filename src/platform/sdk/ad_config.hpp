#pragma once
// The ad settings of this installation: SDK key, the three ad units and the test network's fill,
// latency and video length. The app passes its settings before the first scene is built. The key
// is a secret and, like the units, never goes to the log.
#include <string>

#include "platform/settings/settings.hpp"

namespace bm::sdk {

class AdConfig {
 public:
  // Takes the [ads] settings. A value not in its published form (86 key characters of letters,
  // digits, '-' and '_'; 16 lowercase hexadecimal digits per unit) is logged by name only.
  static void Use(const settings::AdsSettings& ads);
  static const settings::AdsSettings& Get();

  // The units the game uses: the configured ones, or the test network's own placeholder units
  // where a setting is empty, so an unconfigured build still gets test ads.
  static std::string BannerUnit();
  static std::string ReviveUnit();
  static std::string TripleUnit();

  static bool IsSdkKeyForm(const std::string& key);
  static bool IsAdUnitForm(const std::string& unit);
};

}  // namespace bm::sdk
