/*
 * Gives the log a size-bounded file: OpenLogFile installs the sink only once its file is open, and
 * the sink rotates before a line that would pass the limit.
 */
#include "platform/storage/log_file.hpp"

#include <memory>
#include <string_view>

#include "platform/engine/log.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::storage {
namespace {

class RotatingLogFile final : public log::FileSink {
 public:
  explicit RotatingLogFile(std::string path) : path_(std::move(path)) {}

  bool Open(FileError& error) {
    file_ = AppendFile::Open(path_, error);
    return file_ != nullptr;
  }

  void Append(std::string_view line) override {
    if (!file_) return;
    // An empty file is not rotated, so a line longer than the limit still gets written.
    if (file_->Size() > 0 && file_->Size() + line.size() > kMaxLogFileBytes) Rotate();
    if (!file_) return;
    FileError error;
    // A failed line cannot be logged; the console has it anyway.
    file_->Append(line, error);
  }

 private:
  void Rotate() {
    file_.reset();
    FileError error;
    // Oldest first: .2 becomes .3, then .1 becomes .2, so no name is reused before its file has
    // moved on.
    for (int n = kKeptLogFiles - 1; n >= 1; --n) {
      Rename(path_ + "." + std::to_string(n), path_ + "." + std::to_string(n + 1), error);
    }
    Rename(path_, path_ + ".1", error);
    file_ = AppendFile::Open(path_, error);
  }

  std::string path_;
  std::unique_ptr<AppendFile> file_;
};

}  // namespace

void OpenLogFile(const std::string& folder) {
  // Detached first, so an empty folder or a failed open leaves no file sink.
  log::SetFileSink(nullptr);
  if (folder.empty()) return;
  auto file = std::make_shared<RotatingLogFile>(folder + "/log.txt");
  FileError error;
  if (!file->Open(error)) {
    log::Error("cannot open the log file in {}: {}", folder, error.message);
    return;
  }
  log::SetFileSink(std::move(file));
}

}  // namespace bm::storage
