// Economy files: the built-in economy prints as a file that reads back to itself, a file changes
// only what it names, an unusable file is refused naming its line, sweeps change one constant,
// and player types split the players by their shares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/process_value.hpp"
#include "progression/economy.hpp"
#include "progression/upgrade_prices.hpp"
#include "save/save_data.hpp"
#include "support/temp_folder.hpp"
#include "tools/balance/balance.hpp"
#include "tools/balance/economy_file.hpp"

namespace bm::app {
namespace {

using test::TempFolder;

// Follows an economy from text to the running game. ParseEconomyFile lays a file's values over the
// built-in ones, PrintEconomyFile turns the result back into text, sweeps derive changed copies,
// and SimulateWith puts one in force. Several checks compare whole economies, so an unintended
// change in any compared field fails. The simulated economy is state of the whole process, so the
// test that sets it also puts the built-in one back.
TEST(EconomyFile, TheBuiltInEconomyPrintsAsAFileThatReadsBackToItself) {
  const EconomyFile builtIn;
  // Only text passes between the two calls, so equality shows that printing leaves out no field
  // that the comparison covers.
  const EconomyFile back = ParseEconomyFile(PrintEconomyFile(builtIn, "test"), "built-in.toml");
  EXPECT_EQ(back, builtIn);
  // The floats of the price rules come back bit for bit, so prices are the game's own.
  for (int d : {50, 60, 105, 205, 805, 1905}) {
    EXPECT_EQ(upgrade_prices::DistancePrice(back.economy, d), upgrade_prices::DistancePrice(d)) << d;
    EXPECT_EQ(upgrade_prices::BoostPrice(back.economy, 7, d), upgrade_prices::BoostPrice(7, d)) << d;
  }
}

TEST(EconomyFile, AFileChangesOnlyWhatItNames) {
  const EconomyFile f = ParseEconomyFile(
      "[start]\ngold = 1000\n[prices]\nfixed_price = 800\nmultiplier = [[300, 40]]\n"
      "[[players]]\nname = \"careless\"\nlapses = 20\nshare = 0.25\n",
      "x.toml");
  // Starting from the built-in values and editing just the three named fields makes the comparison
  // below fail if parsing touches another.
  economy::Economy expected = economy::BuiltIn();
  expected.startGold = 1000;
  expected.fixedPrice = 800;
  // The list in the file replaces the built-in steps whole; it is not merged with them.
  expected.multiplier = {{300, 40}};
  EXPECT_EQ(f.economy, expected);
  ASSERT_EQ(f.players.size(), 1u);
  EXPECT_EQ(f.players[0], (PlayerType{"careless", 0.25, 20.0, "all", "cheapest"}));
  // The rule reads the new steps: 40 up to 300, then the multiplier above.
  EXPECT_EQ(upgrade_prices::maxSetMultiplier(f.economy, 300), 40);
  EXPECT_EQ(upgrade_prices::maxSetMultiplier(f.economy, 301), 180);
}

TEST(EconomyFile, AnUnusableFileIsRefusedNamingItsLine) {
  struct Case {
    const char* text;
    // Only the start of the expected text, so a row may stop early: "bad.toml:1:" pins the line
    // and leaves the wording open.
    const char* message;
  };
  const Case cases[] = {
      {"[start]\n\ngold = -5\n", "bad.toml:3: start.gold must be at least 0"},
      {"[start]\ngold = 1.5\n", "bad.toml:2: start.gold must be a whole number"},
      {"[prices]\nboost_markup = \"x\"\n", "bad.toml:2: prices.boost_markup must be a number"},
      {"[prices]\nboost_divisor = 0\n", "bad.toml:2: prices.boost_divisor must be greater than 0"},
      {"[prices]\nmultiplier = [[200, 30], [100, 60]]\n", "bad.toml:2: prices.multiplier levels must rise"},
      {"[prices]\nmultiplier = [[200, 30], [200, 60]]\n", "bad.toml:2: prices.multiplier levels must rise"},
      {"[prices]\nratio = [[100, 1.5],\n [100, 2.0]]\n", "bad.toml:3: prices.ratio levels must rise"},
      {"[cars]\ntiers = [[1, 0], [5, 60], [5, 80]]\n", "bad.toml:2: cars.tiers first cars must rise"},
      {"[cars]\ntiers = [[1, 0], [5, 60], [4, 80]]\n", "bad.toml:2: cars.tiers first cars must rise"},
      {"[cars]\nprices = [1, 2, 3]\n", "bad.toml:2: cars.prices must list 70 prices"},
      {"[cars]\ntiers = [[2, 50]]\n", "bad.toml:2: cars.tiers must start at car 1"},
      {"[props]\nvalues = [[1, 2, 3, 4, 5, 6]]\n", "bad.toml:2: props.values must have 6 rows"},
      {"[start]\ncars = 71\n", "bad.toml:2: start.cars must be from 1 to 70"},
      {"[start]\nfuel = 3\n", "bad.toml:2: unknown key start.fuel"},
      {"\n[shop]\n", "bad.toml:2: unknown section shop"},
      {"[[players]]\nname = \"a\"\npolicy = \"hoard\"\n", "bad.toml:3: players.policy must be one of"},
      {"[[players]]\nshare = 1\n", "bad.toml:1: every [[players]] needs a name"},
      {"[start\n", "bad.toml:1:"},
      // The price rules hold single-precision numbers.
      {"[prices]\nboost_divisor = 1e-308\n", "bad.toml:2: prices.boost_divisor is too small to be held"},
      {"[prices]\nfuel_factor = 1e308\n", "bad.toml:2: prices.fuel_factor must be at most 3.4028235e+38"},
      {"[prices]\nratio = [[100, 3.5e38]]\n", "bad.toml:2: prices.ratio must be at most"},
  };
  for (const Case& c : cases) {
    try {
      ParseEconomyFile(c.text, "bad.toml");
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const EconomyFileError& e) {
      // rfind with position 0 can match at the start of the text and nowhere else, so a result of
      // 0 means "begins with".
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.text << " gave: " << e.what();
    }
  }
  EXPECT_THROW(LoadEconomyFile("/nonexistent/economy.toml"), EconomyFileError);
}

// Levels one apart are the closest steps allowed; equal or falling ones are refused above.
TEST(EconomyFile, StepsOneLevelApartAreAccepted) {
  const EconomyFile f = ParseEconomyFile(
      "[prices]\nmultiplier = [[200, 30], [201, 60]]\nratio = [[100, 1.5], [101, 2.0]]\n"
      "[cars]\ntiers = [[1, 0], [2, 60]]\n",
      "x.toml");
  EXPECT_EQ(f.economy.multiplier, (std::vector<economy::Step<int32_t>>{{200, 30}, {201, 60}}));
  EXPECT_EQ(f.economy.ratio, (std::vector<economy::Step<float>>{{100, 1.5f}, {101, 2.0f}}));
  EXPECT_EQ(f.economy.carTiers, (std::vector<economy::CarTier>{{1, 0}, {2, 60}}));
}

// Ranges of single values: the bound itself is a value, the next one past it is not.
TEST(EconomyFile, ValuesOnTheirBoundsAreAcceptedAndOnePastRefused) {
  struct Case {
    const char* text;
    const char* refusal;  // nullptr: accepted
  };
  // Several rows form pairs around a bound. For gold, 2147483647, the largest signed 32-bit value,
  // is taken and 2147483648 refused; the message quotes that number intact, so it must be read in
  // a wider type before the range check.
  const Case cases[] = {
      {"[start]\ncars = 1\n", nullptr},
      {"[start]\ncars = 70\n", nullptr},
      {"[start]\ncars = 0\n", "bad.toml:2: start.cars must be from 1 to 70, got 0"},
      {"[start]\ncars = 71\n", "bad.toml:2: start.cars must be from 1 to 70, got 71"},
      {"[start]\ngold = 0\n", nullptr},
      {"[start]\ngold = -1\n", "bad.toml:2: start.gold must be at least 0, got -1"},
      {"[start]\ngold = 2147483647\n", nullptr},
      {"[start]\ngold = 2147483648\n", "bad.toml:2: start.gold must be from 0 to 2147483647, got 2147483648"},
      {"[prices]\nboost_markup = 0\n", nullptr},
      {"[prices]\nboost_markup = -0.001\n", "bad.toml:2: prices.boost_markup must be at least 0"},
      {"[prices]\nboost_divisor = 0.001\n", nullptr},
      {"[prices]\nratio_above_divisor = 1\n", nullptr},
      {"[prices]\nratio_above_divisor = 0\n", "bad.toml:2: prices.ratio_above_divisor must be at least 1"},
      {"[cars]\ntiers = [[1, 0], [70, 900]]\n", nullptr},
      {"[cars]\ntiers = [[1, 0], [71, 900]]\n", "bad.toml:2: cars.tiers first car must be from 1 to 70"},
      {"[[players]]\nname = \"a\"\nlapses = 600\n", nullptr},
      {"[[players]]\nname = \"a\"\nlapses = 600.5\n", "bad.toml:3: players.lapses must be at least 0 and at most 600"},
      {"[[players]]\nname = \"a\"\nshare = 0\n", "bad.toml:3: players.share must be greater than 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseEconomyFile(c.text, "bad.toml");
      EXPECT_EQ(c.refusal, nullptr) << "accepted";
    } catch (const EconomyFileError& e) {
      // Must come before the rfind below, where a null pointer would be undefined behaviour.
      // ASSERT also leaves the whole test, so later rows are not tried after an unexpected
      // refusal.
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.refusal, 0), 0u) << e.what();
    }
  }
}

// Values at the edges of what the file may hold, and names no plain quoting survives.
constexpr const char* kExtreme =
    "[prices]\nboost_divisor = 1.4e-45\nboost_markup = 3.4028235e38\nfuel_factor = 1e-40\n"
    "fuel_markup = 0.1\nratio = [[100, 1.17549435e-38], [200, 16777217.0]]\n"
    "[[players]]\nname = \"two\\nlines \\u001b[31mred\\u007f \\\"quoted\\\" back\\\\slash\\ttab\"\n"
    "share = 0.1234567890123456\nlapses = 599.9999999999999\n";

TEST(EconomyFile, ExtremeValuesAndEscapedNamesReadBackToThemselves) {
  const EconomyFile f = ParseEconomyFile(kExtreme, "extreme.toml");
  ASSERT_EQ(f.players.size(), 1u);
  EXPECT_EQ(f.players[0].name, "two\nlines \x1b[31mred\x7f \"quoted\" back\\slash\ttab");
  // 1.4e-45 lands on the smallest positive float, about 1.401e-45; a reader that flushed such tiny
  // values to zero would give a divisor of 0.
  EXPECT_EQ(f.economy.boostDivisor, 1.4e-45f);
  EXPECT_EQ(f.economy.fuelFactor, 1e-40f);
  const std::string printed = PrintEconomyFile(f, "extreme");
  EXPECT_EQ(ParseEconomyFile(printed, "printed.toml"), f) << printed;
  EXPECT_NE(printed.find("boost_divisor = 1e-45\n"), std::string::npos) << printed;
  // The share is kept in double precision: all 16 digits survive, where a float would hold about
  // 7.
  EXPECT_NE(printed.find("share = 0.1234567890123456\n"), std::string::npos) << printed;
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold; it was rounded to 16777216
  // on reading, so that is what gets printed.
  EXPECT_NE(printed.find("[200, 16777216.0]"), std::string::npos) << printed;
  EXPECT_EQ(printed.find('\x1b'), std::string::npos) << "control characters are escaped";
}

TEST(EconomyFile, ExtremeValuesReachTheWorkersThroughPrintEconomyAndAPlan) {
  TempFolder dir;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the next line reads it.
  std::ofstream(dir / "extreme.toml") << kExtreme;
  const EconomyFile original = LoadEconomyFile(dir / "extreme.toml");

  const std::string printed = dir / "printed.toml";
  const std::string print =
      std::string(BM_GAME_BINARY) + " balance --print-economy --economy " + (dir / "extreme.toml") + " > " + printed;
  ASSERT_EQ(std::system(print.c_str()), 0);
  EXPECT_EQ(LoadEconomyFile(printed), original);

  const std::string plan = std::string(BM_GAME_BINARY) + " balance --players 1 --runs 1 --economy " +
                           (dir / "extreme.toml") + " plan " + (dir / "plan") + " 2>/dev/null";
  ASSERT_EQ(std::system(plan.c_str()), 0);
  // What every worker of the plan reads.
  EXPECT_EQ(LoadEconomyFile(dir / "plan/economy-1.toml"), original);
}

TEST(EconomyFile, ASweepChangesOneConstant) {
  const EconomyFile base;
  EconomyFile changed = WithConstant(base, "prices.fixed_price", "800");
  EXPECT_EQ(changed.economy.fixedPrice, 800);
  // With the one swept value put back, equality shows that nothing else had moved.
  changed.economy.fixedPrice = base.economy.fixedPrice;
  EXPECT_EQ(changed, base);

  // The index in the key is the car's number, counted from 1, while the vector counts from 0: [2]
  // is carPrices[1], and [70] below is carPrices[69].
  changed = WithConstant(base, "cars.prices[2]", "1000");  // car 2
  EXPECT_EQ(changed.economy.carPrices[1], 1000);
  EXPECT_EQ(changed.economy.carPrices[2], base.economy.carPrices[2]);
  EXPECT_FLOAT_EQ(WithConstant(base, "prices.boost_markup", "2").economy.boostMarkup, 2.0f);

  // The last car of the 70 can be swept; there is no 71st.
  changed = WithConstant(base, "cars.prices[70]", "4000000");
  EXPECT_EQ(changed.economy.carPrices[69], 4000000);
  changed.economy.carPrices[69] = base.economy.carPrices[69];
  EXPECT_EQ(changed, base);

  // Refused are unknown keys, keys without their section, car numbers outside 1 to 70, unfit
  // values, and one number given for a whole list. The value with a line break in it must not
  // bring in a second setting.
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"prices.nothing", "1"},
                                                                                   {"fixed_price", "1"},
                                                                                   {"cars.prices[71]", "1"},
                                                                                   {"cars.prices[0]", "1"},
                                                                                   {"start.gold", "-1"},
                                                                                   {"start.gold", "1.5"},
                                                                                   {"start.gold", "1\nx = 2"},
                                                                                   {"cars.prices", "3"}}) {
    EXPECT_THROW(WithConstant(base, key, value), EconomyFileError) << key << "=" << value;
  }
}

// A sweep compares values of one constant, so one value alone is no sweep; two are.
TEST(BalancePlan, ASweepTakesAtLeastTwoValues) {
  BalanceOptions options;
  options.players = 2;
  options.sweep = "prices.fixed_price=800";
  try {
    PlanVariants(options);
    ADD_FAILURE() << "a sweep of one value was planned";
  } catch (const EconomyFileError& e) {
    EXPECT_EQ(std::string(e.what()), "--sweep prices.fixed_price=800: give at least two values");
  }
  options.sweep = "prices.fixed_price=800,900";
  const std::vector<Variant> variants = PlanVariants(options);
  // ASSERT, because the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(variants.size(), 2u);
  EXPECT_EQ(variants[0].name, "prices.fixed_price = 800");
  EXPECT_EQ(variants[0].file.economy.fixedPrice, 800);
  EXPECT_EQ(variants[1].name, "prices.fixed_price = 900");
  EXPECT_EQ(variants[1].file.economy.fixedPrice, 900);
  // The same players under both.
  for (const Variant& v : variants) {
    ASSERT_EQ(v.players.size(), 2u);
    // Seeds follow the player's place, starting at 1, and are the same in both variants, so the
    // variants differ in the swept constant and not in the luck of their players.
    EXPECT_EQ(v.players[0].seed, 1u);
    EXPECT_EQ(v.players[1].seed, 2u);
  }
}

TEST(EconomyFile, PlayerTypesSplitThePlayersByShare) {
  const std::vector<PlayerType> types = {{"a", 3, 0, "all", "cheapest"}, {"b", 1, 0, "all", "car"}};
  // Shares are weights, not fractions: 3 and 1 add up to 4, so 8 players split into 8 * 3 / 4 = 6
  // and 2, in blocks that follow the order of the types.
  EXPECT_EQ(AssignPlayerTypes(types, 8), (std::vector<size_t>{0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(AssignPlayerTypes(types, 1), (std::vector<size_t>{0}));
  // An empty list gives index 0 too, so a result is no proof that types[0] exists.
  EXPECT_EQ(AssignPlayerTypes({}, 3), (std::vector<size_t>{0, 0, 0}));
  // A player standing exactly where one share ends belongs to the next.
  const std::vector<PlayerType> halves = {{"a", 1, 0, "all", "cheapest"}, {"b", 1, 0, "all", "car"}};
  // The result fits a player standing in the middle of its place: the second of three is at 1.5 /
  // 3 = 0.5, exactly where the first half ends.
  EXPECT_EQ(AssignPlayerTypes(halves, 3), (std::vector<size_t>{0, 1, 1}));
}

TEST(SimulatedEconomy, OnlyASimulationReplacesTheValuesAndANewRecordStartsFromThem) {
  // Another test in this process may have left a simulation in force; the checks below need the
  // built-in economy first.
  engine::ProcessValues::ResetAll();
  // Addresses are compared: with no simulation, Current() refers to the built-in object itself,
  // not to an equal copy.
  EXPECT_EQ(&economy::Current(), &economy::BuiltIn());
  economy::Economy e = economy::BuiltIn();
  e.startGold = 777;
  e.startBoostLevel = 4;
  e.startBoostPrice = 410;
  e.startDistanceLevel = 60;
  e.startDistancePrice = 620;
  e.startCars = 2;
  e.carPrices[1] = 1234;
  e.propValues[0][0] = 9;
  economy::SimulateWith(e);
  // Must be built after SimulateWith, since a record takes its starting values from the economy in
  // force when it is constructed.
  const SaveData fresh;
  EXPECT_EQ(fresh.totalPoints, 777);
  EXPECT_EQ(fresh.boostLevel, 4);
  EXPECT_EQ(fresh.boostCost, 410);
  EXPECT_EQ(fresh.distanceLevel, 60);
  EXPECT_EQ(fresh.distanceCost, 620);
  EXPECT_EQ(fresh.myCars, 2);
  EXPECT_EQ(CarCost(fresh, 2), 1234);
  // PropValue counts its first argument from 1 and its second from 0, so (1, 0) reads
  // propValues[0][0].
  EXPECT_EQ(upgrade_prices::PropValue(1, 0), 9);
  // A new process (or a test's reset) plays the built-in economy again.
  engine::ProcessValues::ResetAll();
  EXPECT_EQ(SaveData().totalPoints, 0);
  EXPECT_EQ(SaveData().boostLevel, 3);
  EXPECT_EQ(CarCost(SaveData(), 2), 3000);
  EXPECT_EQ(upgrade_prices::PropValue(1, 0), 5);
  // So does a simulation put back by hand.
  economy::SimulateWith(e);
  // Also leaves the process on the built-in economy for tests that run after this one.
  economy::RestoreBuiltIn();
  EXPECT_EQ(SaveData().myCars, 1);
  EXPECT_EQ(CarCost(SaveData(), 2), 3000);
}

}  // namespace
}  // namespace bm::app
