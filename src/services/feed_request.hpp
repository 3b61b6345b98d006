#pragma once
// The request procedure both feeds use: a GET for the feed address with the one header
// "Content-Type: application/json", sent at once, then one completion check per frame from the
// owner's background task. The transfers go through one HTTP client for the process, made from
// the feed settings (time-out, extra CA bundle); certificates are always verified.
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/http_client.hpp"
#include "platform/net/http_request.hpp"

namespace bm::services {

// The feed host followed by the path.
std::string FeedAddress(std::string_view path);

// A feed body or error in a log line is cut to this many bytes, with its full length stated.
inline constexpr size_t kLoggedFeedBytes = 200;
// A feed list longer than this is not a list of milestones: the feed fails and nothing is stored.
inline constexpr size_t kMaxFeedListEntries = 1000;

// The text as it may go into one log line: control characters written as escapes, so a feed
// body cannot forge log lines, and no more than kLoggedFeedBytes of it.
std::string LogSafe(std::string_view text);

class FeedRequest {
 public:
  // Sends the request; the first completion check happens inside.
  explicit FeedRequest(std::string url);

  // One completion check: one step of the client's transfers, then whether this one finished.
  bool Check();

  bool Succeeded() const { return request_->Succeeded(); }
  const std::string& Body() const { return request_->Body(); }
  // Why it failed ("HTTP status 404", a connection or certificate error, the body cap).
  const std::string& Error() const { return request_->Error(); }

  // The process's client for the feeds; a new one after ResetClient (new settings, new process).
  static net::HttpClient& Client();
  static void ResetClient();

 private:
  std::unique_ptr<net::HttpRequest> request_;
};

}  // namespace bm::services
