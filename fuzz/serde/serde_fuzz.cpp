// Any byte sequence read as JSON gives a value or a serde::Error, never a crash, a hang or
// another exception. A text that reads also writes back to a text that reads the same.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "serde/enum.h"
#include "serde/json.h"
#include "serde/raw_json.h"
#include "serde/record.h"
#include "serde/tagged.h"
#include "serde/time.h"
#include "serde/uuid.h"

namespace {

namespace serde = fernwick::serde;

// The types below are there for the shapes they put in front of the reader and writer: an enum,
// records, variants, a map, and numbers of several widths. Nothing looks at the values they end up
// holding.
enum class Status { Waiting, Closed, Other };

struct Inner {
  std::string name;
  std::optional<serde::Uuid> id;
  std::optional<serde::UtcNanos> at;
  // Coarser time points reach years that nanoseconds cannot.
  std::optional<std::chrono::sys_time<std::chrono::milliseconds>> since;
};

struct Free {
  std::string username;
};
struct Paid {
  uint64_t until = 0;
};
using Account = std::variant<Free, Paid>;
using Item = std::variant<std::string, Inner>;

// The numeric fields differ in range, so one input can overflow one and fit another: 256 is one
// past what small can hold but fits until in Paid.
struct Everything {
  std::string text;
  std::optional<int64_t> signed_number;
  uint8_t small = 0;
  serde::uint128 big = 0;
  serde::int128 big_signed = 0;
  double real = 0;
  bool flag = false;
  std::vector<Inner> list;
  std::map<std::string, uint32_t> map;
  Status status = Status::Waiting;
  std::vector<Account> accounts;
  std::vector<Item> items;
  serde::RawJson raw;
  serde::Value any;
};

}  // namespace

namespace fernwick::serde {

// These specializations have to sit in the namespace of the templates they specialize, and ahead
// of the functions below that instantiate them.
template <>
struct Enum<Status> {
  static constexpr auto variants =
      std::array{variant(Status::Waiting, "waiting").alias("WAITING"),
                 variant(Status::Closed, "closed"), variant(Status::Other, "other")};
};
template <>
struct Record<Inner> {
  static constexpr std::string_view name = "Inner";
  // Both id and at are optional, but only id is marked defaulted, so the two ways of declaring an
  // optional field are both exercised.
  static constexpr auto fields =
      std::tuple{field("name", &Inner::name), field("id", &Inner::id).defaulted(),
                 field("at", &Inner::at), field("since", &Inner::since).defaulted()};
};
template <>
struct Record<Free> {
  static constexpr std::string_view name = "Free";
  static constexpr auto fields = std::tuple{field("username", &Free::username)};
};
template <>
struct Record<Paid> {
  static constexpr std::string_view name = "Paid";
  static constexpr auto fields = std::tuple{field("until", &Paid::until).alias("end")};
};
template <>
struct Tagged<Account> {
  static constexpr std::string_view name = "Account";
  static constexpr std::string_view tag = "type";
  // Same order as the alternatives of Account; a new alternative there needs its tag at the same
  // position here.
  static constexpr std::array<std::string_view, 2> tags = {"Free", "Paid"};
};
// With no tag to go by, the alternative has to be told from the value itself: a string or an
// Inner.
template <>
struct Untagged<Item> {
  static constexpr std::string_view name = "Item";
};
template <>
struct Record<Everything> {
  static constexpr std::string_view name = "Everything";
  // Here signed_number is the one field not marked defaulted.
  static constexpr auto fields = std::tuple{
      field("text", &Everything::text).defaulted(),
      field("signed_number", &Everything::signed_number),
      field("small", &Everything::small).defaulted(),
      field("big", &Everything::big).defaulted(),
      field("big_signed", &Everything::big_signed).defaulted(),
      field("real", &Everything::real).defaulted(),
      field("flag", &Everything::flag).defaulted(),
      field("list", &Everything::list).defaulted(),
      field("map", &Everything::map).defaulted(),
      field("status", &Everything::status).defaulted(),
      field("accounts", &Everything::accounts).defaulted(),
      field("items", &Everything::items).defaulted(),
      field("raw", &Everything::raw).defaulted(),
      field("any", &Everything::any).defaulted(),
  };
};

}  // namespace fernwick::serde

namespace {

// Compares the first written text with the second, not with the input, because an accepted input
// may be spelled differently, with other whitespace or an alias such as "WAITING".
template <class T>
void read_and_round_trip(std::string_view text) {
  // Declared outside the try so that it outlives it, which requires T to be default constructible.
  T first;
  try {
    first = serde::from_json<T>(text);
  } catch (const serde::Error&) {
    return;
  }
  // What was read must write and read back to the same text.
  const std::string written = serde::to_json(first);
  // Outside the try on purpose: if the reader refuses the writer's own output, the exception
  // escapes and the run fails, just as a mismatch does.
  const std::string again = serde::to_json(serde::from_json<T>(written));
  if (again != written) std::abort();
}

// Takes the path from an already parsed value, with no round trip. Catching here lets the caller
// go on to the next type after a refusal.
template <class T>
void read_from_value(const serde::Value& value) {
  try {
    (void)serde::from_value<T>(value);
  } catch (const serde::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input carries no terminating zero and may contain zero bytes, so its length comes from
  // size alone.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_and_round_trip<serde::Value>(text);
  read_and_round_trip<Everything>(text);
  read_and_round_trip<std::vector<Account>>(text);
  read_and_round_trip<std::optional<Status>>(text);
  // The text is parsed once for all three types; this catch serves parse_value, since
  // read_from_value handles its own refusals.
  try {
    const serde::Value value = serde::parse_value(text);
    read_from_value<Everything>(value);
    read_from_value<std::vector<Account>>(value);
    read_from_value<Item>(value);
  } catch (const serde::Error&) {
  }
  return 0;
}
