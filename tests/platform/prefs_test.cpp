#include "platform/storage/prefs.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>

#include "platform/engine/log.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"
#include "support/temp_dir.hpp"

namespace bm::storage {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { bm::log::ClearCaptured(); }
  // Drops the shared instance, which may still be tied to this test's temporary folder, before the
  // next test runs.
  void TearDown() override { Prefs::ResetForNewProcess(); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder dir;
  const std::string path = dir / "prefs.json";
};

TEST_F(PrefsTest, ValuesSurviveFlushAndReload) {
  {
    Prefs prefs(path);
    prefs.SetString("IABTCF_TCString", "CP1a_b-Ω");
    prefs.SetString("empty", "");
    prefs.SetInt("low", INT_MIN);
    prefs.SetInt("high", INT_MAX);
    // 0.1f has no exact binary form, so the saved text needs enough digits to give back the same
    // float. The value after it lies below the smallest normal float and must not turn into zero.
    prefs.SetFloat("volume", 0.1f);
    prefs.SetFloat("tiny", 1e-38f);
    ASSERT_TRUE(prefs.Flush());
  }
  Prefs again(path);
  EXPECT_EQ(again.GetString("IABTCF_TCString"), "CP1a_b-Ω");
  EXPECT_TRUE(again.HasKey("empty"));
  // An empty string is a stored value, so the fallback is not used.
  EXPECT_EQ(again.GetString("empty", "fallback"), "");
  EXPECT_EQ(again.GetInt("low"), INT_MIN);
  EXPECT_EQ(again.GetInt("high"), INT_MAX);
  EXPECT_EQ(again.GetFloat("volume"), 0.1f);
  EXPECT_EQ(again.GetFloat("tiny"), 1e-38f);
}

TEST_F(PrefsTest, EachKeyHoldsOneTypedValue) {
  Prefs prefs(path);
  prefs.SetInt("k", 3);
  // Reading a key as another type converts nothing and gives the fallback.
  EXPECT_EQ(prefs.GetString("k", "none"), "none");
  EXPECT_EQ(prefs.GetFloat("k", -1.0f), -1.0f);
  // The new type replaces the old value: the integer 3 is gone, and GetInt returns its fallback of
  // -1.
  prefs.SetString("k", "three");
  EXPECT_EQ(prefs.GetInt("k", -1), -1);
  EXPECT_EQ(prefs.GetString("k"), "three");
  EXPECT_EQ(prefs.GetInt("absent", 7), 7);
  EXPECT_FALSE(prefs.HasKey("absent"));
}

TEST_F(PrefsTest, DeletedKeysStayDeletedAfterReload) {
  Prefs prefs(path);
  prefs.SetInt("keep", 1);
  prefs.SetInt("drop", 2);
  prefs.DeleteKey("drop");
  // Deleting a key that does not exist has no effect.
  prefs.DeleteKey("never-set");
  EXPECT_FALSE(prefs.HasKey("drop"));
  ASSERT_TRUE(prefs.Flush());
  Prefs again(path);
  EXPECT_TRUE(again.HasKey("keep"));
  EXPECT_FALSE(again.HasKey("drop"));
}

TEST_F(PrefsTest, ValuesJsonCannotHoldAreRefused) {
  Prefs prefs(path);
  prefs.SetFloat("f", 2.0f);
  // A refused set leaves the earlier value alone, so the key still holds 2.0. JSON has no form for
  // NaN or infinity.
  prefs.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
  prefs.SetFloat("g", std::numeric_limits<float>::infinity());
  // The byte 0xff never occurs in UTF-8, and the key below is the first byte of a two-byte
  // sequence with no second byte.
  prefs.SetString("s", std::string("bad \xff utf-8"));
  prefs.SetString(std::string("\xc3"), "value");
  EXPECT_EQ(prefs.GetFloat("f"), 2.0f);
  EXPECT_FALSE(prefs.HasKey("g"));
  EXPECT_FALSE(prefs.HasKey("s"));
  ASSERT_TRUE(prefs.Flush());
  // A fresh store compared as a whole shows that none of the refused keys reached the file.
  EXPECT_EQ(Prefs(path).Snapshot(), nlohmann::json({{"f", 2.0}}));
}

TEST_F(PrefsTest, FlushWritesAPrivateCompleteFileAndNoLeftovers) {
  Prefs prefs(path);
  prefs.SetString("long", std::string(5000, 'x'));
  ASSERT_TRUE(prefs.Flush());
  prefs.SetString("long", "short");
  ASSERT_TRUE(prefs.Flush());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A rewrite in place without truncation would leave the tail of the longer text behind.
  EXPECT_EQ(nlohmann::json::parse(ReadText(path)), nlohmann::json({{"long", "short"}}));
  EXPECT_EQ(Files(), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, FailedFlushIsReportedAndCleansUp) {
  Prefs prefs(path);
  prefs.SetInt("a", 1);
  fs::create_directories(dir / "prefs.json/occupied");  // the rename cannot replace a folder
  EXPECT_FALSE(prefs.Flush());
  // The folder in the way stays, and the temporary file of the failed write is gone.
  EXPECT_EQ(Files(), std::vector<std::string>{"prefs.json"});
  EXPECT_TRUE(fs::is_directory(dir / "prefs.json/occupied"));
}

// A write that fails half way (here: the file size limit) must leave the old file whole.
TEST_F(PrefsTest, AtomicWriteFailingMidwayKeepsTheOldFile) {
  WriteFileAtomically(path, "{\"old\": 1}\n");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which kills the process by default. Ignored, it
  // lets the write fail with an error the code can handle.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards. The text is 1,048,576
  // bytes, so the write can store at most the first 4096 before it fails.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool threw = false;
  try {
    WriteFileAtomically(path, std::string(1 << 20, 'y'));
  } catch (const std::system_error&) {
    threw = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadText(path), "{\"old\": 1}\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"prefs.json"});
}

class DamagedPrefsTest : public PrefsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedPrefsTest, IsMovedAsideAndTheStoreStartsEmpty) {
  const std::string damaged = GetParam();
  WriteText(path, damaged);
  Prefs prefs(path);
  EXPECT_EQ(prefs.Snapshot(), nlohmann::json::object());
  EXPECT_FALSE(fs::exists(path));
  // The copy keeps the damaged content byte for byte.
  EXPECT_EQ(ReadText(path + ".corrupt-1"), damaged);
  bool logged = false;
  for (const auto& line : bm::log::TakeCaptured()) logged |= line.find("prefs.json.corrupt-1") != std::string::npos;
  EXPECT_TRUE(logged);
  prefs.SetInt("fresh", 1);
  ASSERT_TRUE(prefs.Flush());
  EXPECT_EQ(Prefs(path).GetInt("fresh"), 1);
}

// The cases cover broken JSON, a top level that is not an object, and values of types the store
// does not hold. The integers 2147483648 and -2147483649 are one past INT_MAX and INT_MIN, and
// 18446744073709551615 is the largest unsigned 64-bit value.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedPrefsTest,
                         ::testing::Values("", "{\"a\": 1", "[1, 2]", "\"text\"", "{\"a\": true}", "{\"a\": null}",
                                           "{\"a\": [1]}", "{\"a\": {\"b\": 1}}", "{\"a\": 2147483648}",
                                           "{\"a\": -2147483649}", "{\"a\": 18446744073709551615}", "{\"a\": \"\xff\"}",
                                           "\x01garbage"));

// 8 MiB is as large as stored preferences are read; a larger file is set aside unread.
TEST_F(PrefsTest, AFileOfEightMebibytesIsReadAndOneByteMoreIsSetAside) {
  for (const size_t size : {8388608u, 8388609u}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    std::string padded = "{\"a\": 1}";
    padded.resize(size, ' ');
    WriteText(path, padded);
    Prefs prefs(path);
    if (size == 8388608u) {
      EXPECT_EQ(prefs.GetInt("a"), 1);
      EXPECT_EQ(Files(), std::vector<std::string>{"prefs.json"});
    } else {
      EXPECT_FALSE(prefs.HasKey("a"));
      EXPECT_EQ(Files(), std::vector<std::string>{"prefs.json.corrupt-1"});
      EXPECT_EQ(fs::file_size(path + ".corrupt-1"), size);
    }
  }
}

TEST_F(PrefsTest, EveryDamagedFileKeepsItsOwnCopy) {
  WriteText(path, "first");
  Prefs first(path);
  WriteText(path, "second");
  // The name ending in 1 is taken by the first damaged file, so this load has to move its file to
  // the next number.
  Prefs second(path);
  EXPECT_EQ(ReadText(path + ".corrupt-1"), "first");
  EXPECT_EQ(ReadText(path + ".corrupt-2"), "second");
}

TEST_F(PrefsTest, RestartKeepsFlushedValuesAndLosesTheRest) {
  DataFolder::Use(dir.path());
  // Drops any instance opened earlier, so the next call to Instance opens prefs.json in the folder
  // just chosen.
  Prefs::ResetForNewProcess();
  Prefs::Instance().SetString("IABTCF_TCString", "flushed");
  ASSERT_TRUE(Prefs::Instance().Flush());
  Prefs::Instance().SetInt("unflushed", 1);
  Prefs::Instance().SetString("IABTCF_TCString", "changed later");
  EXPECT_EQ(Prefs::Instance().Path(), path);

  Prefs::ResetForNewProcess();
  EXPECT_EQ(Prefs::Instance().GetString("IABTCF_TCString"), "flushed");
  EXPECT_FALSE(Prefs::Instance().HasKey("unflushed"));

  // What another process wrote in the meantime is read by the next one.
  Prefs other(path);
  other.SetInt("fromOther", 5);
  ASSERT_TRUE(other.Flush());
  // The shared instance loaded its file before the other store flushed, and it does not read it
  // again until the next reset.
  EXPECT_FALSE(Prefs::Instance().HasKey("fromOther"));
  Prefs::ResetForNewProcess();
  EXPECT_EQ(Prefs::Instance().GetInt("fromOther"), 5);
}

}  // namespace
}  // namespace bm::storage
