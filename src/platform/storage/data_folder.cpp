#include "platform/storage/data_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace bm::storage {
namespace {

std::string& Current() {
  static std::string path = DataFolder::DefaultPath();
  return path;
}

}  // namespace

std::string DataFolder::DefaultPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/brindlemoor";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/brindlemoor";
  return "./brindlemoor-data";
}

const std::string& DataFolder::Path() { return Current(); }

void DataFolder::Use(const std::string& folder) {
  namespace fs = std::filesystem;
  std::string path = folder.empty() ? DefaultPath() : folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path)) {
    throw std::runtime_error("cannot create the data folder " + path + ": " +
                             (ec ? ec.message() : "not a directory"));
  }
  // Only the user reads the player's files.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
  const std::string probe = path + "/.write-test";
  {
    std::ofstream out(probe);
    if (!out || !(out << "ok") || !out.flush()) {
      throw std::runtime_error("the data folder " + path + " is not writable");
    }
  }
  fs::remove(probe, ec);
  Current() = path;
}

}  // namespace bm::storage
