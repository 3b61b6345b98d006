// A scripted game with fake but well-formed secrets in its settings: none of them appears in the
// log, on the console or in any file the game keeps, and every file it keeps is for the user only.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Well-formed values, so every service accepts and uses them.
const std::string kSdkKey = "FakeSdkKey-" + std::string(75, 'Q');  // 86 characters
const std::string kPublisherCode = "p-FAKEPUBCODE77";
const std::string kApiKey = "FAKEAPIKEY0123456789ABCDEFGHIJKL";
const std::string kFeedPassword = "FakeFeedPassword";

// Consent, the ad SDK, an ad watched to the end, attribution events, a restart and a feed host
// that cannot be reached, so every path that holds a secret runs at least once.
constexpr const char* kScript = R"(consent accept
net online
frames 3
click TutorialCloseButton
seconds 1.1
click PlayButton
frames 1
call GM GameManager.EndPlay
steps 101
click button_Triple
ads reward
seconds 6
dump
restart
seconds 2
dump
quit
)";

class SecretsAndModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bm-secrets-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    work_ = tmpl;
    data_ = work_ / "data";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }

  // Runs the game on the script with the default umask of a desktop session; the exit status.
  int RunGame(const char* script = kScript) {
    WriteText(work_ / "script.scenario", script);
    WriteText(work_ / "settings.toml", "[feeds]\nhost = \"http://feeds:" + kFeedPassword +
                                           "@127.0.0.1:9\"\ntimeout_s = 0.5\n"
                                           "[ads]\nsdk_key = \"" +
                                           kSdkKey +
                                           "\"\nload_latency_s = 0.2\nvideo_seconds = 1.0\n"
                                           "[consent]\npublisher_code = \"" +
                                           kPublisherCode + "\"\nanswer = \"" + consentAnswer_ +
                                           "\"\n"
                                           "[attribution]\napi_key = \"" +
                                           kApiKey + "\"\n");
    std::vector<std::string> args{BM_GAME_BINARY, "--headless",
                                  "--script",     (work_ / "script.scenario").string(),
                                  "--settings",   (work_ / "settings.toml").string(),
                                  "--data-dir",   data_.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (work_ / "stdout").string();
    const std::string err = (work_ / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const mode_t old = ::umask(022);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, BM_GAME_BINARY, &actions, nullptr, argv.data(), environ);
    ::umask(old);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path work_;
  fs::path data_;
  std::string consentAnswer_ = "accept";
};

TEST_F(SecretsAndModesTest, NoSecretReachesTheLogTheConsoleOrAnyKeptFile) {
  ASSERT_EQ(RunGame(), 0) << ReadText(work_ / "stdout") << ReadText(work_ / "stderr");
  // The run did use the secrets' services.
  const std::string err = ReadText(work_ / "stderr");
  EXPECT_NE(err.find("SDK key set"), std::string::npos) << err;
  EXPECT_NE(err.find("CMP Loaded!"), std::string::npos) << err;
  ASSERT_TRUE(fs::exists(data_ / "log.txt"));

  std::vector<fs::path> scanned{work_ / "stdout", work_ / "stderr"};
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    if (entry.is_regular_file()) scanned.push_back(entry.path());
  }
  for (const fs::path& file : scanned) {
    const std::string text = ReadText(file);
    for (const std::string& secret : {kSdkKey, kPublisherCode, kApiKey, kFeedPassword}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is in " << file;
    }
  }
}

TEST_F(SecretsAndModesTest, EveryFileOfTheDataFolderIsForTheUserOnly) {
  ASSERT_EQ(RunGame(), 0) << ReadText(work_ / "stderr");
  // What a run leaves: the save and its backup, preferences, the log, analytics, crash reports.
  for (const char* expected :
       {"svd.qnd", "svd.qnd.bak", "prefs.json", "log.txt", "analytics/events.jsonl", "crashes"}) {
    EXPECT_TRUE(fs::exists(data_ / expected)) << expected;
  }
  std::vector<fs::path> all{data_};
  for (const auto& entry : fs::recursive_directory_iterator(data_)) all.push_back(entry.path());
  for (const fs::path& path : all) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    const mode_t mode = info.st_mode & 07777;
    if (S_ISDIR(info.st_mode)) {
      EXPECT_EQ(mode, 0700u) << path;
    } else {
      EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
      EXPECT_EQ(mode, 0600u) << path;
    }
  }
}

TEST_F(SecretsAndModesTest, FilesLeftOpenToOthersAreNarrowedToTheUser) {
  // A data folder from elsewhere (a copy, an older build) whose files anyone may write.
  ASSERT_TRUE(fs::create_directory(data_));
  WriteText(data_ / "prefs.json", "{\"BGM\": 1}");
  WriteText(data_ / "log.txt", "an older log line\n");
  for (const char* name : {"prefs.json", "log.txt"}) {
    ASSERT_EQ(::chmod((data_ / name).c_str(), 0666), 0) << name;
  }
  // A session that changes no preference (the consent screen waits), so nothing rewrites the file.
  consentAnswer_ = "ask";
  ASSERT_EQ(RunGame("frames 2\nquit\n"), 0) << ReadText(work_ / "stderr");
  for (const char* name : {"prefs.json", "log.txt"}) {
    struct stat info {};
    ASSERT_EQ(::lstat((data_ / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  }
  EXPECT_EQ(ReadText(data_ / "prefs.json"), "{\"BGM\": 1}");
}

}  // namespace
