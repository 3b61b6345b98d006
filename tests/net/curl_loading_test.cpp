// libcurl opened at run time: requests sent while it loads wait in line and complete once it is
// ready; a library that cannot be opened fails every request with the reason, logged once.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "local_server.hpp"
#include "net_test_support.hpp"
#include "platform/engine/log.hpp"
#include "platform/net/curl_library.hpp"

namespace bm::net::test {
namespace {

constexpr const char* kMissingLibrary = "libbrindlemoor-no-such-curl.so.4";

// Sets whether Send() waits for the library, and puts the default back.
class SendWaits {
 public:
  explicit SendWaits(bool wait) { CurlLibrary::SetSendWaitsForLibrary(wait); }
  ~SendWaits() { CurlLibrary::SetSendWaitsForLibrary(true); }
  SendWaits(const SendWaits&) = delete;
  SendWaits& operator=(const SendWaits&) = delete;
};

std::unique_ptr<HttpRequest> SendFeedRequest(HttpClient& client, const std::string& url) {
  auto request = client.Get(url);
  request->SetRequestHeader("Content-Type", "application/json");
  request->Send();
  return request;
}

size_t LinesWith(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// A library whose loading thread is held until the test lets it go.
class LateLibraryTest : public ::testing::Test {
 protected:
  LateLibraryTest() : library_(std::make_shared<CurlLibrary>(CurlLibrary::kName, gate_.get_future().share())) {}
  ~LateLibraryTest() override { Release(); }

  void Release() {
    if (released_) return;
    released_ = true;
    gate_.set_value();
  }

  SendWaits noWait_{false};
  std::promise<void> gate_;
  bool released_ = false;
  std::shared_ptr<CurlLibrary> library_;
};

TEST_F(LateLibraryTest, RequestsSentBeforeItIsReadyCompleteOnceItIs) {
  LocalServer server;
  server.Routes().Get("/feed.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"from":"server"})", "application/json");
  });
  server.Start();
  HttpClient client({}, library_);
  const std::string fileUrl = "file://" + (BundledFeeds() / "Brindlemoor" / "Brindlemoor.json").string();
  auto fromFile = SendFeedRequest(client, fileUrl);
  auto fromServer = SendFeedRequest(client, server.Url("/feed.json"));
  auto dropped = SendFeedRequest(client, fileUrl);

  // Frames go by as on a slow network: nothing is done, nothing has failed.
  for (int frame = 0; frame < 5; ++frame) client.Poll();
  EXPECT_EQ(library_->Api(), nullptr);
  for (const HttpRequest* r : {fromFile.get(), fromServer.get(), dropped.get()}) {
    EXPECT_TRUE(r->IsSent());
    EXPECT_FALSE(r->IsDone());
    EXPECT_EQ(r->Error(), "");
  }
  EXPECT_EQ(client.InFlight(), 3u);
  dropped.reset();  // leaves the line before it is ever sent
  EXPECT_EQ(client.InFlight(), 2u);

  Release();
  ASSERT_TRUE(RunFramesUntilDone(client, *fromFile));
  ASSERT_TRUE(RunFramesUntilDone(client, *fromServer));
  EXPECT_NE(library_->Api(), nullptr);
  EXPECT_TRUE(fromFile->Succeeded()) << fromFile->Error();
  EXPECT_NE(fromFile->Body().find("\"Events\""), std::string::npos);
  EXPECT_TRUE(fromServer->Succeeded()) << fromServer->Error();
  EXPECT_EQ(fromServer->Status(), 200);
  EXPECT_EQ(fromServer->Body(), R"({"from":"server"})");
  EXPECT_EQ(client.InFlight(), 0u);

  // Once it is ready a local read finishes within Send, as it always did.
  auto later = SendFeedRequest(client, fileUrl);
  EXPECT_TRUE(later->Succeeded()) << later->Error();
}

TEST_F(LateLibraryTest, ClosingTheClientEndsRequestsStillInLine) {
  std::unique_ptr<HttpRequest> request;
  {
    HttpClient client({}, library_);
    request = SendFeedRequest(client, "file:///nonexistent.json");
    client.Poll();
    ASSERT_FALSE(request->IsDone());
  }
  EXPECT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Succeeded());
  EXPECT_EQ(request->Error(), "HTTP client closed");
}

TEST_F(LateLibraryTest, SendWaitsForTheLibraryWhenAskedTo) {
  CurlLibrary::SetSendWaitsForLibrary(true);
  HttpClient client({}, library_);
  auto request = client.Get("file://" + (BundledFeeds() / "Brindlemoor" / "Brindlemoor.json").string());
  // The library is let go only after Send has started waiting for it.
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Release();
  });
  request->Send();
  releaser.join();
  EXPECT_TRUE(request->Succeeded()) << request->Error();
}

// Send waiting for the library or not, every request fails with the reason, and it is logged once.
TEST(MissingLibraryTest, EveryRequestFailsWithTheReasonLoggedOnce) {
  for (const bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "Send waits" : "Send returns at once");
    SendWaits mode(wait);
    log::ClearCaptured();
    auto library = std::make_shared<CurlLibrary>(kMissingLibrary);
    HttpClient client({}, library);
    LocalServer server;
    server.Routes().Get("/feed.json",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.Start();
    std::vector<std::unique_ptr<HttpRequest>> requests;
    requests.push_back(SendFeedRequest(client, "file://" + (BundledFeeds() / "Brindlemoor" / "Brindlemoor.json").string()));
    requests.push_back(SendFeedRequest(client, server.Url("/feed.json")));
    for (const auto& r : requests) ASSERT_TRUE(RunFramesUntilDone(client, *r));
    requests.push_back(SendFeedRequest(client, server.Url("/feed.json")));  // after the failure is known
    ASSERT_TRUE(RunFramesUntilDone(client, *requests.back()));
    EXPECT_TRUE(library->Failed());
    for (const auto& r : requests) {
      EXPECT_FALSE(r->Succeeded());
      EXPECT_EQ(r->Status(), 0);
      EXPECT_EQ(r->Body(), "");
      EXPECT_NE(r->Error().find("HTTP is unavailable"), std::string::npos) << r->Error();
      EXPECT_NE(r->Error().find(kMissingLibrary), std::string::npos) << r->Error();
    }
    EXPECT_EQ(client.InFlight(), 0u);
    const std::vector<std::string> lines = log::TakeCaptured();
    EXPECT_EQ(LinesWith(lines, kMissingLibrary), 1u);
  }
}

}  // namespace
}  // namespace bm::net::test
