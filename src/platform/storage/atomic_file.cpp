/*
 * Replaces a file by building the new bytes in a temporary file in the same folder and renaming
 * that over the target. The temporary file is written, synced and closed before the rename, so the
 * target name never refers to a half-written copy. Failures up to and including the rename remove
 * the temporary file and throw; a failed folder sync afterwards is ignored.
 */
#include "platform/storage/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace bm::storage {
namespace {

[[noreturn]] void Throw(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

void WriteAll(int fd, std::string_view data, const std::string& tmp) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A return of zero sets no errno, so EIO stands in for it.
    if (n <= 0) Throw(n < 0 ? errno : EIO, "cannot write " + tmp);
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// "a/b.toml" gives "a", "/x" gives "/" and a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the data is already safe in the renamed file
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view data) {
  std::string tmpl = path + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // creates with mode 0600
  if (fd < 0) Throw(errno, "cannot create a temporary file for " + path);
  const std::string tmp(name.data());
  int open_fd = fd;
  try {
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) Throw(errno, "cannot set the mode of " + tmp);
    WriteAll(fd, data, tmp);
    if (::fsync(fd) != 0) Throw(errno, "cannot sync " + tmp);
    open_fd = -1;  // close() releases the descriptor even when it reports an error
    if (::close(fd) != 0) Throw(errno, "cannot close " + tmp);
  } catch (...) {
    if (open_fd >= 0) ::close(open_fd);
    ::unlink(tmp.c_str());
    throw;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved first because unlink() may overwrite errno before the exception is built.
    const int err = errno;
    ::unlink(tmp.c_str());
    Throw(err, "cannot replace " + path);
  }
  SyncFolder(FolderOf(path));
}

}  // namespace bm::storage
