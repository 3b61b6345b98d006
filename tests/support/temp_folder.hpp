#pragma once
// A fresh folder under the system temp folder (bm-<label>-XXXXXX), removed with everything in it
// when the object goes.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bm::test {

class TempFolder {
 public:
  explicit TempFolder(std::string_view label = "test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("bm-" + std::string(label) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace bm::test
