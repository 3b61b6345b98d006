#pragma once
// The consent string of the IAB Transparency and Consent Framework v2: the core segment's bit
// fields, written most significant bit first and encoded as base64url without padding. Only the
// core segment is written; reading ignores any further segments (after a '.').
#include <bitset>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bm::sdk {

class ConsentStringError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct TcfCoreString {
  static constexpr int kVersion = 2;
  static constexpr int kMaxVendorId = 0xFFFF;

  int version = kVersion;
  int64_t created = 0;      // deciseconds since 1970-01-01 00:00 UTC
  int64_t lastUpdated = 0;  // likewise
  int cmpId = 0;
  int cmpVersion = 0;
  int consentScreen = 0;
  std::string consentLanguage = "EN";  // two letters A-Z
  int vendorListVersion = 0;
  int tcfPolicyVersion = 0;
  bool isServiceSpecific = true;
  bool useNonStandardTexts = false;
  std::bitset<12> specialFeatureOptIns;  // bit i: special feature i + 1
  std::bitset<24> purposesConsent;       // bit i: purpose i + 1
  std::bitset<24> purposesLITransparency;
  bool purposeOneTreatment = false;
  std::string publisherCC = "AA";              // two letters A-Z
  std::vector<int> vendorConsents;             // vendor ids 1..kMaxVendorId, ascending, no repeats
  std::vector<int> vendorLegitimateInterests;  // likewise

  bool operator==(const TcfCoreString&) const = default;

  // Throws ConsentStringError when a field does not fit its bits (or a vendor list is not
  // ascending ids in range).
  std::string Encode() const;
  // Throws ConsentStringError for text that is not base64url, is cut short, is not version 2,
  // or holds a vendor range that runs backwards or past its maximum.
  static TcfCoreString Decode(std::string_view text);
};

}  // namespace bm::sdk
