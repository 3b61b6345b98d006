// Any script: the runner's line parser, path lookup and comparisons never crash, and neither does
// running the script's commands against a small scene. Inputs that only ask for a long run
// (frames, steps or seconds beyond a few hundred) are skipped: their time is what they ask for.
#include <spdlog/logger.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/ui/widgets.hpp"

namespace {

namespace fs = std::filesystem;

class Counter : public bm::engine::Component {
  BM_COMPONENT(Counter)
 public:
  Counter() {
    RegisterOperation("Add", [this](const bm::engine::OperationArgs& a) { count += a.Int(0); });
  }
  void FixedUpdate() override { ++steps; }
  int count = 0;
  int steps = 0;
};

void BuildScene(bm::engine::Scene& s) {
  auto& gm = s.CreateObject("gm");
  gm.SetTag("GM");
  gm.AddComponent<Counter>();
  auto& panel = s.CreateObject("panel");
  panel.SetActive(false);
  auto& button = s.CreateObject("showButton");
  bm::engine::ObjectRef panelRef = &panel;
  button.AddComponent<bm::ui::Button>().AddListener([panelRef] {
    if (panelRef) panelRef->SetActive(true);
  });
  s.CreateObject("lockedButton").AddComponent<bm::ui::Button>().interactable = false;
}

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

struct World {
  fs::path root;
  NullBuffer nothing;
  std::ostream out{&nothing};
  std::unique_ptr<bm::app::GameApp> app;

  World() {
    const char* shm = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    root = fs::path(shm) / ("bm-script-fuzz-" + std::to_string(::getpid()));
    bm::app::LaunchOptions options;
    options.dataDir = root.string();
    app = std::make_unique<bm::app::GameApp>(options, BuildScene);
    bm::log::Logger().set_level(spdlog::level::off);
    app->Start();
    TheRoot() = root;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(TheRoot(), ec);
    });
  }
  static fs::path& TheRoot() {
    static fs::path path;
    return path;
  }
};

// Whether a line asks for more than a short run of frames. (Step counts past the counter's range
// have their own test in tests/runner: a fresh scene would run the largest ones for real.)
bool AsksForALongRun(const bm::app::ScenarioRunner::Args& words) {
  if (words.size() < 2) return false;
  const std::string& arg = words[1];
  if (words[0] == "frames" || words[0] == "steps") {
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
    if (ec != std::errc() || end != arg.data() + arg.size()) return false;
    return n > 600;
  }
  if (words[0] == "seconds") {
    char* end = nullptr;
    const double s = std::strtod(arg.c_str(), &end);
    return !(s <= 10.0);  // NaN too
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const nlohmann::json dump = nlohmann::json::parse(
      R"({"car":{"z":1.5,"active":true},"log":["Boost Pressed"],"analytics":[{"name":"x","value":"0"}],"texts":{"t":"50m"}})");
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const auto words = bm::app::ScenarioRunner::Tokenize(text.substr(start, end - start));
    if (AsksForALongRun(words)) return 0;
    if (words.size() >= 1) {
      const nlohmann::json actual = bm::app::ScenarioRunner::Lookup(dump, words[0]);
      if (words.size() >= 3) {
        nlohmann::json expected = nlohmann::json::parse(words[2], nullptr, false);
        if (expected.is_discarded()) expected = words[2];
        (void)bm::app::ScenarioRunner::Compare(actual, words[1], expected);
      }
    }
    start = end + 1;
  }
  // The whole script against the small scene, from a fresh process each time.
  world.app->Restart();
  bm::app::ScenarioRunner runner(*world.app, world.out);
  const int code = runner.RunText(text, "fuzz");
  if (code != 0 && code != 1 && code != 2) std::abort();
  return 0;
}
