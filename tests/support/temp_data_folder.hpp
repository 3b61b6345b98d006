#pragma once
// A fresh data folder for one test, removed with everything in it afterwards.
#include "platform/storage/data_folder.hpp"
#include "support/temp_folder.hpp"

namespace bm::test {

class TempDataFolder {
 public:
  TempDataFolder() { storage::DataFolder::Use(folder_.path()); }

 private:
  TempFolder folder_{"ads"};
};

}  // namespace bm::test
