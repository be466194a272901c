/*
 * Checks that OrderedValue writes object keys in the order they were read, where the plain Value
 * sorts them.
 */
#include "serde/ordered_value.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "serde/std_codecs.h"

namespace fernwick::serde {
namespace {

TEST(OrderedValue, KeepsTheKeysInTheOrderOfTheTextAtEveryDepth) {
  const std::string text =
      R"({"zeta":1,"alpha":{"y":[{"b":1,"a":2}],"x":null},"mid":"m","Beta":[true,1.50]})";
  EXPECT_EQ(to_json(from_json<OrderedValue>(text)), text);
  // The plain value sorts, as before.
  EXPECT_EQ(to_json(from_json<Value>(text)),
            R"({"Beta":[true,1.50],"alpha":{"x":null,"y":[{"a":2,"b":1}]},"mid":"m","zeta":1})");
  EXPECT_EQ(to_json(from_json<std::vector<OrderedValue>>(R"([{"b":1,"a":2},3])")),
            R"([{"b":1,"a":2},3])");
}

TEST(OrderedValue, ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
  // Key b is read as 1 and, after a, again as 2: it stays in front of a but holds 2. The same goes
  // for d one level down, which ends as 3.
  const auto value = from_json<OrderedValue>(R"({"b":1,"a":{"d":1,"c":2,"d":3},"b":2})");
  EXPECT_EQ(to_json(value), R"({"b":2,"a":{"d":3,"c":2}})");
  EXPECT_EQ(value.find("b")->number_text(), "2");
}

}  // namespace
}  // namespace fernwick::serde
