/*
 * Runs AccountList against a save callback that keeps each configuration in memory and a recorder
 * that keeps the announced events. After a change, a test compares three views of it: what was
 * handed to the saver, what was announced, and what a snapshot returns. ListFixture ties these
 * together and can make saving fail. Refusals arrive as AccountsError, which answer_of turns into
 * text so that results and refusals compare alike.
 */
#include "accounts/account_list.h"

#include <nlohmann/json.hpp>

#include <regex>

#include <gtest/gtest.h>

#include "accounts/offline/free_profile.h"
#include "serde/json.h"
#include "support/event_recorder.h"

namespace fernwick::accounts {
namespace {

using records::FreeProfile;

// The list's save callback captures this and the list holds a pointer to events, so a fixture must
// stay where it was built.
struct ListFixture {
  // Without an explicit current id the first account is selected, so accounts must not be empty:
  // front() on an empty vector is undefined.
  explicit ListFixture(std::vector<AnyProfile> accounts,
                       std::optional<Uuid> current = std::nullopt) {
    ProfilesConfiguration configuration{std::move(accounts), {}};
    // Read from configuration.accounts, because the accounts parameter has already been moved
    // from.
    configuration.current_profile =
        current ? *current : records::unique_id_of(configuration.accounts.front());
    list = std::make_unique<AccountList>(
        std::move(configuration),
        [this](const ProfilesConfiguration& c) {
          // Throws before the push_back, so a failed save leaves no entry in saved.
          if (fail_saves) throw Error("Failed to write profiles.json: disk full");
          saved.push_back(c);
        },
        &events);
  }
  std::vector<ProfilesConfiguration> saved;
  bool fail_saves = false;
  test::EventRecorder events;
  // Declared last and so destroyed first, while the flag, the saved copies and the recorder it
  // refers to still exist.
  std::unique_ptr<AccountList> list;
};

FreeProfile named(std::string name) { return offline::new_free_profile(std::move(name)); }

// The id is borrowed from a throwaway offline profile, which gives the account an id of its own;
// fields not set here keep their defaults.
MicrosoftProfile microsoft(std::string name) {
  MicrosoftProfile p;
  p.username = std::move(name);
  p.unique_id = offline::new_free_profile("").unique_id;
  return p;
}

// Gives "null" when the call returns normally and the error's text when it throws AccountsError.
// Other exception types pass through and fail the test.
std::string answer_of(const std::function<void()>& call) {
  try {
    call();
    return "null";
  } catch (const AccountsError& e) {
    return e.what();
  }
}

TEST(AccountListTest, AddingAnOfflineAccountSelectsAndAnnouncesIt) {
  ListFixture f({microsoft("Steve")});
  f.list->add_free_account("Alex");
  // Asserted rather than expected, since back() on an empty vector would be undefined.
  ASSERT_EQ(f.saved.size(), 1u);
  const auto& accounts = f.saved.back().accounts;
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(records::username_of(accounts[1]), "Alex");
  EXPECT_EQ(f.saved.back().current_profile, records::unique_id_of(accounts[1]));
  const auto events = f.events.events();
  // The order counts too: the page hears that the account exists before it hears that it is
  // current.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "profile:created");
  EXPECT_EQ(events[1].name, "profile:current");
  EXPECT_EQ(events[1].json()["username"], "Alex");
}

// The page promises a random name when none is typed: "Fernling_" and six capital hex digits.
TEST(AccountListTest, AnOfflineAccountWithoutANameGetsAGeneratedOne) {
  ListFixture f({microsoft("Steve")});
  f.list->add_free_account("");
  f.list->add_free_account("");
  // Each add saves once, so the last save holds Steve at index 0 and the two generated accounts at
  // 1 and 2.
  ASSERT_EQ(f.saved.size(), 2u);
  const auto& accounts = f.saved.back().accounts;
  ASSERT_EQ(accounts.size(), 3u);
  for (const auto& account : {accounts[1], accounts[2]}) {
    const std::string name = records::username_of(account);
    // regex_match has to cover the whole name, so a seventh digit or a lower-case one fails.
    EXPECT_TRUE(std::regex_match(name, std::regex("Fernling_[0-9A-F]{6}"))) << name;
  }
  // Each add announces created and then current, so event 1 is the selection made by the first
  // add.
  EXPECT_EQ(f.events.events()[1].json()["username"], records::username_of(accounts[1]));
}

TEST(AccountListTest, RefusedChangesAnswerTheirTextsAndChangeNothing) {
  const FreeProfile alex = named("Alex");
  const MicrosoftProfile steve = microsoft("Steve");
  ListFixture f({alex, steve});
  // The order of the checks shows in the second and third cases. Both use an unknown id, but the
  // taken name "Steve" is reported before the id is looked up, while the free name "New" gets as
  // far as the missing account.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { f.list->add_free_account("Steve"); }, "Аккаунт с таким именем уже существует"},
      {[&] { f.list->rename_free_account(offline::new_free_profile("").unique_id, "Steve"); },
       "Аккаунт с таким именем уже существует"},
      {[&] { f.list->rename_free_account(offline::new_free_profile("").unique_id, "New"); },
       "Аккаунт не найден"},
      {[&] { f.list->rename_free_account(steve.unique_id, "New"); },
       "Нельзя переименовать Microsoft аккаунт"},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(answer_of(call), text);
  EXPECT_TRUE(f.saved.empty());
  EXPECT_EQ(f.events.events().size(), 0u);
  // An account may be renamed to the name it already has, although that name is in the list. This
  // call stands after the checks for no saves and no events, so it cannot disturb them.
  EXPECT_EQ(answer_of([&] { f.list->rename_free_account(alex.unique_id, "Alex"); }), "null");
  EXPECT_TRUE(f.list->name_exists("Steve"));
  // Names are compared with regard to case.
  EXPECT_FALSE(f.list->name_exists("steve"));
}

// The new account must be visible neither in the list nor on the page when its save throws: the
// snapshot is back to one account, and nothing was announced.
TEST(AccountListTest, FailedSaveIsAnsweredAndUndone) {
  ListFixture f({named("Alex")});
  f.fail_saves = true;
  EXPECT_EQ(answer_of([&] { f.list->add_free_account("Bob"); }),
            "Failed to write profiles.json: disk full");
  EXPECT_EQ(f.list->snapshot().accounts.size(), 1u);
  EXPECT_EQ(f.events.events().size(), 0u);
}

TEST(AccountListTest, RemovingKeepsTheCurrentAccountUnlessItWent) {
  const FreeProfile alex = named("Alex");
  const FreeProfile bob = named("Bob");
  const FreeProfile carl = named("Carl");
  ListFixture f({alex, bob, carl}, carl.unique_id);
  // Bob stands before Carl, so Carl moves from index 2 to 1; the selection goes by id and is not
  // affected.
  f.list->remove_account(bob.unique_id);
  EXPECT_EQ(f.list->snapshot().current_profile, carl.unique_id);
  EXPECT_EQ(f.events.count("profile:current"), 0u);
  // Removing the current account moves the selection to the first one left and announces it.
  f.list->remove_account(carl.unique_id);
  EXPECT_EQ(f.list->snapshot().current_profile, alex.unique_id);
  EXPECT_EQ(f.events.payloads("profile:current").back()["username"], "Alex");
  // The list does not stay empty: taking out the last account puts a generated offline one in its
  // place and selects it. That replacement is not announced as created, as the final count shows.
  f.list->remove_account(alex.unique_id);
  const auto left = f.list->snapshot();
  ASSERT_EQ(left.accounts.size(), 1u);
  EXPECT_TRUE(records::username_of(left.accounts[0]).starts_with("Fernling_"));
  EXPECT_EQ(left.current_profile, records::unique_id_of(left.accounts[0]));
  EXPECT_EQ(f.events.count("profile:created"), 0u);
}

TEST(AccountListTest, SelectSwapAndCurrent) {
  const FreeProfile alex = named("Alex");
  const FreeProfile bob = named("Bob");
  ListFixture f({alex, bob});
  const Uuid unknown = offline::new_free_profile("").unique_id;
  // Selecting an unknown id does not throw, but it announces nothing and leaves the list without a
  // usable current account until the next selection.
  f.list->select_profile(unknown);
  EXPECT_EQ(f.events.count("profile:current"), 0u);
  EXPECT_EQ(answer_of([&] { (void)f.list->current_profile(); }),
            "No account is currently selected");
  // No id means the first account, here Alex.
  f.list->select_profile(std::nullopt);
  EXPECT_EQ(f.events.payloads("profile:current").back()["username"], "Alex");
  // Two accounts have the indexes 0 and 1, so 2 is out of range and the swap leaves the order
  // alone without an error.
  f.list->swap_accounts(0, 2);
  EXPECT_EQ(records::username_of(f.list->snapshot().accounts[0]), "Alex");
  f.list->swap_accounts(0, 1);
  EXPECT_EQ(records::username_of(f.list->snapshot().accounts[0]), "Bob");
}

// Signing in again with the same id drops the old entry and appends the new one, so Steve goes
// from index 0 to 1 and Alex moves up. The new record counts as it is: its played time of 0
// replaces the 99.
TEST(AccountListTest, MicrosoftAccountReplacesItsOlderEntryAtTheEnd) {
  MicrosoftProfile steve = microsoft("Steve");
  steve.played_time = 99;
  ListFixture f({steve, named("Alex")});
  MicrosoftProfile again = steve;
  again.played_time = 0;
  f.list->add_microsoft_account(again);
  const auto accounts = f.list->snapshot().accounts;
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(std::get<MicrosoftProfile>(accounts[1]).played_time, 0);
  EXPECT_EQ(f.list->snapshot().current_profile, steve.unique_id);
  EXPECT_EQ(f.events.count("profile:created"), 1u);
}

TEST(AccountListTest, PlayTimeGoesToTheAccountThatPlayed) {
  const FreeProfile alex = named("Alex");
  const FreeProfile bob = named("Bob");
  ListFixture f({alex, bob});
  // Callers pass a function from the old total to the new one, so the addition works on the total
  // stored at that moment.
  const auto adding = [](std::int64_t elapsed) {
    return [elapsed](std::int64_t total) { return total + elapsed; };
  };
  f.list->add_played_time(bob.unique_id, adding(3600000));
  f.list->add_played_time(bob.unique_id, adding(1));
  // Time for an account that is not in the list is dropped quietly, with no error and no save;
  // that is why the last line counts two saves for three calls.
  f.list->add_played_time(offline::new_free_profile("").unique_id, adding(5));
  const auto stored = std::get<FreeProfile>(*f.list->find(bob.unique_id));
  EXPECT_EQ(stored.played_time, 3600001);
  EXPECT_TRUE(stored.last_played.has_value());
  // The payload carries the new total, 3600000 + 1 = 3600001, not the time just added.
  EXPECT_EQ(f.events.payloads("profile:played_time").back(),
            nlohmann::json::array({bob.unique_id.to_string(), 3600001}));
  EXPECT_EQ(f.saved.size(), 2u);
}

// With the same id the entry is updated where it stands: the name changes, the played time stays
// 42 although the new record says 0, and no event goes out. With another id the old entry is
// replaced, so there are still two accounts, and the new one becomes current.
TEST(AccountListTest, ProductAccountIsUpdatedInPlaceOrReplaced) {
  FernwickProfile product;
  product.username = "old";
  product.unique_id = offline::new_free_profile("").unique_id;
  product.played_time = 42;
  ListFixture f({named("Alex"), product});
  FernwickProfile again = product;
  again.username = "new";
  again.played_time = 0;
  again.session.refresh_token = "r";
  f.list->store_fernwick_profile(again);
  auto stored = f.list->find_fernwick();
  EXPECT_EQ(stored->username, "new");
  EXPECT_EQ(stored->played_time, 42);
  EXPECT_EQ(f.events.events().size(), 0u);
  FernwickProfile other = again;
  other.unique_id = offline::new_free_profile("").unique_id;
  f.list->store_fernwick_profile(other);
  EXPECT_EQ(f.list->snapshot().accounts.size(), 2u);
  EXPECT_EQ(f.list->snapshot().current_profile, other.unique_id);
  // Removal reports whether there was something to remove, hence false for the second call at the
  // end. The selection falls back to Alex, the first account left.
  EXPECT_TRUE(f.list->remove_fernwick_profile());
  EXPECT_EQ(f.list->snapshot().current_profile,
            records::unique_id_of(f.list->snapshot().accounts[0]));
  const auto events = f.events.events();
  EXPECT_EQ(events.back().name, "profile:removed");
  EXPECT_EQ(events.back().payload, "null");
  // The new selection is announced before the removal.
  EXPECT_EQ(events[events.size() - 2].name, "profile:current");
  EXPECT_FALSE(f.list->remove_fernwick_profile());
}

}  // namespace
}  // namespace fernwick::accounts
