/*
 * Runs feed requests over one shared HTTP client and prepares their text for the log. The client
 * is built from the current settings when first needed; a request sends itself in its constructor
 * and moves forward when its owner calls Check. Resetting drops the client, and the next use
 * builds another from the settings of that moment.
 */
#include "services/feed_request.hpp"

#include "platform/engine/utf8.hpp"

#include <chrono>
#include <cmath>

#include "platform/engine/process_value.hpp"
#include "services/service_settings.hpp"

namespace bm::services {
namespace {

std::unique_ptr<net::HttpClient>& TheClient() {
  static std::unique_ptr<net::HttpClient> client;
  // A local static is initialised once, so the reset hook is registered a single time however
  // often this is called.
  static const bool registered = [] {
    // A new process has no transfers in flight: those of the old one end as failed.
    engine::ProcessValues::Register([] { FeedRequest::ResetClient(); });
    return true;
  }();
  (void)registered;
  return client;
}

net::HttpOptions OptionsFromSettings() {
  const settings::FeedsSettings& feeds = ServiceSettings::Get().feeds;
  net::HttpOptions options;
  const double ms = feeds.timeout_s * 1000.0;
  // A setting of 2.5 s gives 2500 ms; a value outside the range leaves the client's default. The
  // test must precede llround, which has no defined result for NaN or huge input.
  if (std::isfinite(ms) && ms >= 1.0 && ms < 1e12) options.timeout = std::chrono::milliseconds(std::llround(ms));
  options.caBundle = feeds.ca_file;
  return options;
}

}  // namespace

std::string FeedAddress(std::string_view path) { return ServiceSettings::Get().feeds.host + std::string(path); }

std::string LogSafe(std::string_view whole) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Cutting comes before escaping, so the limit counts source bytes and the escaped text can be
  // longer.
  const std::string_view text = text::Utf8Prefix(whole, kLoggedFeedBytes);
  std::string out;
  out.reserve(text.size() + 32);
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the
    // control-character test below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  if (text.size() < whole.size()) out += "... (" + std::to_string(whole.size()) + " bytes in all)";
  return out;
}

FeedRequest::FeedRequest(std::string url) : request_(Client().Get(std::move(url))) {
  request_->SetRequestHeader("Content-Type", "application/json");
  request_->Send();
}

bool FeedRequest::Check() {
  if (request_->IsDone()) return true;
  Client().Poll();
  return request_->IsDone();
}

net::HttpClient& FeedRequest::Client() {
  auto& client = TheClient();
  if (!client) client = std::make_unique<net::HttpClient>(OptionsFromSettings());
  return *client;
}

void FeedRequest::ResetClient() { TheClient().reset(); }

}  // namespace bm::services
