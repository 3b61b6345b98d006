#pragma once
// What "Report a problem" puts in its file (replay::ProblemReport): the crash replay when there
// is one, else the newest replay in replays/ (the run being recorded ends at its last whole
// second), the end of the log, and the game's and the device's answers. Never the settings, their
// keys or anything of the save beyond what the replay itself starts from.
#include <string>

namespace bm::app {

struct DeviceAnswers {
  std::string build;  // "desktop" or "web"
  int screenWidth = 0;
  int screenHeight = 0;
  double pixelRatio = 1.0;
  std::string userAgent;  // the browser's; empty on desktop
};

// The report's bytes; throws std::runtime_error when there is no run to report.
std::string MakeProblemReport(const DeviceAnswers& device);

// Desktop: writes the report into the data folder's reports/ and returns what to show (its path).
std::string SaveProblemReport(const DeviceAnswers& device);

}  // namespace bm::app
