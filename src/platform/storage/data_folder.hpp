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

  // Takes the chosen folder for the rest of the process: an exclusive lock on its ".lock" file,
  // so that two copies of the game never write the same files. Throws std::runtime_error naming
  // the folder when another process holds it. Taking the same folder again does nothing;
  // another folder releases the first. Temporary files that a writer which died left behind
  // are removed once the folder is ours.
  static void Lock();

  // Logs a warning when users other than the owner can write to the folder: they could plant
  // files and links where the game writes. (Never in the browser, which has no other users.)
  static void WarnIfOthersCanWrite();

  // The XDG default for this user.
  static std::string DefaultPath();
};

}  // namespace bm::storage
