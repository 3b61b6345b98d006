#pragma once
// The persistent-data folder: $XDG_DATA_HOME/brindlemoor (default ~/.local/share/brindlemoor)
// or the folder given on the command line. Everything the game keeps lives below it.
#include <string>

namespace bm::storage {

class DataFolder {
 public:
  // The folder as the platform reports it, without a trailing separator.
  static const std::string& Path();

  // Chooses the folder (empty: the XDG default) and creates it. Throws std::runtime_error with
  // a clear message when it cannot be created or written.
  static void Use(const std::string& folder);

  // The XDG default for this user.
  static std::string DefaultPath();
};

}  // namespace bm::storage
