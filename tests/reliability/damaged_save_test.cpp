// Damaged save files on disk: every one is refused with a log line that names the file, left as
// it is by Load, and set aside whole by the recovery, which continues from the backup. Nothing
// of a damaged file reaches the record the game goes on with.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helper/churn_record.hpp"
#include "platform/engine/log.hpp"
#include "platform/storage/data_folder.hpp"
#include "save/byte_builder.hpp"
#include "save/nrbf_save_stream.hpp"
#include "save/save_system.hpp"

namespace bm {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A new file each time: truncating one in place makes some file systems flush it to the disk.
void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::error_code ec;
  fs::remove(path, ec);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool LoggedPart(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Thousands of refusals would flood the console; the captured lines are what the tests read.
class QuietConsole {
 public:
  QuietConsole() { log::Logger().sinks().front()->set_level(spdlog::level::off); }
  ~QuietConsole() { log::Logger().sinks().front()->set_level(spdlog::level::trace); }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;
};

class DamagedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bm-damaged-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    storage::DataFolder::Use(dir_);
    log::ClearCaptured();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Load on a file holding bytes: nothing, a warning naming the file, the bytes untouched.
  void ExpectRefused(const Bytes& bytes, const std::string& what) {
    WriteBytes(path(), bytes);
    log::ClearCaptured();
    EXPECT_FALSE(SaveSystem::Load()) << what;
    const auto lines = log::TakeCaptured();
    EXPECT_TRUE(LoggedPart(lines, "the save file " + path() + " holds no readable save record")) << what;
    EXPECT_EQ(ReadBytes(path()), bytes) << what;
  }

  std::string path() const { return SaveSystem::GetPath(); }
  std::string dir_;
};

TEST_F(DamagedSaveTest, AFileCutAtAnyByteIsRefusedAndKeptAsItIs) {
  const Bytes full = WriteSaveStream(test::ChurnRecord(17));
  const QuietConsole quiet;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    ExpectRefused(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)),
                  "cut at " + std::to_string(cut));
    if (HasFailure()) return;
  }
}

TEST_F(DamagedSaveTest, AFlippedByteAnywhereGivesARecordOrARefusalNeverACrash) {
  const Bytes full = WriteSaveStream(test::ChurnRecord(17));
  const QuietConsole quiet;
  size_t refused = 0;
  for (size_t at = 0; at < full.size(); ++at) {
    Bytes bytes = full;
    bytes[at] ^= 0xFF;
    WriteBytes(path(), bytes);
    log::ClearCaptured();
    const std::optional<SaveData> loaded = SaveSystem::Load();
    if (!loaded) {
      ++refused;
      EXPECT_TRUE(LoggedPart(log::TakeCaptured(), "holds no readable save record")) << "byte " << at;
      EXPECT_EQ(ReadBytes(path()), bytes) << "byte " << at;
      continue;
    }
    // What reads is a whole record: written again, it reads back the same.
    EXPECT_EQ(ReadSaveStream(WriteSaveStream(*loaded)), loaded) << "byte " << at;
  }
  // Flips in the structure are refused, flips inside values and texts are not.
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, full.size());
}

TEST_F(DamagedSaveTest, HostileAndForeignFilesAreRefused) {
  using namespace test;
  struct Case {
    const char* what;
    ByteBuilder stream;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::vector<MemberDef> members, std::initializer_list<uint8_t> values,
                 std::string_view className = "SaveData") {
    ByteBuilder b;
    b.Header(1).Library(2, "Assembly-CSharp");
    ClassRecord(b, 1, className, members, 2);
    b.U8s(values).End();
    cases.push_back({what, b});
  };
  add("wrong class name", {{"totalPoints", kPrimitive, {kInt32}}}, {5, 0, 0, 0}, "SaveDataV2");
  add("member of the wrong type", {{"totalPoints", kString, {}}}, {6, 3, 0, 0, 0, 1, '5'});
  add("text length beyond the file", {{"UniqueUserID", kString, {}}}, {6, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
  add("array count beyond the file", {{"carCost", kPrimitiveArray, {kInt32}}},
      {9, 3, 0, 0, 0, 15, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 8});
  add("negative array count", {{"carCost", kPrimitiveArray, {kInt32}}},
      {9, 3, 0, 0, 0, 15, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 8});
  {
    ByteBuilder b;
    b.Header(1).Library(2, "X").U8(5).I32(1).Lps("SaveData").I32(0x7FFFFFFF).End();
    cases.push_back({"member count beyond the file", b});
  }
  for (const Case& c : cases) ExpectRefused(c.stream.bytes, c.what);
}

TEST_F(DamagedSaveTest, RecoveryKeepsTheDamagedBytesAndGoesOnFromTheBackup) {
  ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(1)));
  ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(2)));  // backup: record 1
  Bytes damaged = WriteSaveStream(test::ChurnRecord(2));
  damaged.resize(damaged.size() / 2);
  WriteBytes(path(), damaged);
  log::ClearCaptured();
  EXPECT_EQ(SaveSystem::LoadOrRecover(), test::ChurnRecord(1));
  const auto lines = log::TakeCaptured();
  EXPECT_TRUE(LoggedPart(lines, "the save file is unreadable; continuing from its backup"));
  EXPECT_EQ(ReadBytes(path() + ".corrupt-1"), damaged);
  EXPECT_EQ(SaveSystem::Load(), test::ChurnRecord(1));
}

}  // namespace
}  // namespace bm
