#include "services/crash_report_starter.hpp"

#include "platform/engine/log.hpp"
#include "platform/sdk/crash_reporter.hpp"

namespace bm {

void CrashReportStarter::Start() {
  // The completion runs on a worker thread: it touches only the SDK and the log.
  sdk::CrashReporter::CheckAndFixDependenciesAsync([](sdk::DependencyStatus status) {
    if (status == sdk::DependencyStatus::Available) {
      sdk::CrashReporter::DefaultInstance();
    } else {
      log::Error("Could not resolve all crash reporting dependencies: {}", sdk::ToString(status));
    }
  });
}

}  // namespace bm
