#pragma once
// The game's configuration: built-in defaults, overridden by settings.toml in the data folder
// or by the file given with --settings. Loading either yields a complete, checked Settings or
// throws SettingsError; there is no partly applied file.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bm::settings {

// Thrown for any unusable settings file; what() reads "FILE:LINE: ..." (or "FILE: ..." when
// no line applies, e.g. a missing file).
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Reachability { Auto, Online, Offline };
enum class ConsentAnswer { Ask, Accept, Reject, Error };

// The texts used in the file: "auto", "online", ... .
std::string_view ToString(Reachability value);
std::string_view ToString(ConsentAnswer value);

struct FeedsSettings {
  std::string host;  // feed address = host + path; file://, http:// or https://, no trailing '/'
  double timeout_s = 30.0;
  std::string ca_file;  // extra CA bundle (absolute path); empty: the system store only
};

struct NetworkSettings {
  Reachability reachability = Reachability::Auto;
};

struct AdsSettings {
  std::string sdk_key;  // secret
  std::string banner_unit;
  std::string revive_unit;
  std::string triple_unit;
  double fill_rate = 1.0;  // share of loads that succeed, 0..1
  double load_latency_s = 1.0;
  double video_seconds = 5.0;
};

struct ConsentSettings {
  std::string publisher_code;  // secret
  ConsentAnswer answer = ConsentAnswer::Ask;
};

struct AttributionSettings {
  std::string api_key;  // secret
};

struct VideoSettings {
  int msaa = 4;  // multisampling: 0 (off), 2 or 4 samples a pixel
};

struct Settings {
  FeedsSettings feeds;
  NetworkSettings network;
  AdsSettings ads;
  ConsentSettings consent;
  AttributionSettings attribution;
  VideoSettings video;

  // Every built-in default; the feed host is default_feeds_dir as a file:// address, or as given
  // when it already is an http:// or https:// address (the web build's own feeds folder).
  static Settings Defaults(const std::string& default_feeds_dir);

  // One line per key for logs and --help style output; secrets show only whether they are set,
  // and credentials inside the feed address are masked.
  std::string Redacted() const;
};

// The address with any user name and password replaced by "***".
std::string MaskCredentials(const std::string& url);

// The file:// address of a local folder (made absolute, reserved characters percent-encoded).
std::string FileUrl(const std::string& folder);

// Reads the settings. Without an explicit path, settings.toml in the data folder is used when it
// exists and the defaults otherwise; an explicit path that does not exist is an error.
// Relative ca_file paths are taken from the settings file's folder.
Settings LoadSettings(const std::optional<std::string>& explicit_path, const std::string& default_feeds_dir);

// Applies TOML text over the defaults; source_name stands for the file in messages and is the
// base for relative ca_file paths (its parent folder).
Settings ParseSettings(std::string_view text, const std::string& source_name, const std::string& default_feeds_dir);

}  // namespace bm::settings
