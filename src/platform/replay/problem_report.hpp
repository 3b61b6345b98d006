#pragma once
// A problem report: one file a player hands over, holding the run to look at (a replay), the
// log, and what the game and the device said of themselves (a JSON text: the version, the
// screen, the pixel ratio, the browser). Playback reads the replay inside it as it reads a
// replay file.
//
// Layout (little-endian): the magic "BMREPORT", the format version (u32), then three parts, each
// its length (LEB128) and its bytes: the description, the log, the replay. A reader refuses a
// newer version, and takes nothing on trust, as the replay reader does.
#include <cstdint>
#include <string>
#include <string_view>

namespace bm::replay {

constexpr char kReportMagic[8] = {'B', 'M', 'R', 'E', 'P', 'O', 'R', 'T'};
constexpr uint32_t kReportFormatVersion = 1;

struct ProblemReport {
  std::string description;  // JSON
  std::string log;
  std::string replay;  // a whole replay file
  bool operator==(const ProblemReport&) const = default;
};

std::string EncodeReport(const ProblemReport& report);
// Whether the bytes begin as a report does (and so are not a replay).
bool IsReport(std::string_view bytes);
// Throws ReplayError for a damaged, truncated or newer report, or one whose replay is no replay.
ProblemReport ParseReport(std::string_view bytes);

}  // namespace bm::replay
