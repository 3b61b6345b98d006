// What each spending policy buys from a given shop.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/bot/bot.hpp"

namespace bm::app {
namespace {

using Kind = PurchaseSeen::Kind;

// Runs ChoosePurchase over a table of shops, one row per situation. The loop hands it a row's
// policy and prices, then compares the kind and price that come back with the row's last two
// fields. Kinds are compared as words, so that a failure reads as a name and buying nothing is a
// value like the others. Rows share no state, so their order does not matter.
struct Case {
  const char* what;
  SpendPolicy policy;
  // In order: Gold, boost, FUEL, next car, and whether there is a next car at all. {250, 240, 300,
  // 200, true} has 250 Gold, so FUEL at 300 is out and the car at 200 beats the boost at 240.
  ShopPrices prices;
  std::optional<Kind> kind;  // empty: nothing bought
  // Compared just when kind is set, so the 0 in the rows that buy nothing is filler.
  int64_t price;
};

std::string KindName(const std::optional<Kind>& kind) {
  if (!kind) return "nothing";
  return *kind == Kind::Boost ? "boost" : *kind == Kind::Distance ? "FUEL" : "car";
}

TEST(ChoosePurchase, EachPolicyBuysWhatItShould) {
  const Case cases[] = {
      {"cheapest: the lowest price of the three",
       SpendPolicy::Cheapest,
       {500, 300, 200, 250, true},
       Kind::Distance,
       200},
      {"cheapest: the car, when it is the cheapest", SpendPolicy::Cheapest, {900, 300, 260, 250, true}, Kind::Car, 250},
      {"cheapest: Gold exactly the price buys it",
       SpendPolicy::Cheapest,
       {200, 300, 200, std::nullopt, false},
       Kind::Distance,
       200},
      {"cheapest: one Gold short buys nothing",
       SpendPolicy::Cheapest,
       {199, 300, 200, std::nullopt, false},
       std::nullopt,
       0},
      {"cheapest: a tie goes to the boost", SpendPolicy::Cheapest, {500, 200, 200, 200, true}, Kind::Boost, 200},
      {"cheapest: an empty shop",
       SpendPolicy::Cheapest,
       {500, std::nullopt, std::nullopt, std::nullopt, false},
       std::nullopt,
       0},
      {"car: the car for sale, though the rest is cheaper",
       SpendPolicy::Car,
       {900, 100, 100, 800, true},
       Kind::Car,
       800},
      {"car: saves up for the car it cannot pay yet", SpendPolicy::Car, {700, 100, 100, 800, true}, std::nullopt, 0},
      {"car: FUEL only while the next car is not for sale",
       SpendPolicy::Car,
       {900, 100, 300, std::nullopt, true},
       Kind::Distance,
       300},
      {"car: not even FUEL it cannot pay, and no boost instead",
       SpendPolicy::Car,
       {250, 100, 300, std::nullopt, true},
       std::nullopt,
       0},
      {"car: no next car, the cheaper of boost and FUEL",
       SpendPolicy::Car,
       {900, 100, 300, std::nullopt, false},
       Kind::Boost,
       100},
      {"distance: FUEL first, though a boost is cheaper",
       SpendPolicy::Distance,
       {900, 100, 300, 200, true},
       Kind::Distance,
       300},
      {"distance: FUEL out of reach, the cheaper of boost and car",
       SpendPolicy::Distance,
       {250, 240, 300, 200, true},
       Kind::Car,
       200},
      {"distance: nothing covered", SpendPolicy::Distance, {50, 240, 300, 200, true}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PurchaseSeen> chosen = ChoosePurchase(c.policy, c.prices);
    EXPECT_EQ(KindName(chosen ? std::optional<Kind>(chosen->kind) : std::nullopt), KindName(c.kind));
    // A row where one side bought and the other did not has already failed above; without this
    // check an empty optional would be dereferenced.
    if (chosen && c.kind) {
      EXPECT_EQ(chosen->price, c.price);
    }
  }
}

}  // namespace
}  // namespace bm::app
