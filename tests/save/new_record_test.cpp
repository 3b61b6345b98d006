// What a new record starts with, built in and while a simulation has replaced it.
#include <gtest/gtest.h>

#include "platform/engine/process_value.hpp"
#include "save/new_record.hpp"
#include "save/save_data.hpp"

namespace bm {
namespace {

TEST(NewRecord, ANewPlayerStartsWithTheBuiltInValues) {
  engine::ProcessValues::ResetAll();
  const SaveData fresh;
  EXPECT_EQ(fresh.totalPoints, 0);
  EXPECT_EQ(fresh.boostLevel, 3);
  EXPECT_EQ(fresh.boostCost, 300);
  EXPECT_EQ(fresh.distanceLevel, 50);
  EXPECT_EQ(fresh.distanceCost, 300);
  EXPECT_EQ(fresh.myCars, 1);
  EXPECT_EQ(fresh.currentCar, 1);
  EXPECT_EQ(CarCost(fresh, 1), 0);
  EXPECT_EQ(CarCost(fresh, 13), 39000);
  EXPECT_EQ(CarCost(fresh, 70), 630000);
}

TEST(NewRecord, ReplacedValuesHoldUntilRestoredOrANewProcess) {
  engine::ProcessValues::ResetAll();
  NewRecord other = BuiltInNewRecord();
  other.gold = 50;
  other.boostLevel = 5;
  other.boostPrice = 510;
  other.distanceLevel = 70;
  other.distancePrice = 720;
  other.cars = 3;
  other.carPrices[69] = 7;
  StartNewRecordsWith(other);
  const SaveData replaced;
  EXPECT_EQ(replaced.totalPoints, 50);
  EXPECT_EQ(replaced.boostLevel, 5);
  EXPECT_EQ(replaced.boostCost, 510);
  EXPECT_EQ(replaced.distanceLevel, 70);
  EXPECT_EQ(replaced.distanceCost, 720);
  EXPECT_EQ(replaced.myCars, 3);
  EXPECT_EQ(CarCost(replaced, 70), 7);
  // A record already made keeps its values; only new ones start from the replaced values.
  RestoreBuiltInNewRecord();
  EXPECT_EQ(replaced.totalPoints, 50);
  EXPECT_EQ(SaveData().totalPoints, 0);
  StartNewRecordsWith(other);
  engine::ProcessValues::ResetAll();
  EXPECT_EQ(SaveData().myCars, 1);
  EXPECT_EQ(CarCost(SaveData(), 70), 630000);
}

}  // namespace
}  // namespace bm
