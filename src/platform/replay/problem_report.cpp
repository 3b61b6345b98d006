/*
 * Packs a description, a log and a whole replay into one byte string and takes such a string apart
 * again. EncodeReport and ParseReport mirror each other: the order of the three parts is the
 * format, so a change in one needs the same change in the other. The parser moves a single
 * position through the bytes, and every failure leaves as a ReplayError before a half-filled
 * report can reach the caller.
 */
#include "platform/replay/problem_report.hpp"

#include <cstring>

#include "platform/replay/replay_file.hpp"

namespace bm::replay {
namespace {

// Seven bits per byte, lowest first; the high bit says that more follow. 300 becomes 0xAC 0x02.
void Varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// The next part: its length, then as many bytes as there are.
std::string_view Part(std::string_view bytes, size_t& pos, const char* what) {
  uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (pos >= bytes.size()) throw ReplayError(std::string("truncated report: it ends before its ") + what);
    // Nine bytes at most, 63 bits, so the shift below stays within the 64-bit length.
    if (shift > 56) throw ReplayError(std::string("damaged report: the length of its ") + what + " is too long");
    const auto byte = static_cast<uint8_t>(bytes[pos++]);
    length |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  // Compared with the bytes left rather than as pos + length, which a huge length could wrap
  // around.
  if (length > bytes.size() - pos) throw ReplayError(std::string("truncated report: its ") + what + " is cut off");
  const std::string_view part = bytes.substr(pos, length);
  pos += length;
  return part;
}

}  // namespace

std::string EncodeReport(const ProblemReport& report) {
  std::string out(kReportMagic, sizeof kReportMagic);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(kReportFormatVersion >> (8 * i)));
  for (const std::string* part : {&report.description, &report.log, &report.replay}) {
    Varint(out, part->size());
    out += *part;
  }
  return out;
}

bool IsReport(std::string_view bytes) {
  return bytes.size() >= sizeof kReportMagic && std::memcmp(bytes.data(), kReportMagic, sizeof kReportMagic) == 0;
}

ProblemReport ParseReport(std::string_view bytes) {
  if (bytes.size() > kMaxFileBytes) throw ReplayError("too large to be a report");
  if (!IsReport(bytes)) throw ReplayError("not a problem report");
  if (bytes.size() < sizeof kReportMagic + 4) throw ReplayError("truncated report: it ends before its version");
  uint32_t version = 0;
  for (int i = 0; i < 4; ++i)
    version |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[sizeof kReportMagic + i])) << (8 * i);
  // Checked before any part is read, so a newer layout is reported as newer and not as damaged.
  if (version > kReportFormatVersion) {
    throw ReplayError("made by a newer game: report format " + std::to_string(version) + ", this game reads format " +
                      std::to_string(kReportFormatVersion) + " and older");
  }
  if (version == 0) throw ReplayError("damaged report: report format 0 does not exist");
  size_t pos = sizeof kReportMagic + 4;
  ProblemReport r;
  r.description = Part(bytes, pos, "description");
  r.log = Part(bytes, pos, "log");
  r.replay = Part(bytes, pos, "replay");
  if (pos != bytes.size()) throw ReplayError("damaged report: bytes after its replay");
  // A report inside a report is refused here too, so unwrapping once is enough.
  if (IsReport(r.replay) || r.replay.size() < sizeof kMagic ||
      std::memcmp(r.replay.data(), kMagic, sizeof kMagic) != 0) {
    throw ReplayError("damaged report: what it holds as its replay is no replay");
  }
  return r;
}

}  // namespace bm::replay
