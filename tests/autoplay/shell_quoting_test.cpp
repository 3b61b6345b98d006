// The words of jobs.txt: a planned job line reaches a shell (GNU parallel, a Slurm script), so
// every word must come out of it exactly as it went in, whatever a path or value holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/temp_folder.hpp"
#include "tools/balance/balance.hpp"

namespace bm::app {
namespace {

// What `sh -c 'printf %s WORD'` prints for the quoted word; run in a folder of its own, so that
// a quoting fault that lets a ">" through writes nothing anywhere else.
std::string ThroughTheShell(const std::string& quoted) {
  const test::TempFolder scratch("quoting");
  const std::string command = "cd " + scratch.path() + " && sh -c " + ShellQuoted("printf %s " + quoted);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "(no shell)";
  std::string out;
  std::array<char, 256> chunk{};
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) out.append(chunk.data(), n);
  ::pclose(pipe);
  return out;
}

TEST(ShellQuoting, PlainWordsStayAsTheyAre) {
  for (const char* word : {"--economy", "/shared/plan/economy-0.toml", "cars.prices[70]=2000,3000", "a@b%c+d:e"}) {
    EXPECT_EQ(ShellQuoted(word), word);
  }
}

TEST(ShellQuoting, EveryOtherWordComesOutOfTheShellUnchanged) {
  const char* const words[] = {"",    "two words", "it's",      "$HOME", "`id`", "$(id)", "a;b",
                               "a|b", "a&b",       "a>b",       "*",     "~",    "\\",    "\"quoted\"",
                               "'''", "new\nline", "tab\there", "#hash", "!",    "{a,b}", "a'b'c$d`e"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    const std::string quoted = ShellQuoted(word);
    EXPECT_NE(quoted, word);
    EXPECT_EQ(ThroughTheShell(quoted), word);
  }
}

}  // namespace
}  // namespace bm::app
