#pragma once
// Fetches the custom-events feed and stores its two milestone lists in the save record, with a
// reported flag per threshold (set for every milestone the player has already reached) and a
// newly generated player ID. The ID stays on the device: it is stored and logged, never sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.hpp"
#include "save/save_data.hpp"
#include "services/feed_documents.hpp"

namespace bm {

class NewJSONReader : public engine::Component {
  BM_COMPONENT(NewJSONReader)
 public:
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Ticks (100 ns) from 0001-01-01 00:00:00 to 1970-01-01 00:00:00.
  static constexpr int64_t kUnixEpochTicks = 621355968000000000;

  std::string jsonResponse;
  std::optional<services::CEList> myCEList = services::CEList{};
  SaveData saveData;

  NewJSONReader();

  // Starts the fetch and returns; the answer is handled on a later frame.
  void WebGet();
  // Stores myCEList into the save record; throws when the document lacks the two lists.
  void StoreData();
  // Ticks of the device's local date and time, "_", eight random characters of kAlphabet.
  std::string GenerateUserID();
  // The stored player ID, read afresh from the save file; empty until one is stored.
  std::string SendCurrentUserID();

 private:
  friend struct NewJSONReaderTestAccess;

  // A fresh generator per call, seeded by the platform (IDs made in one tick still differ).
  static std::string GenerateRandomString(int32_t length);
  void Handle(bool succeeded, const std::string& body, const std::string& error);
};

}  // namespace bm
