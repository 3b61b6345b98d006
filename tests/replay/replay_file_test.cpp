// The replay file: every record kind reads back as written, and a file that is damaged,
// truncated, oversized, of a newer format or no file at all is refused with a clear error,
// never read past its end.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replay/replay_file.hpp"
#include "support/temp_folder.hpp"

namespace bm::replay {
namespace {

using engine::TapeEvent;
using engine::TapeKind;

// Builds the replay most tests here start from. They lean on its shape: an input comes straight
// after the header, both checks follow the three frames, and End is last. A record moved or added
// can shift the byte offsets and the cut points that those tests work out.
Replay Sample() {
  Replay r;
  r.header.gameVersion = "1.2.3";
  r.header.mode = "script";
  r.header.generator = {0x1234, 0x5678};
  r.header.netOverride = 1;
  r.header.adFillRate = 0.5;
  r.header.consentAnswer = 1;
  r.header.reviveUnit = "0123456789abcdef";
  // The save holds a zero byte and a byte above 127, and its length of 9 is given because a plain
  // literal would stop at the leading zero. Start files must come back byte for byte, not as text.
  r.header.files = {{"svd.qnd", std::string("\0\1binary\xff", 9)}, {"prefs.json", "{}"}};
  // The reference returned points into the vector, so it holds only until the next add, which may
  // move the records. Each caller below finishes with its record before adding another.
  auto add = [&r](Tag tag) -> Record& {
    r.records.push_back({});
    r.records.back().tag = tag;
    return r.records.back();
  };
  auto input = [&](TapeEvent e) { add(Tag::Input).input = std::move(e); };
  // Input may come before Start, while a frame there is refused. The damage test also overwrites
  // the tag, length and kind of this very record.
  input(TapeEvent::Number(TapeKind::Net, 1));
  add(Tag::Start);
  input(TapeEvent::Point(TapeKind::PointerDown, 270.5f, -3.0f));
  input(TapeEvent::Point(TapeKind::PointerMove, 1e-3f, 960.0f));
  input(TapeEvent::Plain(TapeKind::PointerUp));
  input(TapeEvent::Number(TapeKind::Touches, 2));
  input(TapeEvent::Word(TapeKind::KeyDown, "space"));
  input(TapeEvent::Word(TapeKind::KeyUp, "space"));
  input(TapeEvent::Number(TapeKind::Focus, 0));
  input(TapeEvent::Number(TapeKind::Pause, 1));
  input(TapeEvent::Press({7, 3}, "PlayButton"));
  input(TapeEvent::Number(TapeKind::Net, -1));
  input(TapeEvent::Number(TapeKind::AutoNet, 1));
  input(TapeEvent::Number(TapeKind::AdFill, 0));
  input(TapeEvent::Real(TapeKind::AdLatency, 2.5));
  for (TapeKind k : {TapeKind::AdWatch, TapeKind::AdClose, TapeKind::AdFailDisplay, TapeKind::AdClick}) {
    input(TapeEvent::Plain(k));
  }
  input(TapeEvent::Word(TapeKind::BannerClick, "fedcba9876543210"));
  input(TapeEvent::Number(TapeKind::ConsentAnswer, 3));
  input(TapeEvent::Number(TapeKind::ConsentPress, 1));
  input(TapeEvent::Number(TapeKind::Seed, -5));  // a seed is 64 bits, all of them kept
  input(TapeEvent::CallOf("GM", {"UpgradeSystem.AddPoints", "50"}));
  input(TapeEvent::ScreenSize(1080, 1920));
  input(TapeEvent::Number(TapeKind::TouchScreen, 0));
  add(Tag::Frame).dt = 1.0f / 60.0f;
  // FrameSame stores no time of its own, so its dt has to equal that of the frame before it. With
  // another value here the round trip would give back 1/60 and the comparison would fail.
  add(Tag::FrameSame).dt = 1.0f / 60.0f;
  // A time unlike the one before it, so it is written out in full. The test of a damaged cut-off
  // run searches the bytes for exactly this frame after one of 1/60 s.
  add(Tag::Frame).dt = 0.0314f;
  Record& check = add(Tag::Check);
  check.check.second = 1;
  check.check.frame = 3;
  check.check.changed = {{4, 1, "Car", 0xdeadbeef}, {kFirstExtraKey, 0, "the game clock", 7}};
  check.check.removed = {2, 9};
  // A record between the two checks gives the cut-off test something whole to drop: a file cut
  // just after it is still closed at the first check.
  add(Tag::Restart);
  Record& last = add(Tag::Check);
  last.check.second = 1;
  last.check.frame = 3;
  last.check.final = true;
  add(Tag::End);
  return r;
}

// Compares field by field under a trace, so a failure names the record that differs. The sizes are
// asserted first because the loop indexes both lists. Frame times must be exactly equal, with no
// tolerance: a replay that rounds them would not be the same run.
void ExpectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.header, b.header);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (size_t i = 0; i < a.records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(a.records[i].tag, b.records[i].tag);
    EXPECT_EQ(a.records[i].dt, b.records[i].dt);
    EXPECT_EQ(a.records[i].input, b.records[i].input);
    EXPECT_EQ(a.records[i].check, b.records[i].check);
    EXPECT_EQ(a.records[i].signal, b.records[i].signal);
  }
}

TEST(ReplayFile, EveryRecordReadsBackAsWritten) {
  const Replay written = Sample();
  const std::string bytes = EncodeReplay(written);
  // ParseReplay throws on refusal, which fails the test by itself, so only the contents need
  // comparing.
  ExpectSame(written, ParseReplay(bytes));
  // A repeated frame time costs its tag and length alone.
  EXPECT_EQ(EncodeFrame(0.5f, 0.5f).size(), 2u);
  // Six bytes are the tag, the length and a four-byte float. The second argument is the time of
  // the frame before, and this one differs from it, so the time must be written.
  EXPECT_EQ(EncodeFrame(0.5f, 0.25f).size(), 6u);
}

// Crash stands in the place of End and closes the file just as well: the reader accepts it as the
// last record and hands back the signal.
TEST(ReplayFile, ACrashedRunEndsWithItsSignal) {
  Replay r = Sample();
  r.records.pop_back();  // no End: the run crashed instead
  r.records.push_back({});
  r.records.back().tag = Tag::Crash;
  r.records.back().signal = 11;
  const Replay read = ParseReplay(EncodeReplay(r));
  EXPECT_TRUE(read.crashed());
  EXPECT_EQ(read.records.back().signal, 11);
}

// Tries each proper prefix, from the empty file up to one byte short of the whole. At two bytes
// short every remaining record is intact and just End is gone, and that must be refused too.
TEST(ReplayFile, EveryCutOffFileIsRefused) {
  const std::string bytes = EncodeReplay(Sample());
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE("the first " + std::to_string(n) + " bytes");
    EXPECT_THROW(ParseReplay(std::string_view(bytes).substr(0, n)), ReplayError);
  }
}

// The sample's records up to and including record `last`, closed with an End.
Replay SampleUpTo(size_t last) {
  Replay r = Sample();
  // The argument is an index, so one more than it is kept. The first check is record 29 of the
  // sample: 30 records stay, and the End added below makes 31.
  r.records.resize(last + 1);
  r.records.push_back({});
  r.records.back().tag = Tag::End;
  return r;
}

// Cuts the file at each length and compares the result with a run encoded afresh up to the last
// check that is whole in what is left. Whatever follows that check, whole records included, is
// dropped.
TEST(ReplayFile, ARunCutOffEndsAtItsLastWholeCheck) {
  const Replay whole = Sample();
  std::vector<size_t> checks;
  for (size_t i = 0; i < whole.records.size(); ++i) {
    if (whole.records[i].tag == Tag::Check) checks.push_back(i);
  }
  // Both checks are indexed below, and the three ranges of the loop are built on there being two.
  ASSERT_EQ(checks.size(), 2u);
  const std::string first = EncodeReplay(SampleUpTo(checks[0]));
  const std::string second = EncodeReplay(SampleUpTo(checks[1]));
  const std::string bytes = EncodeReplay(whole);
  const size_t firstEnds = first.size() - 2;  // without its End (tag and length)
  // The second check is followed by End alone in the sample, so this is two bytes short of the
  // whole file. Just two cuts reach the last branch: the one that loses End and the one that loses
  // half of it.
  const size_t secondEnds = second.size() - 2;
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE("the first " + std::to_string(n) + " bytes");
    // Gives the closed file's bytes, or nothing when there is no check to close at. A cut of
    // exactly firstEnds bytes already holds the first check whole, hence the strict comparisons
    // below.
    const std::optional<std::string> closed = CloseCutOffRun(std::string_view(bytes).substr(0, n));
    if (n < firstEnds) {
      EXPECT_FALSE(closed) << "closed before its first check";
    } else if (n < secondEnds) {
      EXPECT_EQ(closed, first);
    } else {
      EXPECT_EQ(closed, second);
    }
  }
  EXPECT_FALSE(CloseCutOffRun(bytes)) << "a whole run has its end already";
}

// A check that arrived whole is not enough: the records before it have to be readable as well. The
// frame damaged here stands ahead of both checks, so there is no earlier check to fall back on.
TEST(ReplayFile, ACutOffRunDamagedBeforeItsLastCheckIsLeftAsItIs) {
  Replay r = Sample();
  r.records.pop_back();  // cut off after its last check
  std::string bytes = EncodeReplay(r);
  // Shows that the run can be closed while undamaged, so the refusal further down comes from the
  // changed frame and nothing else.
  ASSERT_TRUE(CloseCutOffRun(bytes));
  // A frame of 31.4 ms made one of an hour, which no run has.
  const std::string frame = EncodeFrame(0.0314f, 1.0f / 60.0f);
  const size_t at = bytes.find(frame);
  ASSERT_NE(at, std::string::npos);
  // Both encodings take six bytes, as neither time equals the 1/60 s before it. The records after
  // the frame keep their places, and the time itself is the one thing wrong.
  bytes.replace(at, frame.size(), EncodeFrame(3600.0f, 1.0f / 60.0f));
  EXPECT_FALSE(CloseCutOffRun(bytes));
  Replay crashed = Sample();
  crashed.records.back().tag = Tag::Crash;
  crashed.records.back().signal = 6;
  EXPECT_FALSE(CloseCutOffRun(EncodeReplay(crashed))) << "a crashed run has its end";
}

// Turns the reader's answer into text for the tables below: the reason for a refusal, or "(read)"
// when the bytes were accepted. An exception of another type is not caught, so it fails the test.
std::string Refusal(std::string_view bytes) {
  try {
    ParseReplay(bytes);
  } catch (const ReplayError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(ReplayFile, DamageIsRefusedWithItsReason) {
  const std::string good = EncodeReplay(Sample());
  // Where the header record begins: after the magic and the four bytes of the format number.
  const size_t body = sizeof kMagic + 4;
  // Overwrites bytes in place and keeps the file's length, so each case damages one spot and the
  // other records stay where they were.
  auto with = [&good](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  std::string version2 = good;
  // The format number is stored lowest byte first, so changing its first byte turns format 1 into
  // format 2, or into 0 below.
  version2[sizeof kMagic] = 2;
  std::string version0 = good;
  version0[sizeof kMagic] = 0;
  // The first input after the header: tag, length, kind.
  const size_t firstInput = body + EncodeHeader(Sample().header).size();
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Cases built on the first firstInput bytes keep the real start and header and put one bad
  // record after them. Their closing End leaves that record as the one thing to refuse. In the
  // last case the payload is five bytes: three zeros for second, frame and final, then a two-byte
  // count with nothing behind it.
  const Case cases[] = {
      {"empty", "", "not a replay file"},
      {"another file", "PK\3\4 not at all a replay", "not a replay file"},
      {"a newer format", version2, "made by a newer game: replay format 2"},
      {"format 0", version0, "replay format 0 does not exist"},
      {"an unknown record", with(firstInput, "\x55"), "an unknown record"},
      {"an unknown input", with(firstInput + 2, "\x7f"), "an unknown kind of input"},
      {"a record longer than the file", with(firstInput + 1, "\xff\xff\x03"), "truncated"},
      {"a frame before the start", good.substr(0, firstInput) + EncodeFrame(0.1f, std::nullopt),
       "frames before the start"},
      {"no header", good.substr(0, body) + EncodeMarker(Tag::Start) + EncodeMarker(Tag::End),
       "does not begin with its header"},
      {"records after the end", good + EncodeMarker(Tag::Start), "after the end"},
      {"no end", good.substr(0, good.size() - 2), "without its end"},
      {"a frame time of NaN",
       good.substr(0, firstInput) + EncodeMarker(Tag::Start) + EncodeFrame(NAN, std::nullopt) + EncodeMarker(Tag::End),
       "frame time out of range"},
      {"an endless frame",
       good.substr(0, firstInput) + EncodeMarker(Tag::Start) + EncodeFrame(1e9f, std::nullopt) + EncodeMarker(Tag::End),
       "frame time out of range"},
      {"a pointer at infinity",
       good.substr(0, firstInput) + EncodeInput(TapeEvent::Point(TapeKind::PointerMove, INFINITY, 0.0f)) +
           EncodeMarker(Tag::End),
       "pointer position out of range"},
      {"a call that hides a second line",
       good.substr(0, firstInput) + EncodeInput(TapeEvent::CallOf("GM", {"GameManager.EndPlay", "5\nseconds 60000"})) +
           EncodeMarker(Tag::End),
       "a call with a control character in its words"},
      {"a call whose target holds an escape",
       good.substr(0, firstInput) + EncodeInput(TapeEvent::CallOf("G\x1bM", {"GameManager.EndPlay"})) +
           EncodeMarker(Tag::End),
       "a call with a control character in its words"},
      {"a huge count of entries",
       good.substr(0, firstInput) + std::string("\x40\x05\x00\x00\x00\xff\x7f", 7) + EncodeMarker(Tag::End),
       "does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reason = Refusal(c.bytes);
    // The reason is matched as a part of the message, so wording around it may change freely, but
    // the phrases in the table may not.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// The bytes are spelled out instead of taken from the constants, so a change to the magic or the
// format number shows up here. The length of 12 keeps the zeros at the end.
TEST(ReplayFile, AFileStartsWithTheMagicAndFormatOne) {
  EXPECT_EQ(EncodeFileStart(), std::string("BMREPLAY\x01\x00\x00\x00", 12));
}

// What the reader takes as a real run's values: each bound read on it, and refused one past it.
TEST(ReplayFile, EachBoundIsReadOnItAndRefusedOnePast) {
  const std::string good = EncodeReplay(Sample());
  const std::string head = good.substr(0, sizeof kMagic + 4 + EncodeHeader(Sample().header).size());
  // Wraps the records in a complete run, with Start because frames need it and End because a file
  // without one is refused. Only the value under test can then be at fault.
  auto run = [&head](const std::string& records) {
    return head + EncodeMarker(Tag::Start) + records + EncodeMarker(Tag::End);
  };
  auto input = [](TapeEvent e) { return EncodeInput(e); };
  std::vector<std::string> args(63, "1");
  args.insert(args.begin(), "UpgradeSystem.AddPoints");
  std::vector<std::string> tooMany = args;
  tooMany.push_back("1");
  struct Case {
    const char* what;
    std::string onIt;
    std::string past;
    const char* reason;
  };
  // The two files of a case differ only in the bounded value. For a screen the other side stays at
  // an ordinary size, so the reason can name just the side being tested.
  const Case cases[] = {
      {"a frame of 10 s", run(EncodeFrame(10.0f, std::nullopt)), run(EncodeFrame(10.001f, std::nullopt)),
       "frame time out of range"},
      {"a key name of 4,096 bytes", run(input(TapeEvent::Word(TapeKind::KeyDown, std::string(4096, 'k')))),
       run(input(TapeEvent::Word(TapeKind::KeyDown, std::string(4097, 'k')))), "a text of 4097 bytes"},
      {"1,000 touches", run(input(TapeEvent::Number(TapeKind::Touches, 1000))),
       run(input(TapeEvent::Number(TapeKind::Touches, 1001))), "touch count out of range"},
      {"a screen 16,384 wide", run(input(TapeEvent::ScreenSize(16384, 960))),
       run(input(TapeEvent::ScreenSize(16385, 960))), "screen width out of range"},
      {"a screen 16,384 high", run(input(TapeEvent::ScreenSize(540, 16384))),
       run(input(TapeEvent::ScreenSize(540, 16385))), "screen height out of range"},
      // The operation and 63 arguments: 64 words, then one more.
      {"a call of 64 words", run(input(TapeEvent::CallOf("GM", args))), run(input(TapeEvent::CallOf("GM", tooMany))),
       "a count of 65 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both halves are needed: this one catches a bound set too tight, the one below a bound set
    // too loose or not at all.
    EXPECT_EQ(Refusal(c.onIt), "(read)");
    const std::string reason = Refusal(c.past);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// The start files: each of the three names once, each at most 16 MiB.
TEST(ReplayFile, StartFilesAreBoundedInSizeAndNumber) {
  struct Case {
    const char* what;
    std::vector<StartFile> files;
    const char* reason;  // nullptr: read
  };
  // The fourth file repeats a name, yet the reason expected is the count: the number of files is
  // checked before their names are. Two files of one name pass the count and reach the check for
  // repeats.
  const Case cases[] = {
      {"a save of 16 MiB", {{"svd.qnd", std::string(16777216, 's')}}, nullptr},
      {"a save of 16 MiB and a byte",
       {{"svd.qnd", std::string(16777217, 's')}},
       "a text of 16777217 bytes is longer than allowed"},
      {"all three", {{"svd.qnd", "a"}, {"svd.qnd.bak", "b"}, {"prefs.json", "{}"}}, nullptr},
      {"a fourth",
       {{"svd.qnd", "a"}, {"svd.qnd.bak", "b"}, {"prefs.json", "{}"}, {"svd.qnd", "c"}},
       "a count of 4 does not fit"},
      {"one twice", {{"svd.qnd", "a"}, {"svd.qnd", "b"}}, "the start file svd.qnd twice"},
      {"a name the game does not use", {{"settings.toml", "x"}}, "a name the game does not use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Replay r = Sample();
    r.header.files = c.files;
    // The writer sets no bounds of its own and encodes even the oversized and repeated files.
    // Refusing them is the reader's work.
    const std::string bytes = EncodeReplay(r);
    if (!c.reason) {
      EXPECT_EQ(ParseReplay(bytes).header.files, c.files);
    } else {
      const std::string reason = Refusal(bytes);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

// A count is refused as soon as the bytes left cannot hold that many of its smallest items, so
// a small file can never make the reader reserve room for millions of them.
TEST(ReplayFile, ACountIsCheckedAgainstTheBytesLeftInItsRecord) {
  const std::string good = EncodeReplay(Sample());
  const std::string head = good.substr(0, sizeof kMagic + 4 + EncodeHeader(Sample().header).size());
  // A check record: second 0, frame 0, not final, then what follows.
  auto check = [&head](const std::string& rest) {
    // The length of 3 is given because the literal is all zeros and would otherwise make an empty
    // string.
    const std::string payload = std::string("\x00\x00\x00", 3) + rest;
    // The record is put together by hand, as a tag, one length byte and the payload, so that its
    // counts can be false. The longest payload here is 12 bytes, which fits that single byte.
    return head + "\x40" + static_cast<char>(payload.size()) + payload + EncodeMarker(Tag::End);
  };
  // An entry at its smallest: key 0, generation 0, an empty name, a 4-byte hash.
  const std::string entry("\x00\x00\x00\x01\x02\x03\x04", 7);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // In the third case a count of 2 is followed by 8 bytes, and two entries need at least 14. In
  // the last, no entries are followed by 2 removed slots with one byte left, though each slot
  // takes at least one.
  const Case cases[] = {
      {"one entry and nothing removed", check(std::string("\x01", 1) + entry + std::string("\x00", 1)), "(read)"},
      // Seven bytes left hold one entry: the count passes, the missing removed count does not.
      {"one entry in exactly its seven bytes", check(std::string("\x01", 1) + entry), "a record ends early"},
      {"two entries in the room of one", check(std::string("\x02", 1) + entry + std::string("\x00", 1)),
       "a count of 2 does not fit"},
      {"two removed slots in one byte", check(std::string("\x00\x02\x05", 3)), "a count of 2 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reason = Refusal(c.bytes);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// 256 MiB is the largest replay read; the bytes are mapped, not allocated, so this costs nothing.
TEST(ReplayFile, TwoHundredFiftySixMebibytesAreReadAndOneByteMoreIsNot) {
  const size_t limit = 268435456;
  // Anonymous memory reads as zeros, and one mapping serves both sizes: the view of the limit and
  // the view one byte longer.
  void* mapped = ::mmap(nullptr, limit + 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const std::string_view zeros(static_cast<const char*>(mapped), limit + 1);
  const std::string atTheLimit = Refusal(zeros.substr(0, limit));
  // Zeros are no replay, so this size is refused too, but for another reason. Only the absence of
  // "too large" shows that the size was accepted. The checks are EXPECT so that the unmapping
  // below still runs when one fails.
  EXPECT_EQ(atTheLimit.find("too large"), std::string::npos) << atTheLimit;
  const std::string pastIt = Refusal(zeros);
  EXPECT_NE(pastIt.find("too large"), std::string::npos) << pastIt;
  ::munmap(mapped, limit + 1);
}

TEST(ReplayFile, WhatCannotBeAReplayIsRefusedUnread) {
  test::TempFolder folder("replay-file");
  const std::string big = folder / "big.bmreplay";
  { std::ofstream out(big); }
  // truncate works on a file that exists, which is why an empty one was created and closed just
  // before.
  ASSERT_EQ(::truncate(big.c_str(), 268435457), 0);  // 256 MiB and a byte, sparse: costs nothing
  // The link leads to a regular file that is too large, but the reason expected is "not a regular
  // file": the link itself is judged, and it is not followed to its target.
  ASSERT_EQ(::symlink(big.c_str(), (folder / "link.bmreplay").c_str()), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {big, "too large"},
      {folder / "missing.bmreplay", "no such file"},
      {folder.path(), "not a regular file"},
      {folder / "link.bmreplay", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      ReadReplayFile(c.path);
      // Reached only when nothing was thrown. It records the failure without stopping, so the
      // remaining paths are still tried.
      ADD_FAILURE() << "read";
    } catch (const ReplayError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Holds the fuzz target's starting files to the current format. Each file in that folder has to
// read without an error, so a deliberately broken one cannot be kept there.
TEST(ReplayFile, EverySeedOfTheFuzzTargetReads) {
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(BM_SOURCE_DIR) + "/fuzz/corpus/replay_file")) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_NO_THROW(ReadReplayFile(entry.path().string()));
    ++seeds;
  }
  // Without this an empty folder would pass, as the loop would have checked nothing.
  EXPECT_GE(seeds, 3);
}

}  // namespace
}  // namespace bm::replay
