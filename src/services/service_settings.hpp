#pragma once
// The settings the outside services use: the feed host and the HTTP client's limits, the consent
// publisher code and answer, the attribution API key. The app passes its settings once, before
// the first scene is built; until then the built-in defaults hold (no feed host).
#include "platform/settings/settings.hpp"

namespace bm::services {

class ServiceSettings {
 public:
  // Takes the settings, gives the consent tool its answer, starts a new HTTP client for the
  // feeds and plugs the attribution SDK in as the game's analytics sink.
  static void Use(const settings::Settings& settings);
  static const settings::Settings& Get();
};

}  // namespace bm::services
