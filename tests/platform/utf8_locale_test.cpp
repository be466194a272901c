/*
 * Runs a table of LC_ALL, LC_CTYPE and LANG values through the function that works out the extra
 * environment for a child, expecting one override or none.
 */
#include "platform/utf8_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace fernwick::platform {
namespace {

// Keeps unset (nullopt) and set but empty ("") apart, as the table tests both.
void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

TEST(Utf8Locale, AChildGetsAUtf8LocaleOnlyWhenTheLaunchersOwnIsNone) {
  using Env = std::vector<std::pair<std::string, std::string>>;
  // LC_ALL outranks the other two, so this one entry is enough whatever else the child inherits.
  const Env utf8 = {{"LC_ALL", "C.UTF-8"}};
  const struct {
    std::optional<std::string> lc_all, lc_ctype, lang;
    Env expected;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, utf8},  // a container: nothing set
      {std::nullopt, std::nullopt, "", utf8},            // set but empty counts as unset
      {std::nullopt, std::nullopt, "C", utf8},
      {std::nullopt, std::nullopt, "POSIX", utf8},
      {std::nullopt, std::nullopt, "ru_RU.KOI8-R", utf8},
      {std::nullopt, std::nullopt, "en_US.UTF-8", {}},
      {std::nullopt, std::nullopt, "ru_RU.utf8", {}},
      {std::nullopt, std::nullopt, "de_DE.UTF-8@euro", {}},
      {std::nullopt, "C.UTF-8", "C", {}},        // LC_CTYPE decides before LANG
      {"C", std::nullopt, "en_US.UTF-8", utf8},  // LC_ALL decides before both
      {"", std::nullopt, "en_US.UTF-8", {}},
  };
  for (const auto& c : cases) {
    // All three are written on every pass, so no value from an earlier row can decide. In the last
    // row the empty LC_ALL is passed over, LC_CTYPE is unset, and LANG's en_US.UTF-8 yields an
    // empty list.
    set_or_unset("LC_ALL", c.lc_all);
    set_or_unset("LC_CTYPE", c.lc_ctype);
    set_or_unset("LANG", c.lang);
    EXPECT_EQ(utf8_locale_env(), c.expected)
        << c.lc_all.value_or("-") << " " << c.lc_ctype.value_or("-") << " " << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace fernwick::platform
