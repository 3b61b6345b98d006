#pragma once
// A fresh data folder for one test, removed with everything in it afterwards.
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/storage/data_folder.hpp"

namespace bm::test {

class TempDataFolder {
 public:
  TempDataFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bm-ads-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    storage::DataFolder::Use(path_);
  }
  ~TempDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace bm::test
