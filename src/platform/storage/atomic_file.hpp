#pragma once
// Whole-file replacement that never leaves a torn file behind: readers see either the old
// contents or the new, even if the process dies or the device loses power mid-write.
#include <string>
#include <string_view>

namespace bm::storage {

// Writes data to a temporary file beside path (mode 0600), syncs it, renames it over path and
// syncs the folder. Throws std::system_error naming the path; on failure path is untouched.
void WriteFileAtomically(const std::string& path, std::string_view data);

}  // namespace bm::storage
