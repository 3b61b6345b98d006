#include "platform/sdk/problem_reporter.hpp"

#include <exception>

#include "platform/engine/log.hpp"

namespace bm::sdk {
namespace {

ProblemReporter::Maker& TheMaker() {
  static ProblemReporter::Maker maker;
  return maker;
}

}  // namespace

void ProblemReporter::Install(Maker maker) { TheMaker() = std::move(maker); }

std::string ProblemReporter::Report() {
  if (!TheMaker()) return "NO REPORT CAN BE MADE HERE";
  try {
    return TheMaker()();
  } catch (const std::exception& e) {
    log::Error("the problem report could not be made: {}", e.what());
    return "THE REPORT COULD NOT BE MADE";
  }
}

}  // namespace bm::sdk
