/*
 * Converts a TcfCoreString to its base64url text and back. The text carries no field names or
 * separators, so Encode and Decode must handle the same fields in the same order and widths;
 * changing one alone shifts every later field. BitWriter and BitReader do the bit work, while
 * PutVendors and TakeVendors handle the two variable-length vendor lists. Values that break a
 * checked rule end in ConsentStringError.
 */
#include "platform/sdk/consent_string.hpp"

#include <cstddef>
#include <utility>

namespace bm::sdk {
namespace {

// A character's index is its six-bit value, from A = 0 to _ = 63. Writer and reader share the
// table, so its order must not change.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

class BitWriter {
 public:
  void Put(int64_t value, int bits, const char* field) {
    // Refuses a value instead of cutting off its high bits: 12 bits take 0 to 4095, and 4096
    // throws.
    if (value < 0 || value >= (int64_t{1} << bits)) {
      throw ConsentStringError(std::string(field) + " does not fit in " + std::to_string(bits) + " bits");
    }
    for (int i = bits - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
  }
  void Flag(bool value) { bits_.push_back(value); }
  template <size_t N>
  void Bits(const std::bitset<N>& set) {
    // Index 0 goes first, so purpose 1 comes before purpose 2, unlike the high-bit-first order of
    // numbers in Put.
    for (size_t i = 0; i < N; ++i) bits_.push_back(set[i]);
  }
  void Letters(const std::string& text, const char* field) {
    if (text.size() != 2) throw ConsentStringError(std::string(field) + " is not two letters");
    for (char c : text) {
      if (c < 'A' || c > 'Z') throw ConsentStringError(std::string(field) + " is not two letters A-Z");
      // Letters count from A = 0, so "EN" is written as 4 and 13, six bits each.
      Put(c - 'A', 6, field);
    }
  }
  std::string Base64Url() const {
    std::string out;
    // A last group with fewer than six bits is filled with zeros: 8 bits give two characters, the
    // second ending in four zeros.
    for (size_t i = 0; i < bits_.size(); i += 6) {
      unsigned sextet = 0;
      for (size_t j = 0; j < 6; ++j) sextet = (sextet << 1) | ((i + j < bits_.size() && bits_[i + j]) ? 1u : 0u);
      out.push_back(kAlphabet[sextet]);
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

class BitReader {
 public:
  explicit BitReader(std::string_view text) {
    for (char c : text) {
      const size_t v = kAlphabet.find(c);
      // Padding is refused too, as '=' is not in the alphabet.
      if (v == std::string_view::npos) throw ConsentStringError("not base64url text");
      for (int i = 5; i >= 0; --i) bits_.push_back(((v >> i) & 1u) != 0);
    }
  }
  uint64_t Take(int bits) {
    // pos_ never passes the end, so the unsigned subtraction cannot wrap. The check comes before
    // any bit is read.
    if (static_cast<size_t>(bits) > bits_.size() - pos_) throw ConsentStringError("consent string is cut short");
    uint64_t v = 0;
    for (int i = 0; i < bits; ++i) v = (v << 1) | (bits_[pos_++] ? 1u : 0u);
    return v;
  }
  bool Flag() { return Take(1) != 0; }
  template <size_t N>
  std::bitset<N> Bits() {
    std::bitset<N> set;
    for (size_t i = 0; i < N; ++i) set[i] = Flag();
    return set;
  }
  std::string Letters() {
    std::string out;
    for (int i = 0; i < 2; ++i) {
      const uint64_t v = Take(6);
      // Six bits can hold up to 63, but only 0 to 25 are letters.
      if (v > 25) throw ConsentStringError("a letter field is out of range");
      out.push_back(static_cast<char>('A' + v));
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
  size_t pos_ = 0;
};

void CheckVendors(const std::vector<int>& ids, const char* field) {
  // Starting at 0 lets one comparison reject zero, negative, repeated and descending ids.
  int last = 0;
  for (int id : ids) {
    if (id <= last || id > TcfCoreString::kMaxVendorId) {
      throw ConsentStringError(std::string(field) + " must hold ascending vendor ids 1 to 65535");
    }
    last = id;
  }
}

// Runs of consecutive ids, as (first, last).
std::vector<std::pair<int, int>> Runs(const std::vector<int>& ids) {
  std::vector<std::pair<int, int>> runs;
  for (int id : ids) {
    // Needs ascending input: 1, 2, 3, 7 becomes (1, 3) and (7, 7).
    if (!runs.empty() && runs.back().second + 1 == id) {
      runs.back().second = id;
    } else {
      runs.emplace_back(id, id);
    }
  }
  return runs;
}

// MaxVendorId, then a bit field or a list of ranges, whichever is shorter.
void PutVendors(BitWriter& w, const std::vector<int>& ids, const char* field) {
  CheckVendors(ids, field);
  // The last id is the largest because CheckVendors has passed. An empty list writes maximum 0 and
  // a clear flag, 17 bits in all.
  const int maxId = ids.empty() ? 0 : ids.back();
  w.Put(maxId, 16, field);
  const auto runs = Runs(ids);
  // The count takes 12 bits, a single id 1 + 16 and a range 1 + 16 + 16. Vendor 1000 alone costs
  // 29 bits against 1000, so ranges win; 1, 2, 3, 7 cost 62 against 7, so the bit field does. A
  // tie goes to the bit field, and more than 4095 runs would not fit the count.
  size_t rangeBits = 12;
  for (const auto& [first, last] : runs) rangeBits += first == last ? 17 : 33;
  const bool useRanges = runs.size() <= 0xFFF && rangeBits < static_cast<size_t>(maxId);
  w.Flag(useRanges);
  if (useRanges) {
    w.Put(static_cast<int64_t>(runs.size()), 12, field);
    for (const auto& [first, last] : runs) {
      w.Flag(first != last);
      w.Put(first, 16, field);
      if (first != last) w.Put(last, 16, field);
    }
    return;
  }
  size_t next = 0;
  for (int id = 1; id <= maxId; ++id) {
    const bool set = next < ids.size() && ids[next] == id;
    if (set) ++next;
    w.Flag(set);
  }
}

std::vector<int> TakeVendors(BitReader& r) {
  const int maxId = static_cast<int>(r.Take(16));
  std::vector<int> ids;
  if (!r.Flag()) {
    for (int id = 1; id <= maxId; ++id) {
      if (r.Flag()) ids.push_back(id);
    }
    return ids;
  }
  // Marking ids by index merges overlapping or unordered entries into an ascending list without
  // repeats, the form CheckVendors demands when encoding again. Index 0 stays unused.
  std::vector<bool> present(static_cast<size_t>(maxId) + 1, false);
  const uint64_t entries = r.Take(12);
  for (uint64_t e = 0; e < entries; ++e) {
    const bool isRange = r.Flag();
    const int first = static_cast<int>(r.Take(16));
    const int last = isRange ? static_cast<int>(r.Take(16)) : first;
    // Must come before the loop below, which would otherwise write past the end of present.
    if (first < 1 || last < first || last > maxId) throw ConsentStringError("a vendor range is out of order");
    for (int id = first; id <= last; ++id) present[static_cast<size_t>(id)] = true;
  }
  for (int id = 1; id <= maxId; ++id) {
    if (present[static_cast<size_t>(id)]) ids.push_back(id);
  }
  return ids;
}

}  // namespace

// With default fields and no vendors this writes 213 + 17 + 17 + 12 = 259 bits, which makes 44
// characters.
std::string TcfCoreString::Encode() const {
  BitWriter w;
  w.Put(version, 6, "Version");
  w.Put(created, 36, "Created");
  w.Put(lastUpdated, 36, "LastUpdated");
  w.Put(cmpId, 12, "CmpId");
  w.Put(cmpVersion, 12, "CmpVersion");
  w.Put(consentScreen, 6, "ConsentScreen");
  w.Letters(consentLanguage, "ConsentLanguage");
  w.Put(vendorListVersion, 12, "VendorListVersion");
  w.Put(tcfPolicyVersion, 6, "TcfPolicyVersion");
  w.Flag(isServiceSpecific);
  w.Flag(useNonStandardTexts);
  w.Bits(specialFeatureOptIns);
  w.Bits(purposesConsent);
  w.Bits(purposesLITransparency);
  w.Flag(purposeOneTreatment);
  w.Letters(publisherCC, "PublisherCC");
  PutVendors(w, vendorConsents, "VendorConsents");
  PutVendors(w, vendorLegitimateInterests, "VendorLegitimateInterests");
  w.Put(0, 12, "NumPubRestrictions");
  return w.Base64Url();
}

TcfCoreString TcfCoreString::Decode(std::string_view text) {
  // Without a '.', find gives npos and substr keeps the whole text. Empty text fails at the first
  // Take as cut short.
  BitReader r(text.substr(0, text.find('.')));
  TcfCoreString s;
  s.version = static_cast<int>(r.Take(6));
  // Checked before the other fields are read, since their layout holds for this version only.
  if (s.version != kVersion) throw ConsentStringError("not a version 2 consent string");
  s.created = static_cast<int64_t>(r.Take(36));
  s.lastUpdated = static_cast<int64_t>(r.Take(36));
  s.cmpId = static_cast<int>(r.Take(12));
  s.cmpVersion = static_cast<int>(r.Take(12));
  s.consentScreen = static_cast<int>(r.Take(6));
  s.consentLanguage = r.Letters();
  s.vendorListVersion = static_cast<int>(r.Take(12));
  s.tcfPolicyVersion = static_cast<int>(r.Take(6));
  s.isServiceSpecific = r.Flag();
  s.useNonStandardTexts = r.Flag();
  s.specialFeatureOptIns = r.Bits<12>();
  s.purposesConsent = r.Bits<24>();
  s.purposesLITransparency = r.Bits<24>();
  s.purposeOneTreatment = r.Flag();
  s.publisherCC = r.Letters();
  s.vendorConsents = TakeVendors(r);
  s.vendorLegitimateInterests = TakeVendors(r);
  r.Take(12);  // publisher restrictions: the count is read, restrictions are not used here
  // Bits left after the count are not looked at, so encoding the result again may give a different
  // text.
  return s;
}

}  // namespace bm::sdk
