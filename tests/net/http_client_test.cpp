#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>

#include "local_server.hpp"
#include "net_test_support.hpp"
#include "platform/net/json_error.hpp"
#include "services/feed_documents.hpp"

namespace bm::net::test {
namespace {

using services::CEList;
using services::customEvents;
using services::ParseCEList;

// The body cap, 1 MiB, written out so that a changed cap fails here.
constexpr std::size_t kCap = 1048576;
// Serves both as a good answer and as the body of a 404, so that only the status can make the
// difference between them.
const std::string kFeed = R"({"Events":[{"name":0,"Values":[5,10,20]},{"name":1,"Values":[3,6]}]})";

// A body of `size` bytes, sent either with a Content-Length or in chunks of unknown total.
void ServeSized(httplib::Server& routes, const std::string& path, std::size_t size, bool chunked) {
  // Both values are captured by copy, since the handler runs long after this function has
  // returned.
  routes.Get(path, [size, chunked](const httplib::Request&, httplib::Response& res) {
    if (!chunked) {
      res.set_content(std::string(size, 'x'), "application/json");
      return;
    }
    // The provider is called again and again, with offset as the number of bytes sent so far,
    // until it reports the end.
    res.set_chunked_content_provider("application/json", [size](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= size) {
        sink.done();
        return true;
      }
      // The last piece is cut to what remains: 1048576 bytes go out as 16 full pieces, and one
      // byte more makes a 17th piece of a single byte.
      const std::string piece(std::min<std::size_t>(64 * 1024, size - offset), 'x');
      return sink.write(piece.data(), piece.size());
    });
  });
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& routes = server_.Routes();
    routes.Get("/Brindlemoor/Brindlemoor.json", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on a server thread while the test reads the same members on its own, so
      // both sides take the lock.
      std::lock_guard lock(seenMutex_);
      seenContentType_ = req.get_header_value("Content-Type");
      seenAccept_ = req.has_header("Accept");
      seenCustom_ = req.has_header("X-Custom");
      res.set_content(kFeed, "application/json");
    });
    routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(kFeed, "application/json");  // a valid document must still not count
    });
    routes.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/plain");
    });
    routes.Get("/empty",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("", "application/json"); });
    routes.Get("/malformed", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"Events":[{"name":0,)", "application/json");
    });
    ServeSized(routes, "/sized/exact", kCap, false);
    ServeSized(routes, "/sized/over", kCap + 1, false);
    ServeSized(routes, "/chunked/exact", kCap, true);
    ServeSized(routes, "/chunked/over", kCap + 1, true);
    // This body has no end of its own, as done() is never called; the client has to cut it off.
    routes.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
        const std::string piece(16 * 1024, 'x');
        return sink.write(piece.data(), piece.size());  // false once the client hangs up
      });
    });
    routes.Get("/redirect/same", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/Brindlemoor/Brindlemoor.json");
    });
    // The target is a file that exists, so a client that followed the redirect would really come
    // back with a feed.
    const std::string fileTarget = "file://" + (BundledFeeds() / "Brindlemoor" / "Brindlemoor.json").string();
    routes.Get("/redirect/file",
               [fileTarget](const httplib::Request&, httplib::Response& res) { res.set_redirect(fileTarget); });
    // Started last, when every route is in place, so no request can meet a half-filled table.
    server_.Start();
  }

  std::string Url(const std::string& path) const { return server_.Url(path); }

  LocalServer server_;
  HttpClient client_;
  std::mutex seenMutex_;
  std::string seenContentType_;
  // Both flags start as true, so the checks for false pass only if the handler has run and
  // overwritten them.
  bool seenAccept_ = true;
  bool seenCustom_ = true;
};

// Follows one feed the whole way: sent with its header, received unchanged, and parsed into the
// expected events.
TEST_F(HttpServerTest, FeedIsServedWithTheOneHeaderAndReceived) {
  const auto request = Fetch(client_, Url("/Brindlemoor/Brindlemoor.json"));
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->Status(), 200);
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->Body(), kFeed);
  {
    std::lock_guard lock(seenMutex_);
    EXPECT_EQ(seenContentType_, "application/json");
    // libcurl adds an Accept header by default, so the client has to take it out for this to hold.
    EXPECT_FALSE(seenAccept_);
  }
  const std::optional<CEList> list = ParseCEList(request->Body());
  ASSERT_TRUE(list.has_value());
  const std::vector<customEvents> expected{{0, std::vector<std::int32_t>{5, 10, 20}},
                                           {1, std::vector<std::int32_t>{3, 6}}};
  // Events is optional; if it were absent, it would compare unequal to the expected list.
  EXPECT_EQ(list->Events, expected);
}

// The two names differ, yet the first header is gone: a request holds a single header, not one for
// each name.
TEST_F(HttpServerTest, ASecondHeaderReplacesTheFirst) {
  auto request = client_.Get(Url("/Brindlemoor/Brindlemoor.json"));
  request->SetRequestHeader("X-Custom", "1");
  request->SetRequestHeader("Content-Type", "application/json");
  request->Send();
  ASSERT_TRUE(RunFramesUntilDone(client_, *request));
  std::lock_guard lock(seenMutex_);
  EXPECT_FALSE(seenCustom_);
  EXPECT_EQ(seenContentType_, "application/json");
}

TEST_F(HttpServerTest, ErrorStatusIsAFailureWhateverTheBody) {
  struct Case {
    const char* path;
    long status;
    std::string body;
  };
  for (const Case& c : {Case{"/missing", 404, kFeed}, Case{"/broken", 500, "oops"}}) {
    SCOPED_TRACE(c.path);
    const auto request = Fetch(client_, Url(c.path));
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
    EXPECT_EQ(request->Status(), c.status);
    // Only the number has to appear in the error text, for example 404; the wording around it is
    // left open.
    EXPECT_NE(request->Error().find(std::to_string(c.status)), std::string::npos) << request->Error();
    EXPECT_EQ(request->Body(), c.body);  // kept for the log, but not a success
  }
}

// An empty body parses to no value, without an exception, unlike the malformed one in the next
// test.
TEST_F(HttpServerTest, EmptyBodySucceedsAndParsesToNothing) {
  const auto request = Fetch(client_, Url("/empty"));
  ASSERT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->Body(), "");
  EXPECT_FALSE(ParseCEList(request->Body()).has_value());
}

TEST_F(HttpServerTest, MalformedBodySucceedsButFailsToParse) {
  const auto request = Fetch(client_, Url("/malformed"));
  ASSERT_TRUE(request->Succeeded()) << request->Error();
  // The document breaks off in the middle of an object. The transfer knows nothing of that, so the
  // caller must be ready for ParseCEList to throw.
  EXPECT_THROW(ParseCEList(request->Body()), JsonError);
}

// The cap is inclusive: 1048576 bytes pass and 1048577 fail. A Content-Length announces the size
// beforehand, while a chunked body shows it only as it arrives, so both ways are tried on each
// side of the edge.
TEST_F(HttpServerTest, BodyIsCappedAtOneMebibyte) {
  struct Case {
    const char* path;
    bool ok;
  };
  for (const Case& c : {Case{"/sized/exact", true}, Case{"/sized/over", false}, Case{"/chunked/exact", true},
                        Case{"/chunked/over", false}, Case{"/endless", false}}) {
    SCOPED_TRACE(c.path);
    const auto request = Fetch(client_, Url(c.path));
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->Succeeded(), c.ok) << request->Error();
    if (c.ok) {
      EXPECT_EQ(request->Body().size(), kCap);
    } else {
      // The text is the same whether the size was announced or only found out during the transfer.
      EXPECT_EQ(request->Error(), "response body exceeds 1048576 bytes");
      EXPECT_EQ(request->Body().size(), 0u);  // a cut-off document is never handed on
    }
  }
}

TEST_F(HttpServerTest, RedirectsKeepTheScheme) {
  const auto same = Fetch(client_, Url("/redirect/same"));
  // A redirect from http to http is followed, and the caller sees only the final answer.
  EXPECT_TRUE(same->Succeeded()) << same->Error();
  EXPECT_EQ(same->Body(), kFeed);

  // A remote server must not be able to make the game read a local file.
  const auto toFile = Fetch(client_, Url("/redirect/file"));
  ASSERT_TRUE(toFile->IsDone());
  EXPECT_FALSE(toFile->Succeeded());
  EXPECT_EQ(toFile->Body().find("Events"), std::string::npos);
}

TEST_F(HttpServerTest, RequestsInFlightTogetherEachGetTheirOwnResult) {
  auto feed = client_.Get(Url("/Brindlemoor/Brindlemoor.json"));
  auto missing = client_.Get(Url("/missing"));
  auto empty = client_.Get(Url("/empty"));
  // All three are sent before any is waited for, so they overlap. Polling moves the whole client
  // forward, and a later wait may find its request already done.
  for (auto* request : {feed.get(), missing.get(), empty.get()}) request->Send();
  for (auto* request : {feed.get(), missing.get(), empty.get()}) ASSERT_TRUE(RunFramesUntilDone(client_, *request));
  EXPECT_TRUE(feed->Succeeded());
  EXPECT_EQ(feed->Body(), kFeed);
  EXPECT_FALSE(missing->Succeeded());
  EXPECT_TRUE(empty->Succeeded());
  EXPECT_EQ(empty->Body(), "");
  // Finished requests no longer count, even though their objects are still alive here.
  EXPECT_EQ(client_.InFlight(), 0u);
}

TEST(HttpTimeoutTest, ServerThatNeverAnswersTimesOut) {
  SilentListener silent;
  HttpOptions options;
  // Short, to keep the test quick. The 15 seconds allowed below are only the test's own patience
  // and must stay well above this value, or the wait would give up before the request does.
  options.timeout = std::chrono::seconds(1);
  HttpClient client(options);
  auto request = client.Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/Brindlemoor/Brindlemoor.json");
  request->SetRequestHeader("Content-Type", "application/json");
  request->Send();
  EXPECT_FALSE(request->IsDone());  // Send returns at once; the frames carry the transfer
  ASSERT_TRUE(RunFramesUntilDone(client, *request, std::chrono::seconds(15)));
  EXPECT_FALSE(request->Succeeded());
  // Status 0 means that no HTTP answer arrived.
  EXPECT_EQ(request->Status(), 0);
  EXPECT_NE(request->Error().find("Timeout"), std::string::npos) << request->Error();
}

// A bad address is reported through the request, not by an exception: it ends as done and failed,
// with a reason. libcurl itself knows schemes such as ftp and gopher, so refusing them is up to
// the client.
TEST(HttpFailureTest, UnreachableOrForbiddenAddressesFail) {
  HttpClient client;
  const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/feed.json";
  for (const std::string& url :
       {refused, std::string("ftp://127.0.0.1/feed.json"), std::string("gopher://127.0.0.1/feed"),
        std::string("no address at all"), std::string("")}) {
    SCOPED_TRACE(url);
    const auto request = Fetch(client, url);
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
    EXPECT_EQ(request->Status(), 0);
    EXPECT_FALSE(request->Error().empty());
  }
}

TEST(HttpFileTest, BundledFeedsReadThroughFileAddresses) {
  HttpClient client;
  const std::string host = "file://" + BundledFeeds().string();
  const auto request = client.Get(host + std::string(services::kCustomEventsFeedPath));
  request->SetRequestHeader("Content-Type", "application/json");
  request->Send();
  // A local read finishes within the first check that Send makes.
  EXPECT_TRUE(request->IsDone());
  ASSERT_TRUE(RunFramesUntilDone(client, *request));
  EXPECT_TRUE(request->Succeeded()) << request->Error();
  // A local read has no HTTP status, so it stays 0 even on success; callers must go by
  // Succeeded().
  EXPECT_EQ(request->Status(), 0);
  const auto list = ParseCEList(request->Body());
  // Both the list and its Events are optional and have to be checked before the size is read.
  ASSERT_TRUE(list && list->Events);
  ASSERT_EQ(list->Events->size(), 2u);

  const auto guard = Fetch(client, host + std::string(services::kCaptureGuardFeedPath));
  ASSERT_TRUE(guard->Succeeded()) << guard->Error();
  const auto data = services::ParseCDData(guard->Body());
  // The check for an empty list matters because front() below needs at least one element.
  ASSERT_TRUE(data && data->CaptureDisabler && !data->CaptureDisabler->empty());
  EXPECT_EQ(data->CaptureDisabler->front().Value, 80);
}

TEST(HttpFileTest, MissingFileFails) {
  TempFolder folder;
  HttpClient client;
  const auto request = Fetch(client, "file://" + (folder / "Brindlemoor/none.json"));
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Succeeded());
  EXPECT_FALSE(request->Error().empty());
  EXPECT_EQ(request->Body(), "");
}

TEST(HttpFileTest, FileOverTheCapFails) {
  TempFolder folder;
  const auto path = folder / "big.json";
  // The temporary stream closes at the end of this statement, so all 17 bytes are in the file
  // before it is fetched.
  std::ofstream(path) << std::string(17, 'x');
  HttpOptions options;
  options.maxBodyBytes = 16;
  HttpClient client(options);
  const auto request = Fetch(client, "file://" + path);
  EXPECT_FALSE(request->Succeeded());
  // The message names the cap set in the options, here 16, not the default.
  EXPECT_EQ(request->Error(), "response body exceeds 16 bytes");
  EXPECT_EQ(request->Body().size(), 0u);
}

TEST(HttpLifetimeTest, DestroyingARequestInFlightTakesItOut) {
  SilentListener silent;
  HttpClient client;
  auto request = client.Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  request->Send();
  // The request must still be under way here, or the rest of the test would prove nothing.
  ASSERT_FALSE(request->IsDone());
  EXPECT_EQ(client.InFlight(), 1u);
  // Destroying the request takes it off the client's list at once, without a poll in between.
  request.reset();
  EXPECT_EQ(client.InFlight(), 0u);
  client.Poll();  // nothing left that points at the freed request
}

// The request is declared outside the block, so the client goes first. Its destructor has to
// finish the request, since nobody is left to poll it.
TEST(HttpLifetimeTest, RequestOutlivingItsClientEndsAsFailed) {
  SilentListener silent;
  std::unique_ptr<HttpRequest> request;
  {
    HttpClient client;
    request = client.Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    request->Send();
    ASSERT_FALSE(request->IsDone());
  }
  EXPECT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Succeeded());
  EXPECT_EQ(request->Error(), "HTTP client closed");
}

TEST(HttpRequestApiTest, HeadersMustBeSafeToSend) {
  HttpClient client;
  auto request = client.Get("file:///nonexistent");
  struct Case {
    std::string name;
    std::string value;
  };
  // A line break in a name or value would start a further header line in the request. The last
  // value is given its length of 3, because a plain literal would stop at the zero byte and become
  // a valid "a".
  for (const Case& c :
       {Case{"", "x"}, Case{"Content Type", "x"}, Case{"Content-Type:", "x"}, Case{"X\r\nEvil", "x"},
        Case{"X-Test", "a\r\nEvil: 1"}, Case{"X-Test", "a\nb"}, Case{"X-Test", std::string("a\0b", 3)}}) {
    SCOPED_TRACE(c.name + " / " + c.value);
    EXPECT_THROW(request->SetRequestHeader(c.name, c.value), std::invalid_argument);
  }
  // A refused header leaves the request usable, so a proper one is still accepted afterwards.
  EXPECT_NO_THROW(request->SetRequestHeader("Content-Type", "application/json"));
}

TEST(HttpRequestApiTest, ARequestIsSentOnce) {
  HttpClient client;
  auto request = client.Get("file:///nonexistent");
  EXPECT_FALSE(request->IsSent());
  request->Send();
  EXPECT_TRUE(request->IsSent());
  // Sending is final even when the request has already ended: the file does not exist, yet neither
  // a second Send nor a late header is accepted.
  EXPECT_THROW(request->Send(), std::logic_error);
  EXPECT_THROW(request->SetRequestHeader("Content-Type", "application/json"), std::logic_error);
}

TEST(HttpRequestApiTest, OptionsMustBePositive) {
  HttpOptions zeroTimeout;
  // For libcurl a timeout of 0 means no limit at all, so passing it on would switch the timeout
  // off.
  zeroTimeout.timeout = std::chrono::milliseconds(0);
  EXPECT_THROW(HttpClient{zeroTimeout}, std::invalid_argument);
  HttpOptions negativeTimeout;
  negativeTimeout.timeout = std::chrono::milliseconds(-5);
  EXPECT_THROW(HttpClient{negativeTimeout}, std::invalid_argument);
  HttpOptions noBody;
  noBody.maxBodyBytes = 0;
  EXPECT_THROW(HttpClient{noBody}, std::invalid_argument);
}

}  // namespace
}  // namespace bm::net::test
