// The default car tables and the safe way game code reads them.
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "save/save_data.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace bm {
namespace {

// The index is the car number, so 71 entries cover cars 1 to 70 plus entry 0, which stands for no
// car. Car 1 is checked apart because the rule would price it at 1500.
TEST(CarTables, DefaultPricesFollowTheTierRule) {
  const std::vector<int32_t> costs = DefaultCarCosts();
  ASSERT_EQ(costs.size(), 71u);
  EXPECT_EQ(costs[0], 0);
  EXPECT_EQ(costs[1], 0);
  for (int car = 2; car <= 70; ++car) {
    // The tier steps up after cars 12, 23, 34, 45 and 56: car 12 costs 12 * 1500 * 1 = 18000, car
    // 13 already 13 * 1500 * 2 = 39000.
    const int tier = car <= 12 ? 1 : car <= 23 ? 2 : car <= 34 ? 3 : car <= 45 ? 4 : car <= 56 ? 5 : 6;
    EXPECT_EQ(costs[static_cast<size_t>(car)], car * 1500 * tier) << "car " << car;
  }
}

TEST(CarTables, DefaultNamesStartWithAnAbsentEntry) {
  const auto names = DefaultCarNames();
  ASSERT_EQ(names.size(), 71u);
  EXPECT_FALSE(names[0]);
  EXPECT_EQ(names[1], "ROAD SERVICE");
  EXPECT_EQ(names[35], "EXCAVATOR");
  EXPECT_EQ(names[69], "LIMOUSINCE");
  EXPECT_EQ(names[70], "MOLTEN TITAN");
  for (size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(names[i] && !names[i]->empty()) << i;
}

TEST(CarTables, ReadersGiveStoredEntriesForCarsOneToSeventy) {
  SaveData data;
  data.carCost[12] = 77;
  data.carNames[12] = "MINE";
  EXPECT_EQ(CarCost(data, 12), 77);
  EXPECT_EQ(CarName(data, 12), "MINE");
  EXPECT_EQ(CarCost(data, 70), 630000);
  EXPECT_EQ(CarName(data, 1), "ROAD SERVICE");
  EXPECT_TRUE(CarInTables(data, 1));
  EXPECT_TRUE(CarInTables(data, 70));
}

TEST(CarTables, MissingEntriesReadAsNoNameAndAPriceNoOneCanPay) {
  SaveData shortTables;
  // Entries 0 to 9 remain, so car 10 is the first one past the end.
  shortTables.carCost.resize(10);
  shortTables.carNames.resize(10);
  SaveData noName;
  noName.carNames[5].reset();
  SaveData longTables;
  // Entries 71 to 99 exist here with a price of 1, so car 71 must be refused by its number, not by
  // the table's size.
  longTables.carCost.resize(100, 1);
  longTables.carNames.resize(100, std::string("EXTRA"));

  struct Case {
    const char* what;
    // The SaveData{} temporaries below live as long as the array, because brace initialization of
    // an aggregate extends them; a constructor taking the reference would leave it dangling.
    const SaveData& data;
    int car;
  };
  const Case cases[] = {
      {"car 0", SaveData{}, 0},
      {"car 71", SaveData{}, 71},
      {"negative car", SaveData{}, -3},
      {"beyond short tables", shortTables, 10},
      {"car past 70 in long tables", longTables, 71},
      {"huge car", SaveData{}, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CarCost(c.data, c.car), INT32_MAX) << c.what;
    EXPECT_EQ(CarName(c.data, c.car), "") << c.what;
    EXPECT_FALSE(CarInTables(c.data, c.car)) << c.what;
  }
  EXPECT_EQ(CarName(noName, 5), "");
  EXPECT_EQ(CarCost(noName, 5), 7500) << "the price entry is still there";
  // A car counts as in the tables only with both entries present; the price alone is not enough.
  EXPECT_FALSE(CarInTables(noName, 5));
}

TEST(CarTables, AMissFromEachTableIsLoggedOncePerProcess) {
  // Earlier tests in this process may have used up the one report of each table, so the count
  // starts afresh.
  engine::ProcessValues::ResetAll();
  SaveData data;
  data.carCost.clear();
  data.carNames.clear();
  log::ClearCaptured();
  CarCost(data, 3);
  EXPECT_EQ(log::TakeCaptured().size(), 1u);
  CarName(data, 3);
  EXPECT_EQ(log::TakeCaptured().size(), 1u);
  // The limit is per table, not per car: cars 0 to 4 miss in both tables and add no line.
  for (int i = 0; i < 5; ++i) {
    CarCost(data, i);
    CarName(data, i);
  }
  EXPECT_TRUE(log::TakeCaptured().empty());
  engine::ProcessValues::ResetAll();  // a new process logs again
  CarCost(data, 3);
  EXPECT_EQ(log::TakeCaptured().size(), 1u);
}

}  // namespace
}  // namespace bm
