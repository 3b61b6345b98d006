#pragma once
// log.txt through the storage rules (never through a link, never a FIFO, for the user only),
// rotated at a bounded size: log.txt, log.txt.1 ... log.txt.<kKeptLogFiles>, oldest last.
#include <cstddef>
#include <string>

namespace bm::storage {

// A log file holds at most this much before it is rotated; kKeptLogFiles older ones are kept.
inline constexpr std::size_t kMaxLogFileBytes = 1 << 20;
inline constexpr int kKeptLogFiles = 3;

// The log writes to log.txt in `folder` from now on (empty: the console and the capture only).
// Safe to call again to move the file; a file that cannot be opened is logged.
void OpenLogFile(const std::string& folder);

}  // namespace bm::storage
