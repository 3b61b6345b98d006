#pragma once
// Economy files for simulations: a TOML file that replaces any of the economy's constants for
// the simulated players, and the player types (how careful, which videos, how they spend) the
// balance tool mixes. Checked like settings.toml: an unusable file is refused as a whole, with
// the file and line named. The built-in values print as such a file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "progression/economy.hpp"

namespace bm::app {

// what() reads "FILE:LINE: ..." (or "FILE: ..." when no line applies).
class EconomyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One kind of simulated player and its share of the players.
struct PlayerType {
  std::string name;
  double share = 1.0;
  double lapses = 0.0;              // moments of inattention per minute of driving
  std::string videos = "all";       // all | revive | triple | none
  std::string policy = "cheapest";  // cheapest | car | distance
  bool operator==(const PlayerType&) const = default;
};

struct EconomyFile {
  economy::Economy economy = economy::BuiltIn();
  std::vector<PlayerType> players;  // empty: every player as the command line says
  bool operator==(const EconomyFile&) const = default;
};

// Reads TOML text over `base`; `source` names the file in messages.
EconomyFile ParseEconomyFile(std::string_view text, const std::string& source,
                             const economy::Economy& base = economy::BuiltIn());
EconomyFile LoadEconomyFile(const std::string& path);

// The bytes of a regular file of at most maxBytes, opened without blocking so that a FIFO or a
// device cannot hang the tool (a link to a file is followed). Throws std::runtime_error
// "PATH: why" naming what the file is (`what`, e.g. "economy file") when it cannot be used.
std::string ReadRegularFile(const std::string& path, int64_t maxBytes, const std::string& what);

// The file that gives exactly these values; `title` becomes its first comment line.
std::string PrintEconomyFile(const EconomyFile& file, const std::string& title);

// A copy with one constant changed: `key` is "section.name" or, for an entry of a list,
// "section.name[i]" counting from 1 (cars.prices[13] is car 13); `value` is a TOML value.
EconomyFile WithConstant(const EconomyFile& file, const std::string& key, const std::string& value);

// The type of each of `count` players: types in file order, each over its share of the players.
std::vector<size_t> AssignPlayerTypes(const std::vector<PlayerType>& types, size_t count);

}  // namespace bm::app
