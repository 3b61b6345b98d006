// A game process reduced to its save file, for the crash-safety tests.
//
//   save_churn loop DIR   loads the record, then saves ChurnRecord(n+1), (n+2), ... until killed,
//                         writing each n to stdout (4 bytes) once its save has returned: first
//                         the loaded one, then every saved one.
//   save_churn full DIR LIMIT
//                         loads the record, limits files to LIMIT bytes (a full disk) and saves
//                         LargeChurnRecord(n+1). Exits 0 when the save was refused, 3 when it
//                         claimed success, 4 when the start failed.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "churn_record.hpp"
#include "platform/storage/data_folder.hpp"
#include "save/save_system.hpp"

namespace {

void Report(int32_t n) {
  if (::write(STDOUT_FILENO, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) std::_Exit(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 4;
  const std::string mode = argv[1];
  try {
    bm::storage::DataFolder::Use(argv[2]);
  } catch (const std::exception&) {
    return 4;
  }
  const bm::SaveData start = bm::SaveSystem::LoadOrRecover();
  int32_t n = start.totalPoints;
  if (mode == "loop") {
    Report(n);
    for (;;) {
      ++n;
      if (bm::SaveSystem::Save(bm::test::ChurnRecord(n))) Report(n);
    }
  }
  if (mode == "full" && argc == 4) {
    // Writing past the limit fails with EFBIG instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(std::strtoull(argv[3], nullptr, 10)),
                       static_cast<rlim_t>(std::strtoull(argv[3], nullptr, 10))};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
    return bm::SaveSystem::Save(bm::test::LargeChurnRecord(n + 1)) ? 3 : 0;
  }
  return 4;
}
