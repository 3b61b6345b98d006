/*
 * Drives the custom-events reader end to end: a test writes a save record, serves a feed from a
 * local server, calls WebGet and runs frames until the log shows how the fetch ended. The outcome
 * is then judged from the save file and the captured log. Host, time-out and CA file reach the
 * reader through settings_, so they are set before the fetch. Cases in a table share one data
 * folder, so each starts with a new process, an empty log and a forgotten reader pointer. The last
 * tests cover the player ID and its survival of a restart.
 */
#include "services/new_json_reader.hpp"

#include "platform/engine/utf8.hpp"
#include "services/feed_request.hpp"

#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <mutex>

#include "net/local_server.hpp"
#include "net/test_certificates.hpp"
#include "services_fixture.hpp"

namespace bm {

// Forwards to GenerateRandomString so that a test can ask for lengths other than the eight
// characters of an ID's suffix, such as 0, -3 and 62.
struct NewJSONReaderTestAccess {
  static std::string RandomString(int32_t length) { return NewJSONReader::GenerateRandomString(length); }
};

namespace {

using net::test::LocalServer;
using net::test::SilentListener;
using net::test::TestCertificateAuthority;

// The reader adds this path to the host setting. Serve sets only the server's base address as the
// host, so a request for another path would miss the route and nothing would be stored.
constexpr const char* kPath = "/Brindlemoor/Brindlemoor.json";
// Lists count by position, not by name: the first holds the distance thresholds and the second the
// car thresholds. Cases below leave name out, or set it to 7, and still store.
constexpr const char* kFeed = R"({"Events":[{"name":0,"Values":[5,10,20]},{"name":1,"Values":[3,6]}]})";

// One answer of the test server for the feed's path, and what the game sent.
struct Answer {
  int status = 200;
  std::string body;
};

// The server answers on its own thread while the test runs frames, so what the handler records is
// either guarded by mutex_ or atomic. The reader belongs to scene_; reader_ is only a cached
// pointer to it.
class FeedReaderTest : public test::ServicesTest {
 protected:
  // Serves answer at the feed path over plain HTTP and points the feed host at it.
  void Serve(Answer answer) {
    server_ = std::make_unique<LocalServer>();
    // The route is in place before Start, so no request can meet a server without it. The host is
    // set last, from the running server's address.
    Route(std::move(answer));
    server_->Start();
    UseHost(server_->Url(""));
  }
  void Route(Answer answer) {
    // The handler captures answer by value because it runs after Route has returned and its
    // parameter is gone.
    server_->Routes().Get(kPath, [this, answer](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        // httplib gives an empty string for an absent header, so a request without a Content-Type
        // fails the later comparison instead of passing unnoticed.
        contentType_ = req.get_header_value("Content-Type");
        headerCount_ = req.headers.size();
      }
      ++requests_;
      res.status = answer.status;
      res.set_content(answer.body, "application/json");
    });
  }
  void UseHost(const std::string& host) {
    // ApplySettings hands over the whole of settings_, so a time-out or ca_file changed just
    // before this call takes effect with it.
    settings_.feeds.host = host;
    ApplySettings();
  }

  // A saved record with the given levels, as a returning player's.
  void SaveLevels(int32_t distanceLevel, int32_t myCars) {
    // Starts from a default SaveData, not from the record on disk, so lists or an ID stored
    // earlier are not part of what is saved here.
    SaveData d;
    d.distanceLevel = distanceLevel;
    d.myCars = myCars;
    ASSERT_TRUE(SaveSystem::Save(d));
  }

  NewJSONReader& Reader() {
    // Created on first use, then reused. scene_.Clear, which NewProcess also calls, destroys the
    // reader but leaves this pointer set, so a test must null reader_ afterwards or the next call
    // goes through a dangling pointer.
    if (!reader_) reader_ = &Add<NewJSONReader>("WebReader");
    return *reader_;
  }

  // WebGet, then frames until the fetch has ended one way or another.
  void Fetch() {
    Reader().WebGet();
    // Four log parts end the wait: the store has begun, the request failed, the body was empty, or
    // the background task failed. Logged searches all lines since the last ClearLog, so a second
    // Fetch in one test needs a ClearLog first, or an old line ends the wait at once. A failed
    // ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE(FramesUntil([this] {
      return Logged("Debug - storing Data") || Logged("Failed: ") || Logged("CE LIST IS NULL") ||
             Logged("background task of NewJSONReader failed");
    })) << "the fetch never ended";
    // The matched line need not be the last one of a fetch: the ID, for one, is logged after the
    // storing line. Two more frames leave room for what follows.
    Frames(2);
  }

  SaveData Saved() { return SaveSystem::LoadOrRecover(); }

  std::unique_ptr<LocalServer> server_;
  NewJSONReader* reader_ = nullptr;
  std::mutex mutex_;
  std::string contentType_;
  size_t headerCount_ = 0;
  std::atomic<int> requests_{0};
};

TEST_F(FeedReaderTest, StoresBothListsWithTheReachedFlagsAndAnId) {
  SaveLevels(10, 3);
  Serve({200, kFeed});
  Fetch();
  const SaveData d = Saved();
  // Fatal on purpose: the lines below dereference these optionals.
  ASSERT_TRUE(d.eventData && d.isEventOnce && d.carEventData && d.isCarEventOnce);
  EXPECT_EQ(*d.eventData, (std::vector<int32_t>{5, 10, 20}));
  // The saved distance level is 10, and a threshold equal to the level counts as reached: 5 and 10
  // give true, 20 gives false.
  EXPECT_EQ(*d.isEventOnce, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(*d.carEventData, (std::vector<int32_t>{3, 6}));
  // With 3 cars, the threshold 3 is reached and 6 is not.
  EXPECT_EQ(*d.isCarEventOnce, (std::vector<bool>{true, false}));
  ASSERT_TRUE(d.UniqueUserID);
  EXPECT_FALSE(d.UniqueUserID->empty());
  // The ID is the whole of one log line, right after the store began.
  const int storing = LogIndex("Debug - storing Data");
  ASSERT_GE(storing, 0);
  ASSERT_LT(static_cast<size_t>(storing + 1), Log().size());
  EXPECT_EQ(Log()[static_cast<size_t>(storing) + 1], *d.UniqueUserID);
  EXPECT_EQ(CountLogged(std::string("Success: ") + kFeed), 1);
  EXPECT_EQ(Reader().jsonResponse, kFeed);
  // Other members of the record are left as they were.
  EXPECT_EQ(d.distanceLevel, 10);
  EXPECT_EQ(d.myCars, 3);
}

TEST_F(FeedReaderTest, SendsOneGetWithTheJsonContentTypeAndHandlesItOnALaterFrame) {
  Serve({200, kFeed});
  Reader().WebGet();
  // Nothing is handled inside the call that sent the request.
  EXPECT_FALSE(Logged("Success: "));
  EXPECT_FALSE(Saved().eventData);
  // Waits by hand instead of through Fetch, because Fetch would run frames before the two checks
  // above could be made.
  ASSERT_TRUE(FramesUntil([this] { return Logged("Debug - storing Data"); }));
  EXPECT_EQ(requests_.load(), 1);
  // The handler writes contentType_ on the server's thread, so the test takes the same lock to
  // read it.
  std::lock_guard lock(mutex_);
  EXPECT_EQ(contentType_, "application/json");
}

TEST_F(FeedReaderTest, DocumentVariantsThatStore) {
  struct Case {
    const char* what;
    const char* body;
    std::vector<int32_t> distance;
    std::vector<int32_t> cars;
  };
  std::string thousandLists = R"({"Events":[)";
  // Builds one-entry lists [0], [1], [2] and so on, with a comma before each but the first. Since
  // each list holds its own index, the expected {0} and {1} show which two were taken.
  for (int i = 0; i < 1000; ++i) thousandLists += (i ? ",{\"Values\":[" : "{\"Values\":[") + std::to_string(i) + "]}";
  thousandLists += "]}";
  // The longest list a feed may hold: 1,000 entries.
  std::string longest = R"({"Events":[{"Values":[)";
  for (int i = 0; i < 1000; ++i) longest += (i ? "," : "") + std::to_string(i);
  longest += R"(]},{"Values":[1]}]})";
  std::vector<int32_t> longestValues(1000);
  for (size_t i = 0; i < longestValues.size(); ++i) longestValues[i] = static_cast<int32_t>(i);
  const Case cases[] = {
      {"third list ignored",
       R"({"Events":[{"name":0,"Values":[1]},{"name":1,"Values":[2]},{"name":2,"Values":[3]}]})",
       {1},
       {2}},
      {"unknown keys and names ignored",
       R"({"x":1,"Events":[{"Values":[100,150],"extra":"y"},{"name":7,"Values":[2]}],"more":[]})",
       {100, 150},
       {2}},
      {"empty lists stored as empty", R"({"Events":[{"name":0,"Values":[]},{"name":1,"Values":[]}]})", {}, {}},
      {"a threshold listed twice stays twice", R"({"Events":[{"Values":[60,60]},{"Values":[1]}]})", {60, 60}, {1}},
      {"negative and extreme thresholds kept as sent",
       R"({"Events":[{"Values":[-5,0,2147483647]},{"Values":[-2147483648]}]})",
       {-5, 0, 2147483647},
       {-2147483648}},
      {"a thousand lists: the first two count", thousandLists.c_str(), {0}, {1}},
      {"a list as long as allowed", longest.c_str(), longestValues, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewProcess();
    ClearLog();
    // NewProcess has destroyed the reader of the case before, so the cached pointer must go before
    // Fetch asks for a reader.
    reader_ = nullptr;
    // Without this, the lists stored by the case before would still be on disk. On the first pass
    // there is no file yet, and remove then just returns false.
    std::filesystem::remove(SaveSystem::GetPath());
    SaveLevels(50, 1);
    Serve({200, c.body});
    Fetch();
    const SaveData d = Saved();
    ASSERT_TRUE(d.eventData && d.carEventData);
    EXPECT_EQ(*d.eventData, c.distance);
    EXPECT_EQ(*d.carEventData, c.cars);
    // One flag belongs to each threshold, repeats included: {60, 60} needs two flags, and an empty
    // list needs none.
    EXPECT_EQ(d.isEventOnce->size(), c.distance.size());
    EXPECT_EQ(d.isCarEventOnce->size(), c.cars.size());
  }
}

TEST_F(FeedReaderTest, AnswersThatStoreNothing) {
  struct Case {
    const char* what;
    Answer answer;
    const char* expectLine;  // a part of the log line that says why
  };
  const std::string huge =
      std::string(R"({"Events":[{"Values":[1]},{"Values":[2]}],"pad":")") + std::string(1024 * 1024, 'x') + "\"}";
  // A valid document padded with spaces to 1 MiB and one byte.
  std::string overByOne = kFeed;
  // JSON allows spaces after the document, so this body still parses and only its length, 1048577
  // bytes against a cap of 1048576, can refuse it.
  overByOne.resize(1024 * 1024 + 1, ' ');
  // 1,001 entries: one more than a feed list may hold, in either list.
  std::string tooLong = "[";
  for (int i = 0; i < 1001; ++i) tooLong += (i ? ",7" : "7");
  tooLong += "]";
  // Each case names the log line it must cause, so a body refused for another reason does not
  // pass. The truncated feed ends after 40 bytes, just behind the first complete list, and must
  // not be stored in part. 2147483648 is one more than the largest 32-bit value, which the storing
  // cases accept.
  const Case cases[] = {
      {"error status with a valid document", {404, kFeed}, "Failed: HTTP status 404"},
      {"server error", {500, kFeed}, "Failed: HTTP status 500"},
      {"empty body", {200, ""}, "CE LIST IS NULL , JSON RESPONSE IS EMPTY"},
      {"malformed JSON", {200, R"({"Events":[{"Values":[1,2})"}, "background task of NewJSONReader failed"},
      {"a single list", {200, R"({"Events":[{"name":0,"Values":[100]}]})"}, "background task of NewJSONReader failed"},
      {"no Events", {200, R"({"events":[]})"}, "background task of NewJSONReader failed"},
      {"a list without Values",
       {200, R"({"Events":[{"name":0},{"Values":[2]}]})"},
       "background task of NewJSONReader failed"},
      {"wrong type",
       {200, R"({"Events":[{"Values":["100"]},{"Values":[2]}]})"},
       "background task of NewJSONReader failed"},
      {"body over the cap", {200, huge}, "Failed: "},
      {"body one byte over the cap", {200, overByOne}, "Failed: response body exceeds 1048576 bytes"},
      {"a distance list too long",
       {200, R"({"Events":[{"Values":)" + tooLong + R"(},{"Values":[2]}]})"},
       "Failed: the custom-events feed holds a list of 1001 entries, more than 1000; nothing is stored"},
      {"a car list too long",
       {200, R"({"Events":[{"Values":[1]},{"Values":)" + tooLong + "}]}"},
       "Failed: the custom-events feed holds a list of 1001 entries"},
      {"no lists", {200, R"({"Events":[]})"}, "background task of NewJSONReader failed"},
      {"truncated document", {200, std::string(kFeed).substr(0, 40)}, "background task of NewJSONReader failed"},
      {"threshold beyond 32 bits",
       {200, R"({"Events":[{"Values":[2147483648]},{"Values":[2]}]})"},
       "background task of NewJSONReader failed"},
      {"fractional threshold",
       {200, R"({"Events":[{"Values":[1.5]},{"Values":[2]}]})"},
       "background task of NewJSONReader failed"},
      {"Events of the wrong type",
       {200, R"({"Events":{"0":{"Values":[1]}}})"},
       "background task of NewJSONReader failed"},
      {"a document that is a list",
       {200, R"([{"Values":[1]},{"Values":[2]}])"},
       "background task of NewJSONReader failed"},
      {"nested far too deep",
       {200, std::string(100000, '[') + std::string(100000, ']')},
       "background task of NewJSONReader failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewProcess();
    ClearLog();
    reader_ = nullptr;
    SaveLevels(50, 1);
    // The raw bytes are compared, not chosen fields, so a change to any part of the record shows
    // up.
    const std::string before = test::ReadFile(SaveSystem::GetPath());
    Serve(c.answer);
    Fetch();
    EXPECT_TRUE(Logged(c.expectLine));
    // With status 200 a Success line may appear even though parsing fails later, because the body
    // is logged before its content is judged. With another status it must not appear.
    EXPECT_FALSE(Logged("Success: ") && c.answer.status != 200);
    // The save file is not touched: the next load asks again.
    EXPECT_EQ(test::ReadFile(SaveSystem::GetPath()), before);
    EXPECT_FALSE(Saved().eventData);
  }
}

// A large body is logged as a short prefix with its length, so a feed that fails at every load
// cannot swell the log; bytes that are not UTF-8 reach the log (and so the dump) replaced.
TEST_F(FeedReaderTest, FeedBodiesInTheLogAreShortAndValidUtf8) {
  struct Case {
    const char* what;
    std::string body;
    size_t shown;  // bytes of the body in the line; 0: the line is not checked whole
  };
  // The large bodies stay just under the size cap, so they get as far as the Success line. The
  // padded one, for example, is 68 bytes of kFeed and 1048476 spaces, 1048544 bytes together.
  const Case cases[] = {
      {"1 MiB that does not parse", std::string(1024 * 1024 - 1, 'x'), 200},
      {"1 MiB of a text never closed", "{\"Events\":\"" + std::string(1024 * 1024 - 20, 'x'), 200},
      {"1 MiB of a document padded with spaces", std::string(kFeed) + std::string(1024 * 1024 - 100, ' '), 200},
      {"invalid UTF-8", std::string("{\"Events\":[{\"Values\":[1]},{\"Values\":[2]}],\"n\":\"\xff\xfe\xc3\"}"), 0},
      // A three-byte character over the 200th byte is left out whole.
      {"a character cut at the prefix", std::string(199, 'a') + "\xe2\x82\xac" + std::string(500, 'b'), 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t logged = 0;
    for (int fetch = 0; fetch < 20; ++fetch) {
      NewProcess();
      ClearLog();
      reader_ = nullptr;
      Serve({200, c.body});
      Fetch();
      for (const std::string& line : Log()) {
        // Adds up every line of all 20 fetches, not just the Success lines, so a body copied into
        // an error message counts too.
        logged += line.size();
        EXPECT_TRUE(text::IsValidUtf8(line)) << line;
      }
    }
    // The limit is 40960 bytes for 20 fetches, so even one body of about 1 MiB logged whole
    // exceeds it.
    EXPECT_LT(logged, 20u * 2048) << "the bodies went into the log whole";
    // ClearLog ran at the start of each fetch, so this finds the line of the last one.
    const int success = LogIndex("Success: ");
    ASSERT_GE(success, 0);
    const std::string& line = Log()[static_cast<size_t>(success)];
    if (c.shown > 0) {
      EXPECT_EQ(line,
                "Success: " + c.body.substr(0, c.shown) + "... (" + std::to_string(c.body.size()) + " bytes in all)");
    }
  }
}

TEST(FeedLogText, IsCutAtACharacterAndEscapesControls) {
  // Newline and tab get their short escapes; another control byte becomes \x and two hex digits.
  EXPECT_EQ(services::LogSafe("a\nb\tc\x01"), "a\\nb\\tc\\x01");
  // 200 bytes are shown whole; from 201 on, the first 200 and the length.
  const std::string exact(200, 'z');
  EXPECT_EQ(services::LogSafe(exact), exact);
  EXPECT_EQ(services::LogSafe(std::string(201, 'z')), exact + "... (201 bytes in all)");
  const std::string euro = std::string(199, 'a') + "\xe2\x82\xac" + "tail";
  // The three-byte character starts at the 200th byte, so the cut moves back to 199. The length
  // given is that of the whole text: 199 + 3 + 4 = 206.
  EXPECT_EQ(services::LogSafe(euro), std::string(199, 'a') + "... (206 bytes in all)");
}

TEST_F(FeedReaderTest, ANewCreationFetchesAgainAfterAFailure) {
  Serve({200, ""});
  Fetch();
  EXPECT_FALSE(Saved().eventData);
  // The next scene load: a new reader, and this time the feed is there.
  scene_.Clear();
  reader_ = nullptr;
  // Drops the line about the empty response, which would otherwise end the second Fetch before its
  // answer arrives.
  ClearLog();
  server_.reset();
  Serve({200, kFeed});
  Fetch();
  EXPECT_TRUE(Saved().eventData);
}

TEST_F(FeedReaderTest, UnreachableAndSilentServersFailTheFetch) {
  // Well below the 20 seconds after which FramesUntil gives up, so the reader's own time-out ends
  // the wait. It is applied by the UseHost call below.
  settings_.feeds.timeout_s = 1.0;
  {
    SilentListener silent;
    UseHost("http://127.0.0.1:" + std::to_string(silent.Port()));
    Fetch();
    EXPECT_TRUE(Logged("Failed: "));
  }
  ClearLog();
  scene_.Clear();
  reader_ = nullptr;
  UseHost("http://127.0.0.1:" + std::to_string(net::test::UnusedPort()));
  Fetch();
  EXPECT_TRUE(Logged("Failed: "));
  EXPECT_FALSE(Saved().eventData);
}

TEST_F(FeedReaderTest, ServersSlowerThanTheTimeOutFailTheFetch) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    double timeoutSeconds;
    std::chrono::milliseconds wait;  // before the answer, or between its bytes
    bool trickle;
    bool stores;
  };
  // The trickling case needs 68 bytes times 40 ms, about 2.7 s, while no single gap comes near its
  // 0.3 s time-out. It fails as expected only if the time-out covers the whole transfer and does
  // not restart with each byte.
  const Case cases[] = {
      {"answers after the time-out", 0.2, 700ms, false, false},
      {"sends a byte at a time past the time-out", 0.3, 40ms, true, false},
      {"answers slowly but in time", 3.0, 100ms, false, true},
      // Close to the time-out on either side: a shortened time-out fails the first, a
      // lengthened one lets the second through.
      {"answers after 0.4 s of a 1 s time-out", 1.0, 400ms, false, true},
      {"answers after 1.6 s of a 1 s time-out", 1.0, 1600ms, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewProcess();
    ClearLog();
    reader_ = nullptr;
    // No new record is saved here, so a list left by a case that stored would make the next
    // has_value check wrong.
    std::filesystem::remove(SaveSystem::GetPath());
    settings_.feeds.timeout_s = c.timeoutSeconds;
    server_ = std::make_unique<LocalServer>();
    server_->Routes().Get(kPath, [c](const httplib::Request&, httplib::Response& res) {
      if (!c.trickle) {
        std::this_thread::sleep_for(c.wait);
        res.set_content(kFeed, "application/json");
        return;
      }
      // httplib calls this provider after the handler has returned, with offset as the number of
      // bytes sent so far; hence c is captured by value again. Each call sends one byte, and done
      // ends the body once the offset reaches the feed's size.
      res.set_chunked_content_provider("application/json", [c](size_t offset, httplib::DataSink& sink) {
        const std::string_view feed = kFeed;
        if (offset >= feed.size()) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(c.wait);
        return sink.write(feed.data() + offset, 1);
      });
    });
    server_->Start();
    UseHost(server_->Url(""));
    Fetch();
    EXPECT_EQ(Saved().eventData.has_value(), c.stores);
    // Asks for the time-out message itself, so that a refused connection or another failure cannot
    // pass for a time-out.
    EXPECT_EQ(Logged("Failed: Timeout was reached"), !c.stores);
  }
}

TEST_F(FeedReaderTest, HttpsWithTheTrustedAuthorityStoresAndAnUntrustedOneIsRefused) {
  test::TempFolder certs;
  const TestCertificateAuthority trusted("brindlemoor test CA");
  const TestCertificateAuthority stranger("somebody else's CA");
  trusted.WriteCert(certs.path() + "/ca.pem");
  settings_.feeds.ca_file = certs.path() + "/ca.pem";
  // The untrusted authority must come first. The save file is not removed between the passes, so
  // lists stored by the trusted pass would make the untrusted one look as if it had stored.
  for (const TestCertificateAuthority* ca : {&stranger, &trusted}) {
    const bool good = ca == &trusted;
    SCOPED_TRACE(good ? "trusted" : "untrusted");
    NewProcess();
    ClearLog();
    reader_ = nullptr;
    const auto issued = ca->IssueServer(certs.path() + (good ? "/good" : "/bad"), "DNS:localhost,IP:127.0.0.1");
    server_ = std::make_unique<LocalServer>(issued.cert.string(), issued.key.string());
    Route({200, kFeed});
    server_->Start();
    UseHost(server_->Url("", "localhost"));
    Fetch();
    EXPECT_EQ(Saved().eventData.has_value(), good);
    EXPECT_EQ(Logged("Failed: "), !good);
  }
}

TEST_F(FeedReaderTest, BundledFeedThroughTheDefaultFileHost) {
  // No server is set up: the host is still the feeds folder that the fixture puts into the default
  // settings. No thresholds are named below, so the bundled numbers may change as long as both
  // lists have entries.
  Fetch();
  const SaveData d = Saved();
  ASSERT_TRUE(d.eventData && d.carEventData);
  EXPECT_FALSE(d.eventData->empty());
  EXPECT_FALSE(d.carEventData->empty());
}

TEST_F(FeedReaderTest, ABodyCannotForgeLogLines) {
  Serve({200, "{\"Events\":[{\"Values\":[1]},{\"Values\":[2]}]}\nDebug - sent event 100"});
  Fetch();
  // CountLogged compares whole lines, so it finds the text only if the newline in the body started
  // a line of its own. The next check finds the same text behind an escaped newline.
  EXPECT_EQ(CountLogged("Debug - sent event 100"), 0);
  EXPECT_TRUE(Logged("\\nDebug - sent event 100"));
}

// ---- the player ID -----------------------------------------------------------------------

TEST_F(FeedReaderTest, PlayerIdIsLocalTicksThenEightCharactersOfTheAlphabet) {
  // From the same clock as the ID: std::time may lag it by a tick and so a whole second.
  const auto ticksNow = [] {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const int64_t sinceEpoch =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(now.time_since_epoch())
            .count();
    // Shifts UTC to local time: at two hours ahead, tm_gmtoff is 7200 and adds 72,000,000,000
    // ticks of 100 ns.
    return NewJSONReader::kUnixEpochTicks + sinceEpoch + static_cast<int64_t>(local.tm_gmtoff) * 10'000'000;
  };
  // The ID is made between two readings of the same clock, so its ticks must lie between them and
  // no tolerance has to be chosen.
  const int64_t before = ticksNow();
  const std::string id = Reader().GenerateUserID();
  const int64_t after = ticksNow();
  // 18 digits without a leading zero, "_", 8 characters of the alphabet.
  ASSERT_EQ(id.size(), 27u) << id;
  EXPECT_NE(id[0], '0') << id;
  // isdigit is undefined for negative values other than EOF, which a plain char can hold; hence
  // the cast.
  for (size_t i = 0; i < 18; ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[i]))) << id;
  EXPECT_EQ(id[18], '_') << id;
  for (size_t i = 19; i < id.size(); ++i) EXPECT_NE(NewJSONReader::kAlphabet.find(id[i]), std::string_view::npos) << id;
  const int64_t ticks = std::stoll(id.substr(0, 18));
  EXPECT_GE(ticks, before);
  EXPECT_LE(ticks, after);
}

TEST_F(FeedReaderTest, RandomStringsUseTheWholeAlphabetAndDifferPerCall) {
  EXPECT_EQ(NewJSONReaderTestAccess::RandomString(0), "");
  EXPECT_EQ(NewJSONReaderTestAccess::RandomString(-3), "");
  std::string all;
  // Makes 12,400 characters, enough that one missing from the result points to the range of the
  // draw and not to chance. The two checks below cover both directions: no character left out,
  // none from outside.
  for (int i = 0; i < 200; ++i) all += NewJSONReaderTestAccess::RandomString(62);
  for (char c : NewJSONReader::kAlphabet) EXPECT_NE(all.find(c), std::string::npos) << c;
  EXPECT_EQ(all.find_first_not_of(std::string(NewJSONReader::kAlphabet)), std::string::npos);
  // A fixed default seed would give every player the same suffix.
  EXPECT_NE(NewJSONReaderTestAccess::RandomString(8), NewJSONReaderTestAccess::RandomString(8));
}

TEST_F(FeedReaderTest, SendCurrentUserIdIsEmptyBeforeAStoreAndTheStoredIdAfterARestart) {
  EXPECT_EQ(Reader().SendCurrentUserID(), "");
  Serve({200, kFeed});
  Fetch();
  const std::string stored = *Saved().UniqueUserID;
  // The data folder stays while the process values and the scene are reset, so the ID can now come
  // only from what was saved.
  NewProcess();
  reader_ = nullptr;
  EXPECT_EQ(Reader().SendCurrentUserID(), stored);
}

}  // namespace
}  // namespace bm
