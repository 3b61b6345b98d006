// libcurl opened at run time: requests sent while it loads wait in line and complete once it is
// ready; a library that cannot be opened fails every request with the reason, logged once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return l.find(part) != std::string::npos; }));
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
  server.Routes().Get("/other.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"from":"other"})", "application/json");
  });
  server.Start();
  HttpClient client({}, library_);
  auto first = SendFeedRequest(client, server.Url("/feed.json"));
  auto second = SendFeedRequest(client, server.Url("/other.json"));
  auto dropped = SendFeedRequest(client, server.Url("/feed.json"));

  // Frames go by as on a slow network: nothing is done, nothing has failed.
  for (int frame = 0; frame < 5; ++frame) client.Poll();
  EXPECT_EQ(library_->Api(), nullptr);
  for (const HttpRequest* r : {first.get(), second.get(), dropped.get()}) {
    EXPECT_TRUE(r->IsSent());
    EXPECT_FALSE(r->IsDone());
    EXPECT_EQ(r->Error(), "");
  }
  EXPECT_EQ(client.InFlight(), 3u);
  dropped.reset();  // leaves the line before it is ever sent
  EXPECT_EQ(client.InFlight(), 2u);

  // A local read needs no libcurl: done within Send while the library is still loading.
  auto local = SendFeedRequest(client, "file://" + (BundledFeeds() / "Brindlemoor" / "Brindlemoor.json").string());
  EXPECT_TRUE(local->Succeeded()) << local->Error();
  EXPECT_NE(local->Body().find("\"Events\""), std::string::npos);

  Release();
  ASSERT_TRUE(RunFramesUntilDone(client, *first));
  ASSERT_TRUE(RunFramesUntilDone(client, *second));
  EXPECT_NE(library_->Api(), nullptr);
  EXPECT_TRUE(first->Succeeded()) << first->Error();
  EXPECT_EQ(first->Status(), 200);
  EXPECT_EQ(first->Body(), R"({"from":"server"})");
  EXPECT_TRUE(second->Succeeded()) << second->Error();
  EXPECT_EQ(second->Body(), R"({"from":"other"})");
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(LateLibraryTest, ClosingTheClientEndsRequestsStillInLine) {
  std::unique_ptr<HttpRequest> request;
  {
    HttpClient client({}, library_);
    request = SendFeedRequest(client, "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/feed.json");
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
  LocalServer server;
  server.Routes().Get(
      "/feed.json", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
  server.Start();
  auto request = client.Get(server.Url("/feed.json"));
  // The library is let go only after Send has started waiting for it.
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Release();
  });
  request->Send();
  releaser.join();
  EXPECT_NE(library_->Api(), nullptr);
  ASSERT_TRUE(RunFramesUntilDone(client, *request));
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
    server.Routes().Get("/feed.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{}", "application/json");
    });
    server.Start();
    std::vector<std::unique_ptr<HttpRequest>> requests;
    requests.push_back(SendFeedRequest(client, server.Url("/feed.json")));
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
    // The bundled feeds are still read.
    const auto local = Fetch(client, "file://" + (BundledFeeds() / "Brindlemoor" / "Brindlemoor.json").string());
    EXPECT_TRUE(local->Succeeded()) << local->Error();
  }
}

// file:// addresses are read without libcurl, as libcurl read them.
TEST(LocalFileTest, AddressesReadAsLibcurlReadThem) {
  TempFolder folder;
  const std::string dir = folder.path();
  std::filesystem::create_directories(dir + "/my feeds");
  std::ofstream(dir + "/my feeds/a.json") << R"({"a":1})";
  auto library = std::make_shared<CurlLibrary>(kMissingLibrary);  // none of it may need the library
  HttpClient client({}, library);
  struct Case {
    std::string url;
    bool succeeds;
    std::string error;  // the start of it
  };
  const std::string missing = dir + "/my feeds/none.json";
  for (const Case& c : {
           Case{"file://" + dir + "/my%20feeds/a.json", true, ""},
           Case{"FILE://localhost" + dir + "/my%20feeds/a.json", true, ""},
           Case{"file://127.0.0.1" + dir + "/my%20feeds/a.json?v=2#top", true, ""},
           Case{"file://" + dir + "/my%20feeds/none.json", false,
                "Couldn't read a file:// file: Couldn't open file " + missing},
           Case{"file://example.com" + dir + "/my%20feeds/a.json", false, "URL using bad/illegal format"},
           Case{"file://" + dir + "/my%20feeds/a.json%00.txt", false, "URL using bad/illegal format"},
           Case{"file://" + dir + "/my%20feeds", false, "Failed to open/read local data"},
       }) {
    SCOPED_TRACE(c.url);
    auto request = SendFeedRequest(client, c.url);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Succeeded(), c.succeeds) << request->Error();
    EXPECT_EQ(request->Status(), 0);
    EXPECT_EQ(request->Body(), c.succeeds ? R"({"a":1})" : "");
    EXPECT_EQ(request->Error().rfind(c.error, 0), 0u) << request->Error();
  }
  EXPECT_EQ(library->Api(), nullptr);
  EXPECT_FALSE(library->Failed());  // never even tried
}

}  // namespace
}  // namespace bm::net::test
