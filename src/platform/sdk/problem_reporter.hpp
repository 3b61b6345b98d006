#pragma once
// "Report a problem": the front end that runs the game says how a report is made and where it
// goes (written into the data folder on desktop, downloaded in the browser). The game asks for
// one and shows what came of it. Without a maker (tests, tools) no report is made.
#include <functional>
#include <string>

namespace bm::sdk {

class ProblemReporter {
 public:
  // Makes the report and says where it went, as the player reads it; throws on failure.
  using Maker = std::function<std::string()>;

  static void Install(Maker maker);
  // What to show: where the report went, or why there is none.
  static std::string Report();
};

}  // namespace bm::sdk
