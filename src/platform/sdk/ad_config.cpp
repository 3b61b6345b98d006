/*
 * Keeps the process's single copy of the ad settings and answers from it. Use replaces the copy
 * and merely warns about a badly formed value, which is stored all the same. The getters look at
 * the copy on each call, so a later Use takes effect at once.
 */
#include "platform/sdk/ad_config.hpp"

#include <algorithm>

#include "platform/engine/log.hpp"

namespace bm::sdk {
namespace {

// Built at the first call, so reading before Use gives the default settings.
settings::AdsSettings& Current() {
  static settings::AdsSettings ads;
  return ads;
}

// Placeholders of the local test network; no real network knows them.
constexpr const char* kTestBannerUnit = "00000000000000b1";
constexpr const char* kTestReviveUnit = "00000000000000b2";
constexpr const char* kTestTripleUnit = "00000000000000b3";

// An empty unit is no mistake: it selects the test unit.
void CheckUnit(const std::string& unit, const char* key) {
  if (!unit.empty() && !AdConfig::IsAdUnitForm(unit)) {
    log::Warn("ads.{} is not 16 lowercase hexadecimal digits", key);
  }
}

}  // namespace

bool AdConfig::IsSdkKeyForm(const std::string& key) {
  // The ranges are spelled out, so the result does not depend on the locale as that of isalnum
  // can.
  return key.size() == 86 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

bool AdConfig::IsAdUnitForm(const std::string& unit) {
  return unit.size() == 16 &&
         std::all_of(unit.begin(), unit.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void AdConfig::Use(const settings::AdsSettings& ads) {
  Current() = ads;
  if (!ads.sdk_key.empty() && !IsSdkKeyForm(ads.sdk_key)) {
    log::Warn("ads.sdk_key is not 86 letters, digits, '-' or '_'");
  }
  CheckUnit(ads.banner_unit, "banner_unit");
  CheckUnit(ads.revive_unit, "revive_unit");
  CheckUnit(ads.triple_unit, "triple_unit");
}

// Refers to the live copy, so a reference that is kept shows the values of a later Use.
const settings::AdsSettings& AdConfig::Get() { return Current(); }

std::string AdConfig::BannerUnit() { return Current().banner_unit.empty() ? kTestBannerUnit : Current().banner_unit; }
std::string AdConfig::ReviveUnit() { return Current().revive_unit.empty() ? kTestReviveUnit : Current().revive_unit; }
std::string AdConfig::TripleUnit() { return Current().triple_unit.empty() ? kTestTripleUnit : Current().triple_unit; }

}  // namespace bm::sdk
