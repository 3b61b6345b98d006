// Any feed body: parsing either gives a record, nothing, or a clean JSON error; and the game's
// two feed readers, fetching it as their feed, store only what a good document holds.
#include <spdlog/logger.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/android/activity.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/scene.hpp"
#include "platform/net/json_error.hpp"
#include "platform/settings/settings.hpp"
#include "platform/storage/data_folder.hpp"
#include "save/save_system.hpp"
#include "services/feed_documents.hpp"
#include "services/new_json_reader.hpp"
#include "services/prevent_screen_capture.hpp"
#include "services/service_settings.hpp"

namespace {

namespace fs = std::filesystem;

// A data folder and a feed host folder in memory, made once per fuzzing process.
struct World {
  fs::path root;
  bm::engine::Scene scene;

  World() {
    const char* shm = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    root = fs::path(shm) / ("bm-feed-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "feeds/Brindlemoor");
    bm::storage::DataFolder::Use((root / "data").string());
    bm::log::Logger().set_level(spdlog::level::off);
    bm::services::ServiceSettings::Use(bm::settings::Settings::Defaults((root / "feeds").string()));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(TheRoot(), ec);
    });
    TheRoot() = root;
  }
  static fs::path& TheRoot() {
    static fs::path path;
    return path;
  }
};

void Publish(const fs::path& path, std::string_view body) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(body.data(), static_cast<std::streamsize>(body.size()));
}

std::optional<bm::services::CEList> TryCEList(std::string_view body) {
  try {
    return bm::services::ParseCEList(body);
  } catch (const bm::net::JsonError&) {
    return std::nullopt;
  }
}

std::optional<bm::services::CDData> TryCDData(std::string_view body) {
  try {
    return bm::services::ParseCDData(body);
  } catch (const bm::net::JsonError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::optional<bm::services::CEList> events = TryCEList(body);
  const std::optional<bm::services::CDData> capture = TryCDData(body);

  // The handling: both readers fetch the body as their feed over file://.
  Publish(world.root / "feeds" / std::string(bm::services::kCustomEventsFeedPath).substr(1), body);
  Publish(world.root / "feeds" / std::string(bm::services::kCaptureGuardFeedPath).substr(1), body);
  std::error_code ec;
  fs::remove(bm::SaveSystem::GetPath(), ec);
  fs::remove(bm::SaveSystem::GetPath() + ".bak", ec);
  bm::PreventScreenCapture::unsecureValue = 0;
  auto& reader = world.scene.CreateObject("WebReader").AddComponent<bm::NewJSONReader>();
  auto& guard = world.scene.CreateObject("PreventScreenCapture").AddComponent<bm::PreventScreenCapture>();
  world.scene.Flush();
  reader.WebGet();
  guard.CaptureGet();
  for (int frame = 0; frame < 8; ++frame) world.scene.RunFrame(1.0f / 60.0f);

  // Stored lists are those of a document with two lists holding "Values"; nothing else stores.
  const std::optional<bm::SaveData> saved = bm::SaveSystem::Load();
  const bool storable = events && events->Events && events->Events->size() >= 2 && (*events->Events)[0].Values &&
                        (*events->Events)[1].Values;
  if (!saved) std::abort();
  if (saved->eventData.has_value() != storable) std::abort();
  if (saved->eventData && saved->eventData != (*events->Events)[0].Values) std::abort();
  if (saved->carEventData && saved->carEventData != (*events->Events)[1].Values) std::abort();
  // The guard's threshold is the first entry's value of a document that has one.
  const int32_t threshold = bm::PreventScreenCapture::unsecureValue.get();
  if (threshold != 0 && !(capture && capture->CaptureDisabler && !capture->CaptureDisabler->empty() &&
                          capture->CaptureDisabler->front().Value == threshold)) {
    std::abort();
  }
  world.scene.Clear();
  bm::android::Activity::Current().WaitIdle();
  return 0;
}
