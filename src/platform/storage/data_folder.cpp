#include "platform/storage/data_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/engine/log.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::storage {
namespace {

std::string& Current() {
  static std::string path = DataFolder::DefaultPath();
  return path;
}

struct Held {
  std::string folder;
  int fd = -1;
};

Held& TheLock() {
  static Held held;
  return held;
}

// "<name>.tmp-XXXXXX": what the durable writes name their temporary files.
bool IsTempName(const std::string& name) {
  const size_t at = name.rfind(".tmp-");
  return at != std::string::npos && at > 0 && name.size() - at == 11;
}

void RemoveLeftoverTemps(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsTempName(name)) continue;
    FileError error;
    if (Remove(entry.path().string(), error)) {
      bm::log::Info("removed {}, left by an interrupted write", name);
    }
  }
}

}  // namespace

void DataFolder::Lock() {
  Held& held = TheLock();
  const std::string& folder = Path();
  if (held.fd >= 0 && held.folder == folder) return;
  FileError error;
  const int fd = LockFile(folder + "/.lock", error);
  if (fd < 0) {
    if (error.code == EWOULDBLOCK) {
      throw std::runtime_error("another copy of the game is using the data folder " + folder +
                               "; close it, or give this one another folder with --data-dir");
    }
    throw std::runtime_error("cannot lock the data folder " + folder + ": " + error.message);
  }
  if (held.fd >= 0) ::close(held.fd);
  held = {folder, fd};
  RemoveLeftoverTemps(folder);
}

void DataFolder::WarnIfOthersCanWrite() {
#ifdef __EMSCRIPTEN__
  // The browser's folder lives in the page's memory and its own storage: there are no other users.
#else
  struct stat info {};
  const std::string& folder = Path();
  if (::stat(folder.c_str(), &info) != 0) return;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    bm::log::Warn("the data folder {} can be written by other users (mode {:o}); they could change the game's files",
                  folder, info.st_mode & 07777);
  }
#endif
}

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
    throw std::runtime_error("cannot create the data folder " + path + ": " + (ec ? ec.message() : "not a directory"));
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
