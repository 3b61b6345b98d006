#include "platform/settings/settings.hpp"

#include <toml++/toml.h>

#include "platform/storage/data_folder.hpp"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

namespace bm::settings {
namespace {

namespace fs = std::filesystem;

// Where an error is reported: the file as the user named it, and the line.
struct Place {
  const std::string& file;
  [[noreturn]] void Fail(const toml::source_region& at, const std::string& what) const {
    throw SettingsError(file + ":" + std::to_string(at.begin.line) + ": " + what);
  }
};

using Handler = std::function<void(Settings&, const toml::node&, const std::string& key, const Place&)>;

Handler Text(std::string& (*field)(Settings&)) {
  return [field](Settings& s, const toml::node& node, const std::string& key, const Place& place) {
    // The value is never echoed: some of these keys are secrets.
    if (!node.is_string()) place.Fail(node.source(), key + " must be a string");
    field(s) = node.as_string()->get();
  };
}

// Whole numbers are accepted where a real is expected: "timeout_s = 30" is the natural spelling.
double Real(const toml::node& node, const std::string& key, const Place& place) {
  double value = 0.0;
  if (node.is_integer()) {
    value = static_cast<double>(node.as_integer()->get());
  } else if (node.is_floating_point()) {
    value = node.as_floating_point()->get();
  } else {
    place.Fail(node.source(), key + " must be a number");
  }
  if (!std::isfinite(value)) place.Fail(node.source(), key + " must be a finite number");
  return value;
}

std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

Handler RealAtLeast(double& (*field)(Settings&), double low, bool low_inclusive) {
  return [=](Settings& s, const toml::node& node, const std::string& key, const Place& place) {
    const double value = Real(node, key, place);
    if (value < low || (!low_inclusive && value == low)) {
      place.Fail(node.source(), key + " must be " + (low_inclusive ? "at least " : "greater than ") + Number(low) +
                                    ", got " + Number(value));
    }
    field(s) = value;
  };
}

Handler Share(double& (*field)(Settings&)) {
  return [=](Settings& s, const toml::node& node, const std::string& key, const Place& place) {
    const double value = Real(node, key, place);
    if (value < 0.0 || value > 1.0) place.Fail(node.source(), key + " must be between 0 and 1, got " + Number(value));
    field(s) = value;
  };
}

template <class E, size_t N>
Handler Choice(E& (*field)(Settings&), const E (&values)[N]) {
  return [=](Settings& s, const toml::node& node, const std::string& key, const Place& place) {
    if (!node.is_string()) place.Fail(node.source(), key + " must be a string");
    const std::string& text = node.as_string()->get();
    std::string allowed;
    for (E value : values) {
      if (text == ToString(value)) {
        field(s) = value;
        return;
      }
      allowed += (allowed.empty() ? "" : " | ") + std::string(ToString(value));
    }
    place.Fail(node.source(), key + " must be one of " + allowed + ", got \"" + text + "\"");
  };
}

bool HasScheme(const std::string& url, std::string_view scheme) {
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

// Only the schemes the feed client is meant to speak; anything else (ftp://, gopher://, a bare
// path) would hand the HTTP library a protocol we never asked for.
Handler Host() {
  return [](Settings& s, const toml::node& node, const std::string& key, const Place& place) {
    if (!node.is_string()) place.Fail(node.source(), key + " must be a string");
    std::string url = node.as_string()->get();
    if (!HasScheme(url, "file://") && !HasScheme(url, "http://") && !HasScheme(url, "https://")) {
      place.Fail(node.source(), key + " must be a file://, http:// or https:// address");
    }
    for (unsigned char c : url) {
      if (c <= 0x20 || c == 0x7f) place.Fail(node.source(), key + " must not contain spaces or control characters");
    }
    const size_t keep = url.find("://") + 3;
    while (url.size() > keep && url.back() == '/') url.pop_back();
    s.feeds.host = url;
  };
}

Handler CaFile(const std::string& source_name) {
  return [base = fs::path(source_name).parent_path()](Settings& s, const toml::node& node, const std::string& key,
                                                      const Place& place) {
    if (!node.is_string()) place.Fail(node.source(), key + " must be a string");
    const std::string& text = node.as_string()->get();
    if (text.empty()) {
      s.feeds.ca_file.clear();
      return;
    }
    fs::path path(text);
    if (path.is_relative()) path = base / path;
    std::error_code ec;
    path = fs::absolute(path, ec).lexically_normal();
    if (ec || !fs::is_regular_file(path, ec)) place.Fail(node.source(), key + ": no such file " + path.string());
    s.feeds.ca_file = path.string();
  };
}

// The multisampling choices the window offers.
Handler Samples() {
  return [](Settings& s, const toml::node& node, const std::string& key, const Place& place) {
    const auto* value = node.as_integer();
    const int64_t n = value ? value->get() : -1;
    if (n != 0 && n != 2 && n != 4) place.Fail(node.source(), key + " must be 0, 2 or 4");
    s.video.msaa = static_cast<int>(n);
  };
}

using Section = std::map<std::string, Handler, std::less<>>;

std::map<std::string, Section, std::less<>> Schema(const std::string& source_name) {
  constexpr Reachability kReach[] = {Reachability::Auto, Reachability::Online, Reachability::Offline};
  constexpr ConsentAnswer kAnswers[] = {ConsentAnswer::Ask, ConsentAnswer::Accept, ConsentAnswer::Reject,
                                        ConsentAnswer::Error};
  return {
      {"feeds",
       {{"host", Host()},
        {"timeout_s", RealAtLeast([](Settings& s) -> double& { return s.feeds.timeout_s; }, 0.0, false)},
        {"ca_file", CaFile(source_name)}}},
      {"network",
       {{"reachability",
         Choice<Reachability>([](Settings& s) -> Reachability& { return s.network.reachability; }, kReach)}}},
      {"ads",
       {{"sdk_key", Text([](Settings& s) -> std::string& { return s.ads.sdk_key; })},
        {"banner_unit", Text([](Settings& s) -> std::string& { return s.ads.banner_unit; })},
        {"revive_unit", Text([](Settings& s) -> std::string& { return s.ads.revive_unit; })},
        {"triple_unit", Text([](Settings& s) -> std::string& { return s.ads.triple_unit; })},
        {"fill_rate", Share([](Settings& s) -> double& { return s.ads.fill_rate; })},
        {"load_latency_s", RealAtLeast([](Settings& s) -> double& { return s.ads.load_latency_s; }, 0.0, true)},
        {"video_seconds", RealAtLeast([](Settings& s) -> double& { return s.ads.video_seconds; }, 0.0, true)}}},
      {"consent",
       {{"publisher_code", Text([](Settings& s) -> std::string& { return s.consent.publisher_code; })},
        {"answer", Choice<ConsentAnswer>([](Settings& s) -> ConsentAnswer& { return s.consent.answer; }, kAnswers)}}},
      {"attribution", {{"api_key", Text([](Settings& s) -> std::string& { return s.attribution.api_key; })}}},
      {"video", {{"msaa", Samples()}}},
  };
}

void ApplySection(Settings& s, const Section& section, const std::string& name, const toml::table& table,
                  const Place& place) {
  for (auto&& [key, node] : table) {
    const std::string full = name + "." + std::string(key.str());
    auto handler = section.find(key.str());
    if (handler == section.end()) place.Fail(key.source(), "unknown key " + full);
    handler->second(s, node, full, place);
  }
}

std::string Secret(const std::string& value) { return value.empty() ? "(empty)" : "(set)"; }

}  // namespace

std::string_view ToString(Reachability value) {
  switch (value) {
    case Reachability::Auto: return "auto";
    case Reachability::Online: return "online";
    case Reachability::Offline: return "offline";
  }
  return "auto";
}

std::string_view ToString(ConsentAnswer value) {
  switch (value) {
    case ConsentAnswer::Ask: return "ask";
    case ConsentAnswer::Accept: return "accept";
    case ConsentAnswer::Reject: return "reject";
    case ConsentAnswer::Error: return "error";
  }
  return "ask";
}

// "https://user:pass@host/x" -> "https://***@host/x"
std::string MaskCredentials(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t start = scheme + 3;
  const size_t end = url.find('/', start);
  const size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + "***" + url.substr(at);
}

std::string FileUrl(const std::string& folder) {
  std::error_code ec;
  fs::path path = fs::absolute(folder, ec);
  if (ec) path = folder;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xf];
    }
  }
  return url;
}

Settings Settings::Defaults(const std::string& default_feeds_dir) {
  Settings s;
  const bool address = HasScheme(default_feeds_dir, "http://") || HasScheme(default_feeds_dir, "https://");
  s.feeds.host = address ? default_feeds_dir : FileUrl(default_feeds_dir);
  return s;
}

std::string Settings::Redacted() const {
  std::ostringstream out;
  out << "feeds.host = \"" << MaskCredentials(feeds.host) << "\"\n"
      << "feeds.timeout_s = " << feeds.timeout_s << "\n"
      << "feeds.ca_file = \"" << feeds.ca_file << "\"\n"
      << "network.reachability = " << ToString(network.reachability) << "\n"
      << "ads.sdk_key = " << Secret(ads.sdk_key) << "\n"
      << "ads.banner_unit = \"" << ads.banner_unit << "\"\n"
      << "ads.revive_unit = \"" << ads.revive_unit << "\"\n"
      << "ads.triple_unit = \"" << ads.triple_unit << "\"\n"
      << "ads.fill_rate = " << ads.fill_rate << "\n"
      << "ads.load_latency_s = " << ads.load_latency_s << "\n"
      << "ads.video_seconds = " << ads.video_seconds << "\n"
      << "consent.publisher_code = " << Secret(consent.publisher_code) << "\n"
      << "consent.answer = " << ToString(consent.answer) << "\n"
      << "attribution.api_key = " << Secret(attribution.api_key) << "\n"
      << "video.msaa = " << video.msaa << "\n";
  return out.str();
}

Settings ParseSettings(std::string_view text, const std::string& source_name, const std::string& default_feeds_dir) {
  const Place place{source_name};
  toml::table doc;
  try {
    doc = toml::parse(text, source_name);
  } catch (const toml::parse_error& e) {
    place.Fail(e.source(), std::string(e.description()));
  }
  // Work on a copy so that an error leaves nothing half applied.
  Settings s = Settings::Defaults(default_feeds_dir);
  const auto schema = Schema(source_name);
  for (auto&& [key, node] : doc) {
    const std::string name(key.str());
    auto section = schema.find(name);
    if (section == schema.end()) place.Fail(key.source(), "unknown key " + name);
    if (!node.is_table()) place.Fail(node.source(), "[" + name + "] must be a table");
    ApplySection(s, section->second, name, *node.as_table(), place);
  }
  return s;
}

Settings LoadSettings(const std::optional<std::string>& explicit_path, const std::string& default_feeds_dir) {
  const bool given = explicit_path.has_value();
  const std::string path = given ? *explicit_path : storage::DataFolder::Path() + "/settings.toml";
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    if (!given) return Settings::Defaults(default_feeds_dir);
    throw SettingsError(path + ": no such settings file");
  }
  if (ec) throw SettingsError(path + ": cannot be read: " + ec.message());
  if (!fs::is_regular_file(status)) throw SettingsError(path + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) throw SettingsError(path + ": cannot be read");
  return ParseSettings(text.str(), path, default_feeds_dir);
}

}  // namespace bm::settings
