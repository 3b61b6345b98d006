#pragma once
// Driving a scene by hand in tests: whole physics steps, and a throw-away data folder.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/engine/scene.hpp"

namespace bm::test {

// Runs 1/60 s frames until `steps` more physics steps have run.
inline void RunSteps(engine::Scene& scene, int64_t steps) {
  const int64_t target = scene.time().stepCount + steps;
  while (scene.time().stepCount < target) scene.RunFrame(1.0f / 60.0f);
}

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bm-economy-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace bm::test
