#include "platform/sdk/consent_string.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace bm::sdk {
namespace {

// The fields written out by hand as binary digits, then as base64url: an encoder of its own,
// so a wrong field order or width in the real one shows.
std::string Bits(uint64_t value, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out += ((value >> i) & 1u) ? '1' : '0';
  return out;
}
std::string Base64Url(std::string bits) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  while (bits.size() % 6 != 0) bits += '0';
  std::string out;
  for (size_t i = 0; i < bits.size(); i += 6) out += alphabet[std::stoul(bits.substr(i, 6), nullptr, 2)];
  return out;
}

TcfCoreString Sample() {
  TcfCoreString s;
  s.created = 15100821554;
  s.lastUpdated = 15100821559;
  s.cmpId = 7;
  s.cmpVersion = 1;
  s.consentScreen = 3;
  s.consentLanguage = "EN";
  s.vendorListVersion = 8;
  s.tcfPolicyVersion = 2;
  s.isServiceSpecific = false;
  s.specialFeatureOptIns.set(0);
  s.purposesConsent.set(0).set(1).set(2);
  s.purposesLITransparency.set(1);
  s.publisherCC = "DE";
  s.vendorConsents = {2, 6, 8};
  return s;
}

TEST(ConsentString, CoreSegmentFieldsInOrderAndWidth) {
  std::string b;
  b += Bits(2, 6) + Bits(15100821554, 36) + Bits(15100821559, 36) + Bits(7, 12) + Bits(1, 12) + Bits(3, 6);
  b += Bits('E' - 'A', 6) + Bits('N' - 'A', 6) + Bits(8, 12) + Bits(2, 6);
  b += "0"
       "0";                         // service specific, non-standard texts
  b += "100000000000";              // special feature 1
  b += "111000000000000000000000";  // purposes 1-3
  b += "010000000000000000000000";  // legitimate interest: purpose 2
  b += "0";                         // purpose one treatment
  b += Bits('D' - 'A', 6) + Bits('E' - 'A', 6);
  b += Bits(8, 16) + "0" + "01000101";  // vendors 2, 6, 8 as a bit field
  b += Bits(0, 16) + "0";               // no legitimate-interest vendors
  b += Bits(0, 12);                     // no publisher restrictions
  EXPECT_EQ(Sample().Encode(), Base64Url(b));
  EXPECT_EQ(Sample().Encode().front(), 'C');  // every version 2 string starts so
}

TEST(ConsentString, RoundTripsWithBitFieldsAndRanges) {
  const TcfCoreString sample = Sample();
  TcfCoreString longRun = Sample();
  longRun.vendorConsents.resize(500);
  std::iota(longRun.vendorConsents.begin(), longRun.vendorConsents.end(), 1);
  longRun.vendorLegitimateInterests = {3, 4, 5, 700, 65535};
  TcfCoreString empty;
  TcfCoreString everything = Sample();
  everything.purposesConsent.set();
  everything.specialFeatureOptIns.set();
  everything.purposeOneTreatment = true;
  everything.useNonStandardTexts = true;
  for (const TcfCoreString* s : std::vector<const TcfCoreString*>{&sample, &longRun, &empty, &everything}) {
    const std::string text = s->Encode();
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(TcfCoreString::Decode(text), *s) << text;
  }
  // A run of 500 vendors is written as one range: a bit field alone would take 84 characters.
  EXPECT_LT(longRun.Encode().size(), 70u);
  // Segments after the core are ignored.
  EXPECT_EQ(TcfCoreString::Decode(Sample().Encode() + ".YAAAAAAAAAAA"), Sample());
}

TEST(ConsentString, FieldsThatDoNotFitAreRefused) {
  const auto with = [](auto change) {
    TcfCoreString s = Sample();
    change(s);
    return s;
  };
  const TcfCoreString bad[] = {
      with([](TcfCoreString& s) { s.cmpId = 4096; }),
      with([](TcfCoreString& s) { s.created = -1; }),
      with([](TcfCoreString& s) { s.lastUpdated = int64_t{1} << 36; }),
      with([](TcfCoreString& s) { s.consentLanguage = "en"; }),
      with([](TcfCoreString& s) { s.publisherCC = "D"; }),
      with([](TcfCoreString& s) {
        s.vendorConsents = {5, 3};
      }),
      with([](TcfCoreString& s) { s.vendorConsents = {0}; }),
      with([](TcfCoreString& s) { s.vendorLegitimateInterests = {65536}; }),
  };
  for (const TcfCoreString& s : bad) EXPECT_THROW(s.Encode(), ConsentStringError);
}

TEST(ConsentString, MalformedTextIsRefused) {
  const std::string good = Sample().Encode();
  // A range that runs backwards: vendors max 10, one range 9..4.
  std::string b = Bits(2, 6) + std::string(36 + 36 + 12 + 12 + 6 + 12 + 12 + 6 + 2 + 12 + 24 + 24 + 1 + 12, '0');
  b += Bits(10, 16) + "1" + Bits(1, 12) + "1" + Bits(9, 16) + Bits(4, 16) + Bits(0, 17) + Bits(0, 12);
  const std::string cases[] = {
      "",                                          // nothing
      good.substr(0, 20),                          // cut short
      good.substr(0, 10) + "*" + good.substr(11),  // not base64url
      "B" + good.substr(1),                        // version 1
      Base64Url(b),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TcfCoreString::Decode(text), ConsentStringError);
  }
}

}  // namespace
}  // namespace bm::sdk
