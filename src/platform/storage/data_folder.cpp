#include "platform/storage/data_folder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
  const bool created = fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path)) {
    throw std::runtime_error("cannot create the data folder " + path + ": " +
                             (ec ? ec.message() : "not a directory"));
  }
  // Only the user reads the player's files. A folder that was already there may be shared (a
  // home folder, /tmp given as --data-dir): its mode stays; the files inside are private anyway.
  if (created || folder.empty()) fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
  // A probe of a fresh unique name: a file already there (or a link planted in a shared folder)
  // is never opened.
  std::string probe = path + "/.write-test-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("the data folder " + path + " is not writable: " + std::strerror(errno));
  ::close(fd);
  ::unlink(probe.c_str());
  Current() = path;
}

}  // namespace bm::storage
