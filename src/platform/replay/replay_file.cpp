/*
 * Turns a recorded run into bytes and back. Writers fill an Out and wrap it with Framed into a
 * record of tag, length and payload; ParseReplay walks those records and hands each payload to an
 * In that cannot see beyond it. Write and read functions come in pairs that must agree field by
 * field, since nothing in a payload names its fields. Any damage surfaces as a ReplayError
 * carrying the byte position where it was noticed, or as a message about the file as a whole.
 * CloseCutOffRun makes a finished replay of a recording that stopped without its end.
 */
#include "platform/replay/replay_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/bit_cast.hpp"
#include "platform/engine/utf8.hpp"
#include "platform/replay/problem_report.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::replay {
namespace {

using engine::TapeEvent;
using engine::TapeKind;

// Bounds of what a real run produces; anything beyond is damage, not data.
constexpr uint64_t kMaxText = 4096;
// These limits are checked by the readers only. Lowering one makes files that were accepted before
// unreadable.
constexpr uint64_t kMaxArgs = 64;
constexpr double kMaxDt = 10.0;
constexpr int64_t kMaxTouches = 1000;
constexpr int64_t kMaxScreen = 16384;

// ---- writing ----

class Out {
 public:
  void U8(uint8_t v) { s_.push_back(static_cast<char>(v)); }
  // Low seven bits first, with the high bit set on all but the last byte: 127 takes one byte, 128
  // takes two (0x80 0x01), the largest 64-bit value ten.
  void Varint(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The bit pattern is stored, not a decimal text, so playback gets exactly the value that was
  // recorded.
  void F32(float v) { U32(bm::engine::BitCast<uint32_t>(v)); }
  void F64(double v) { U64(bm::engine::BitCast<uint64_t>(v)); }
  // Zigzag: the sign moves to the lowest bit so that small negative numbers stay short. 0, -1, 1,
  // -2 become 0, 1, 2, 3; without it -1 would take ten bytes.
  void Signed(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void Text(std::string_view t) {
    Varint(t.size());
    s_.append(t);
  }
  std::string& str() { return s_; }

 private:
  std::string s_;
};

// The length in front lets a reader step over a record without understanding it, which
// CloseCutOffRun relies on. An empty payload gives two bytes, the tag and a zero.
std::string Framed(Tag tag, const std::string& payload) {
  Out o;
  o.U8(static_cast<uint8_t>(tag));
  o.Varint(payload.size());
  o.str() += payload;
  return std::move(o.str());
}

// ---- reading ----

class In {
 public:
  // The view is one slice of the file and base is the slice's offset in it, so that Fail can name
  // a position in the file. The bytes must outlive the reader.
  In(std::string_view bytes, size_t base) : b_(bytes), base_(base) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw ReplayError("damaged at byte " + std::to_string(base_ + pos_) + ": " + what);
  }
  bool done() const { return pos_ == b_.size(); }
  size_t pos() const { return pos_; }
  uint8_t U8() {
    if (pos_ >= b_.size()) Fail("a record ends early");
    return static_cast<uint8_t>(b_[pos_++]);
  }
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t byte = U8();
      // Nine bytes have filled 63 bits, so the tenth has room for one. Only 0 or 1 passes, which
      // also rules out a continuation bit here.
      if (shift == 63 && byte > 1) Fail("a number is too large");
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return v;
    }
    Fail("a number is too long");
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
    return v;
  }
  float F32() { return bm::engine::BitCast<float>(U32()); }
  double F64() { return bm::engine::BitCast<double>(U64()); }
  int64_t Signed() {
    const uint64_t z = Varint();
    // Undoes the zigzag of Out::Signed: 3 gives 1 ^ -1, which is -2.
    return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
  }
  // Both checks come before the copy, so a damaged length cannot cause a large allocation. Callers
  // with longer contents pass their own max.
  std::string Text(uint64_t max = kMaxText) {
    const uint64_t n = Varint();
    if (n > max) Fail("a text of " + std::to_string(n) + " bytes is longer than allowed");
    if (n > b_.size() - pos_) Fail("a text runs past its record");
    std::string t(b_.substr(pos_, n));
    pos_ += n;
    return t;
  }
  // A count of items that each take at least minBytes: more than the bytes left is damage.
  uint64_t Count(uint64_t max, uint64_t minBytes) {
    const uint64_t n = Varint();
    // Dividing the bytes left avoids a product that could overflow. With 20 bytes left and 7 per
    // item, 2 items pass and 3 fail. minBytes must not be zero.
    if (n > max || n > (b_.size() - pos_) / minBytes) Fail("a count of " + std::to_string(n) + " does not fit");
    return n;
  }
  float Finite32(double lo, double hi, const char* what) {
    const float v = F32();
    // The finite test is needed on its own: a NaN is neither below lo nor above hi and would pass
    // the comparisons.
    if (!std::isfinite(v) || v < lo || v > hi) Fail(std::string("a ") + what + " out of range");
    return v;
  }
  double Finite64(double lo, double hi, const char* what) {
    const double v = F64();
    if (!std::isfinite(v) || v < lo || v > hi) Fail(std::string("a ") + what + " out of range");
    return v;
  }
  // Reads the zigzag form, so its counterpart in the writers has to be Signed and not Varint, even
  // for values that are never negative.
  int64_t Ranged(int64_t lo, int64_t hi, const char* what) {
    const int64_t v = Signed();
    if (v < lo || v > hi) Fail(std::string("a ") + what + " out of range");
    return v;
  }

 private:
  std::string_view b_;
  size_t base_;
  size_t pos_ = 0;
};

// The fields of each kind, in the order ReadEvent takes them. The switch has no default, so a new
// kind needs a case both here and there; a kind without fields writes nothing, and its record
// holds the kind byte alone.
void WriteEventFields(Out& o, const TapeEvent& e) {
  switch (e.kind) {
    case TapeKind::PointerDown:
    case TapeKind::PointerMove:
      o.F32(e.x);
      o.F32(e.y);
      break;
    case TapeKind::KeyDown:
    case TapeKind::KeyUp:
    case TapeKind::BannerClick: o.Text(e.text); break;
    case TapeKind::Click:
      o.Varint(e.object.index);
      o.Varint(e.object.generation);
      o.Text(e.text);
      break;
    case TapeKind::Call:
      o.Text(e.text);
      o.Varint(e.args.size());
      for (const auto& a : e.args) o.Text(a);
      break;
    case TapeKind::AdLatency: o.F64(e.d); break;
    case TapeKind::Stick: o.F32(e.x); break;
    // All 64 bits may be in use, so this is a fixed eight bytes. The casts here and in ReadEvent
    // carry them through the signed field unchanged, and no range applies.
    case TapeKind::Seed: o.U64(static_cast<uint64_t>(e.n)); break;
    case TapeKind::Screen:
      o.Signed(e.n);
      o.F64(e.d);
      break;
    case TapeKind::Touches:
    case TapeKind::Focus:
    case TapeKind::Pause:
    case TapeKind::Net:
    case TapeKind::AutoNet:
    case TapeKind::AdFill:
    case TapeKind::ConsentAnswer:
    case TapeKind::ConsentPress:
    case TapeKind::TouchScreen: o.Signed(e.n); break;
    case TapeKind::PointerUp:
    case TapeKind::AdWatch:
    case TapeKind::AdClose:
    case TapeKind::AdFailDisplay:
    case TapeKind::AdClick: break;
  }
}

// Reads one input and checks each value against the range of its kind before it is stored. Bytes
// left over after the last field are caught by the caller's done() check.
TapeEvent ReadEvent(In& in) {
  TapeEvent e;
  const uint8_t kind = in.U8();
  // Tested on the raw byte before the cast, so the switch below sees only values up to the last
  // known kind.
  if (kind == 0 || kind > engine::kLastTapeKind) in.Fail("an unknown kind of input " + std::to_string(kind));
  e.kind = static_cast<TapeKind>(kind);
  constexpr double kFar = 1.0e7;  // pixels: no screen is this large
  switch (e.kind) {
    case TapeKind::PointerDown:
    case TapeKind::PointerMove:
      e.x = in.Finite32(-kFar, kFar, "pointer position");
      e.y = in.Finite32(-kFar, kFar, "pointer position");
      break;
    case TapeKind::KeyDown:
    case TapeKind::KeyUp:
    case TapeKind::BannerClick: e.text = in.Text(); break;
    case TapeKind::Click: {
      const uint64_t index = in.Varint();
      const uint64_t generation = in.Varint();
      // The numbers are read as 64 bits but kept as 32. Without this check 4294967296 would be cut
      // to 0 and name another object.
      if (index > UINT32_MAX || generation > UINT32_MAX) in.Fail("an object id out of range");
      e.object = {static_cast<uint32_t>(index), static_cast<uint32_t>(generation)};
      e.text = in.Text();
      break;
    }
    case TapeKind::Call: {
      e.text = in.Text();
      // An empty argument still takes one byte, its zero length, hence the minimum of 1.
      const uint64_t n = in.Count(kMaxArgs, 1);
      for (uint64_t i = 0; i < n; ++i) e.args.push_back(in.Text());
      if (e.args.empty()) in.Fail("a call without an operation");
      // A script word never holds one; a recorded call that does was made to be read as more.
      if (text::HasControlCharacter(e.text) || std::any_of(e.args.begin(), e.args.end(), [](const std::string& a) {
            return text::HasControlCharacter(a);
          })) {
        in.Fail("a call with a control character in its words");
      }
      break;
    }
    case TapeKind::AdLatency: e.d = in.Finite64(0.0, 1.0e6, "latency"); break;
    case TapeKind::Stick: e.x = in.Finite32(-1.0, 1.0, "stick lean"); break;
    case TapeKind::Seed: e.n = static_cast<int64_t>(in.U64()); break;
    case TapeKind::Screen:
      e.n = in.Ranged(1, kMaxScreen, "screen width");
      e.d = in.Finite64(1.0, kMaxScreen, "screen height");
      break;
    case TapeKind::Touches: e.n = in.Ranged(0, kMaxTouches, "touch count"); break;
    case TapeKind::Net: e.n = in.Ranged(-1, 1, "network answer"); break;
    case TapeKind::ConsentAnswer: e.n = in.Ranged(0, 3, "consent answer"); break;
    case TapeKind::Focus:
    case TapeKind::Pause:
    case TapeKind::AutoNet:
    case TapeKind::AdFill:
    case TapeKind::ConsentPress:
    // On or off is stored as a number, and anything but 0 or 1 is damage.
    case TapeKind::TouchScreen: e.n = in.Ranged(0, 1, "switch"); break;
    case TapeKind::PointerUp:
    case TapeKind::AdWatch:
    case TapeKind::AdClose:
    case TapeKind::AdFailDisplay:
    case TapeKind::AdClick: break;
  }
  return e;
}

// An exact, case-sensitive match against the fixed list; a start file under any other name makes
// ReadHeader fail.
bool IsStartFileName(const std::string& name) {
  for (const char* allowed : kStartFileNames) {
    if (name == allowed) return true;
  }
  return false;
}

// The order of these reads is the format of the header, the same as in WriteHeaderFields. Members
// of the initializer or the struct may move, these lines may not.
Header ReadHeader(In& in) {
  Header h;
  h.gameVersion = in.Text();
  h.mode = in.Text();
  h.windowed = in.Ranged(0, 1, "window flag") == 1;
  h.generator.a = in.U64();
  h.generator.b = in.U64();
  h.screenWidth = static_cast<int32_t>(in.Ranged(1, kMaxScreen, "screen width"));
  h.screenHeight = static_cast<int32_t>(in.Ranged(1, kMaxScreen, "screen height"));
  h.reachability = static_cast<uint8_t>(in.Ranged(0, 2, "reachability"));
  h.netOverride = static_cast<int8_t>(in.Ranged(-1, 1, "network answer"));
  h.adFillRate = in.Finite64(0.0, 1.0, "fill rate");
  h.adLatency = in.Finite64(0.0, 1.0e6, "latency");
  h.adVideoSeconds = in.Finite64(0.0, 1.0e6, "video length");
  h.consentAnswer = static_cast<uint8_t>(in.Ranged(0, 3, "consent answer"));
  h.bannerUnit = in.Text();
  h.reviveUnit = in.Text();
  h.tripleUnit = in.Text();
  h.feedsHost = in.Text();
  h.feedsTimeout = in.Finite64(0.0, 1.0e6, "feed timeout");
  // At most one file for each known name, and each takes at least two bytes: the lengths of its
  // name and of its contents.
  const uint64_t files = in.Count(std::size(kStartFileNames), 2);
  for (uint64_t i = 0; i < files; ++i) {
    StartFile f;
    f.name = in.Text();
    if (!IsStartFileName(f.name)) in.Fail("a start file with a name the game does not use");
    // A name may appear once, so it is never open which contents count. The list is short enough
    // for a plain search.
    for (const auto& other : h.files) {
      if (other.name == f.name) in.Fail("the start file " + f.name + " twice");
    }
    // The contents have a bound of their own in place of the default for texts.
    f.bytes = in.Text(kMaxStartFileBytes);
    h.files.push_back(std::move(f));
  }
  return h;
}

// Flags and small integers go out through Signed because ReadHeader takes them back through
// Ranged. Nothing is checked here: a value outside the reader's range is written and then refused
// on reading.
void WriteHeaderFields(Out& o, const Header& h) {
  o.Text(h.gameVersion);
  o.Text(h.mode);
  o.Signed(h.windowed ? 1 : 0);
  o.U64(h.generator.a);
  o.U64(h.generator.b);
  o.Signed(h.screenWidth);
  o.Signed(h.screenHeight);
  o.Signed(h.reachability);
  o.Signed(h.netOverride);
  o.F64(h.adFillRate);
  o.F64(h.adLatency);
  o.F64(h.adVideoSeconds);
  o.Signed(h.consentAnswer);
  o.Text(h.bannerUnit);
  o.Text(h.reviveUnit);
  o.Text(h.tripleUnit);
  o.Text(h.feedsHost);
  o.F64(h.feedsTimeout);
  o.Varint(h.files.size());
  for (const auto& f : h.files) {
    o.Text(f.name);
    o.Text(f.bytes);
  }
}

Check ReadCheck(In& in) {
  Check c;
  // The second and the frame are taken as they are, with no range of their own.
  c.second = in.Varint();
  c.frame = in.Varint();
  c.final = in.Ranged(0, 1, "final flag") == 1;
  // An entry is at least a key, a generation, an empty name and a hash: 7 bytes.
  const uint64_t changed = in.Count(UINT32_MAX, 7);
  // Count has already tied the number to the bytes left, so this reserve cannot be driven up by a
  // damaged count.
  c.changed.reserve(changed);
  for (uint64_t i = 0; i < changed; ++i) {
    StateEntry e;
    const uint64_t key = in.Varint();
    const uint64_t generation = in.Varint();
    if (key > UINT32_MAX || generation > UINT32_MAX) in.Fail("an object id out of range");
    e.key = static_cast<uint32_t>(key);
    e.generation = static_cast<uint32_t>(generation);
    e.name = in.Text();
    e.hash = in.U32();
    c.changed.push_back(std::move(e));
  }
  // A removed object is its key alone, one byte or more.
  const uint64_t removed = in.Count(UINT32_MAX, 1);
  c.removed.reserve(removed);
  for (uint64_t i = 0; i < removed; ++i) {
    const uint64_t key = in.Varint();
    if (key > UINT32_MAX) in.Fail("an object id out of range");
    c.removed.push_back(static_cast<uint32_t>(key));
  }
  return c;
}

}  // namespace

// These bytes stand bare, without tag or length, and the records follow directly. ParseReplay
// expects the header record next.
std::string EncodeFileStart() {
  Out o;
  for (char c : kMagic) o.U8(static_cast<uint8_t>(c));
  o.U32(kFormatVersion);
  return std::move(o.str());
}

std::string EncodeHeader(const Header& header) {
  Out o;
  WriteHeaderFields(o, header);
  return Framed(Tag::Header, o.str());
}

std::string EncodeInput(const TapeEvent& event) {
  Out o;
  o.U8(static_cast<uint8_t>(event.kind));
  WriteEventFields(o, event);
  return Framed(Tag::Input, o.str());
}

// A frame time with the same bits as the previous one shrinks from six bytes to two. The caller
// passes the time of the last frame it wrote, or nothing before the first, because the parser
// fills a repeated frame from the one before it.
std::string EncodeFrame(float dt, std::optional<float> previousDt) {
  // Bits are compared, not values: 0.0 and -0.0 are equal as floats but would not play back the
  // same bits.
  if (previousDt && bm::engine::BitCast<uint32_t>(*previousDt) == bm::engine::BitCast<uint32_t>(dt)) {
    return Framed(Tag::FrameSame, {});
  }
  Out o;
  o.F32(dt);
  return Framed(Tag::Frame, o.str());
}

// For tags without a payload. ParseReplay refuses a Start, Restart, End or FrameSame record that
// carries any bytes.
std::string EncodeMarker(Tag tag) { return Framed(tag, {}); }

// Mirrors ReadCheck. The hash has a fixed four bytes, while keys and generations are as short as
// their values allow; a change here also touches the minimum entry size given to Count there.
std::string EncodeCheck(const Check& check) {
  Out o;
  o.Varint(check.second);
  o.Varint(check.frame);
  o.Signed(check.final ? 1 : 0);
  o.Varint(check.changed.size());
  for (const auto& e : check.changed) {
    o.Varint(e.key);
    o.Varint(e.generation);
    o.Text(e.name);
    o.U32(e.hash);
  }
  o.Varint(check.removed.size());
  for (uint32_t key : check.removed) o.Varint(key);
  return Framed(Tag::Check, o.str());
}

// The same bytes Framed would give, written by hand into the caller's buffer without allocating,
// so it can run where memory must not be requested. The buffer needs room for three bytes. Signal
// 11 gives the tag, 1, 11.
size_t EncodeCrash(int signal, unsigned char* out) {
  out[0] = static_cast<unsigned char>(Tag::Crash);
  out[1] = 1;
  // Seven bits are kept, so the payload is one byte, as the length above says.
  out[2] = static_cast<unsigned char>(signal & 0x7F);
  return 3;
}

// Writes the current format version, whatever replay.version holds. Whether a frame goes out in
// full or as a repeat is decided anew from the times, so records with either tag need their dt
// filled in, as ParseReplay leaves them.
std::string EncodeReplay(const Replay& replay) {
  std::string out = EncodeFileStart() + EncodeHeader(replay.header);
  std::optional<float> dt;
  for (const Record& rec : replay.records) {
    switch (rec.tag) {
      case Tag::Frame:
      case Tag::FrameSame:
        out += EncodeFrame(rec.dt, dt);
        dt = rec.dt;
        break;
      case Tag::Input: out += EncodeInput(rec.input); break;
      case Tag::Check: out += EncodeCheck(rec.check); break;
      case Tag::Crash: {
        unsigned char crash[3];
        // Both arguments are evaluated before append reads the buffer, so EncodeCrash has filled
        // it by then.
        out.append(reinterpret_cast<const char*>(crash), EncodeCrash(rec.signal, crash));
        break;
      }
      // The header was already written from replay.header; a second one would make the file
      // unreadable.
      case Tag::Header: break;
      case Tag::Start:
      case Tag::Restart:
      case Tag::End: out += EncodeMarker(rec.tag); break;
    }
  }
  return out;
}

// Works in two passes: the first splits the file into records and checks their order, the second
// gives each repeated frame its time. It accepts one header in front, at most one start, and
// exactly one End or Crash as the last record.
Replay ParseReplay(std::string_view bytes) {
  if (bytes.size() > kMaxFileBytes) throw ReplayError("too large to be a replay");
  // The size comes first, so that neither the comparison nor the version read goes past the bytes.
  if (bytes.size() < sizeof kMagic + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    throw ReplayError("not a replay file");
  }
  Replay r;
  In start(bytes.substr(sizeof kMagic, 4), sizeof kMagic);
  r.version = start.U32();
  if (r.version > kFormatVersion) {
    throw ReplayError("made by a newer game: replay format " + std::to_string(r.version) + ", this game reads format " +
                      std::to_string(kFormatVersion) + " and older");
  }
  if (r.version == 0) throw ReplayError("damaged: replay format 0 does not exist");

  size_t pos = sizeof kMagic + 4;
  bool haveHeader = false;
  bool started = false;
  bool finished = false;
  while (pos < bytes.size()) {
    // This reader sees the rest of the file but takes only the tag and the length. For a record at
    // byte 100 with a one-byte length of 4, the body starts at 102 and the next record at 106.
    In frame(bytes.substr(pos), pos);
    const uint8_t tagByte = frame.U8();
    const uint64_t length = frame.Varint();
    if (length > bytes.size() - pos - frame.pos()) {
      throw ReplayError("truncated: the record at byte " + std::to_string(pos) + " runs past the end of the file");
    }
    const size_t body = pos + frame.pos();
    // A second reader is confined to the payload, so a damaged field cannot run into the next
    // record.
    In in(bytes.substr(body, length), body);
    if (finished) in.Fail("records after the end");
    const Tag tag = static_cast<Tag>(tagByte);
    // Checked before the switch, so no other record is interpreted without a header in front of
    // it.
    if (!haveHeader && tag != Tag::Header) in.Fail("the file does not begin with its header");
    Record rec;
    rec.tag = tag;
    switch (tag) {
      case Tag::Header:
        if (haveHeader) in.Fail("a second header");
        r.header = ReadHeader(in);
        haveHeader = true;
        break;
      case Tag::Start:
        if (started) in.Fail("a second start");
        started = true;
        break;
      case Tag::Frame: rec.dt = in.Finite32(0.0, kMaxDt, "frame time"); break;
      case Tag::FrameSame:
      case Tag::Restart:
      case Tag::End: break;
      case Tag::Input: rec.input = ReadEvent(in); break;
      case Tag::Check: rec.check = ReadCheck(in); break;
      case Tag::Crash: rec.signal = static_cast<int>(in.U8()); break;
      // Catches any tag byte without a case above, including tags that are not part of the format.
      default: in.Fail("an unknown record " + std::to_string(tagByte));
    }
    // Every payload must be used up. This catches a writer and a reader that disagree on the
    // fields, and markers that carry bytes.
    if (!in.done()) in.Fail("a record longer than its contents");
    // Inputs and checks may come before the start; only frames and restarts need it.
    if ((tag == Tag::Frame || tag == Tag::FrameSame || tag == Tag::Restart) && !started) {
      in.Fail("frames before the start");
    }
    if (tag == Tag::End || tag == Tag::Crash) finished = true;
    // The header lives in r.header alone, which is why EncodeReplay writes it from there.
    if (tag != Tag::Header) r.records.push_back(std::move(rec));
    pos = body + length;
  }
  if (!haveHeader) throw ReplayError("truncated: the file ends before its header");
  if (!finished) throw ReplayError("truncated: the recording stops without its end (the run was cut off)");
  // A repeated frame time repeats the last one written.
  float dt = 0.0f;
  // A flag of its own is needed because 0.0 is a valid frame time and cannot stand for "none yet".
  // A restart does not clear it: the encoder carries the last time across restarts as well.
  bool anyFrame = false;
  for (Record& rec : r.records) {
    if (rec.tag == Tag::Frame) {
      dt = rec.dt;
      anyFrame = true;
    } else if (rec.tag == Tag::FrameSame) {
      if (!anyFrame) throw ReplayError("damaged: a repeated frame time before any frame time");
      // Full frame of 0.02 followed by two repeats: all three records end up with 0.02.
      rec.dt = dt;
    }
  }
  return r;
}

// Turns each way a read can fail into a ReplayError, so callers have one type to catch for
// missing, unreadable and damaged files alike.
Replay ReadReplayFile(const std::string& path) {
  storage::ReadResult read = storage::ReadFile(path, kMaxFileBytes);
  switch (read.status) {
    case storage::ReadStatus::Ok: break;
    case storage::ReadStatus::Missing: throw ReplayError("no such file");
    case storage::ReadStatus::NotRegular: throw ReplayError("is not a regular file");
    case storage::ReadStatus::Failed: throw ReplayError("cannot be read: " + read.error.message);
  }
  // A problem report carries its replay: the same checks apply to it.
  if (IsReport(read.bytes)) return ParseReplay(ParseReport(read.bytes).replay);
  return ParseReplay(read.bytes);
}

// Keeps everything up to the last complete check and puts an End behind it. With checks ending at
// bytes 400 and 900 and the file torn at 950, the result is the first 900 bytes plus a two-byte
// End. Returns nothing when the run is already finished, has no complete check, or does not parse.
// The input is left untouched.
std::optional<std::string> CloseCutOffRun(std::string_view bytes) {
  if (bytes.size() > kMaxFileBytes || bytes.size() < sizeof kMagic + 4) return std::nullopt;
  size_t pos = sizeof kMagic + 4;
  // Zero means no check was found; a real one ends well past the magic and version.
  size_t lastCheckEnd = 0;
  try {
    while (pos < bytes.size()) {
      In frame(bytes.substr(pos), pos);
      const auto tag = static_cast<Tag>(frame.U8());
      const uint64_t length = frame.Varint();
      // Comes before the test for the end, so an End or Crash counts only when its whole record is
      // there.
      if (length > bytes.size() - pos - frame.pos()) break;  // the record being written when it stopped
      if (tag == Tag::End || tag == Tag::Crash) return std::nullopt;
      pos += frame.pos() + length;
      // Taken after pos has moved on, so the cut falls behind the check and keeps it.
      if (tag == Tag::Check) lastCheckEnd = pos;
    }
  } catch (const ReplayError&) {
    // A length cut in two: the same as a record cut off.
  }
  if (lastCheckEnd == 0) return std::nullopt;
  std::string closed(bytes.substr(0, lastCheckEnd));
  closed += EncodeMarker(Tag::End);
  try {
    // Run only for its checks, and the result is dropped. The walk above looked at tags and
    // lengths alone; the magic, the version, the order and the contents are verified here.
    ParseReplay(closed);
  } catch (const ReplayError&) {
    return std::nullopt;  // damaged before its last check: left as it is
  }
  return closed;
}

}  // namespace bm::replay
