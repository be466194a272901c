/*
 * Keeps the account records and the id of the current one in configuration_, guarded by mutex_,
 * and passes changes on to the save callback and the event sink. Public methods take the lock
 * themselves and the readers hand out copies, so a result stays usable once the lock is released.
 * A change edits configuration_ in place, goes through save_locked and, in most methods, is
 * announced afterwards. The mutex is not recursive, so callbacks that run under it (the save, the
 * sink, the passed-in change functions) must not call back into the list.
 */
#include "accounts/account_list.h"

#include <algorithm>

#include <fmt/format.h>

#include "accounts/account_list_log.h"
#include "accounts/log_targets.h"
#include "accounts/offline/free_profile.h"
#include "core/log.h"
#include "serde/json.h"
#include "settings/settings_file.h"

namespace fernwick::accounts {
namespace {

// A plain predicate over one variant alternative, so it can be handed by name to the range
// algorithms.
template <class T>
bool holds(const AnyProfile& p) {
  return std::holds_alternative<T>(p);
}

}  // namespace

// The sink is kept as a raw pointer and not owned, so it must outlive the list.
AccountList::AccountList(ProfilesConfiguration configuration, SaveConfiguration save,
                         EventSink* events, std::function<void()> on_product_account_removed)
    : configuration_(std::move(configuration)),
      save_(std::move(save)),
      events_(events),
      on_product_account_removed_(std::move(on_product_account_removed)) {}

ProfilesConfiguration AccountList::snapshot() const {
  std::lock_guard lock(mutex_);
  return configuration_;
}

bool AccountList::name_exists(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(configuration_.accounts,
                             [&](const AnyProfile& p) { return records::username_of(p) == name; });
}

std::vector<records::AccountView> AccountList::page_accounts() const {
  std::lock_guard lock(mutex_);
  return records::page_view(configuration_.accounts);
}

// The caller must hold mutex_. The pointer refers into the accounts vector, so it is valid only
// until that vector is changed or the lock is released.
const AnyProfile* AccountList::find_locked(const Uuid& id) const {
  for (const AnyProfile& p : configuration_.accounts) {
    if (records::unique_id_of(p) == id) return &p;
  }
  return nullptr;
}

AnyProfile AccountList::current_profile() const {
  std::lock_guard lock(mutex_);
  const AnyProfile* current = find_locked(configuration_.current_profile);
  // Reached when the stored current id belongs to no account in the list, which includes an empty
  // list.
  if (current == nullptr) throw AccountsError(std::string(kNoCurrentAccount));
  return *current;
}

std::optional<AnyProfile> AccountList::find(const Uuid& id) const {
  std::lock_guard lock(mutex_);
  const AnyProfile* found = find_locked(id);
  return found ? std::optional(*found) : std::nullopt;
}

std::optional<MicrosoftProfile> AccountList::find_microsoft(const Uuid& id) const {
  std::lock_guard lock(mutex_);
  for (const AnyProfile& p : configuration_.accounts) {
    const auto* microsoft = std::get_if<MicrosoftProfile>(&p);
    if (microsoft != nullptr && microsoft->unique_id == id) return *microsoft;
  }
  return std::nullopt;
}

std::optional<FernwickProfile> AccountList::find_fernwick() const {
  std::lock_guard lock(mutex_);
  for (const AnyProfile& p : configuration_.accounts) {
    if (const auto* product = std::get_if<FernwickProfile>(&p)) return *product;
  }
  return std::nullopt;
}

// The caller holds mutex_ and has already edited configuration_. Under Undo a failed save restores
// `before` and throws, so code after the call runs only for a stored change. Under Keep the
// failure is logged and the call returns normally; `before` is then not read, which is why those
// callers simply pass configuration_ itself.
void AccountList::save_locked(const ProfilesConfiguration& before, OnSaveFailure rule) {
  try {
    save_(configuration_);
  } catch (const std::exception& failure) {
    if (rule == OnSaveFailure::Keep) {
      log::logger(settings::kConfigLog).error("{}", failure.what());
      return;
    }
    configuration_ = before;
    throw AccountsError(failure.what());
  }
}

// Runs after the change is already saved, so a sink or serialization failure is logged rather than
// thrown; throwing would report a stored change as failed.
void AccountList::emit_account(EventSink* sink, std::string_view event,
                               const AnyProfile& account) const {
  if (sink == nullptr) return;
  try {
    sink->emit(event, serde::to_json(records::page_view(account)));
  } catch (const std::exception& failure) {
    account_list_log().warn("profiles: failed to emit {}: {}", event, failure.what());
  }
}

void AccountList::add_free_account(std::string name) {
  std::lock_guard lock(mutex_);
  for (const AnyProfile& p : configuration_.accounts) {
    // An empty name means "generate one", so it is not compared with the stored names.
    if (!name.empty() && records::username_of(p) == name) {
      throw AccountsError(std::string(kNameTaken));
    }
  }
  // Copied before the first edit, since this is the state save_locked restores.
  const ProfilesConfiguration before = configuration_;
  // No name typed: a generated one, as for the account made when the list runs empty.
  AnyProfile account =
      name.empty() ? offline::generate_free_profile() : offline::new_free_profile(std::move(name));
  configuration_.current_profile = records::unique_id_of(account);
  configuration_.accounts.push_back(account);
  save_locked(before, OnSaveFailure::Undo);
  emit_account(events_, "profile:created", account);
  emit_account(events_, "profile:current", account);
}

void AccountList::rename_free_account(const Uuid& id, std::string new_name) {
  std::lock_guard lock(mutex_);
  for (const AnyProfile& p : configuration_.accounts) {
    // The account's own record is skipped, so renaming it to the name it already has is not a
    // clash.
    if (records::unique_id_of(p) != id && records::username_of(p) == new_name) {
      throw AccountsError(std::string(kNameTaken));
    }
  }
  const ProfilesConfiguration before = configuration_;
  auto it = std::ranges::find_if(
      configuration_.accounts, [&](const AnyProfile& p) { return records::unique_id_of(p) == id; });
  if (it == configuration_.accounts.end()) throw AccountsError(std::string(kAccountNotFound));
  // Only the free alternative can be renamed; an id of another account kind ends in kCannotRename.
  // Nothing has been edited up to here, so these throws need no rollback.
  auto* offline = std::get_if<records::FreeProfile>(&*it);
  if (offline == nullptr) throw AccountsError(std::string(kCannotRename));
  offline->username = std::move(new_name);
  save_locked(before, OnSaveFailure::Undo);
}

void AccountList::select_profile(const std::optional<Uuid>& id) {
  std::lock_guard lock(mutex_);
  const ProfilesConfiguration before = configuration_;
  if (id) {
    configuration_.current_profile = *id;
  } else {
    if (configuration_.accounts.empty()) throw AccountsError(std::string(kNoAccountsToSelect));
    configuration_.current_profile = records::unique_id_of(configuration_.accounts.front());
  }
  save_locked(before, OnSaveFailure::Undo);
  // Looked up again after the save because an explicit id is stored without a search; when it
  // matches no account, nothing is announced.
  const AnyProfile* selected = find_locked(configuration_.current_profile);
  if (selected != nullptr && events_ != nullptr) {
    events_->emit("profile:current", serde::to_json(records::page_view(*selected)));
  }
}

void AccountList::swap_accounts(std::uint64_t first, std::uint64_t second) {
  std::lock_guard lock(mutex_);
  const std::size_t size = configuration_.accounts.size();
  // Indices are zero-based positions: with two accounts, 0 and 1 pass while 0 and 2 are refused,
  // as 2 >= 2. A refusal is only logged, so the caller sees a normal return.
  if (first >= size || second >= size) {
    account_list_log().warn("swap_accounts: out-of-range indices {},{} (len {})", first, second,
                            size);
    return;
  }
  const ProfilesConfiguration before = configuration_;
  std::swap(configuration_.accounts[first], configuration_.accounts[second]);
  save_locked(before, OnSaveFailure::Undo);
}

// Uses a unique_lock because the lock has to be released before the product callback runs, which
// leaves that callback free to use the list. The order is erase, refill, repair the current id,
// save, announce, call back; a failed save throws and skips the last two.
RemoveOutcome AccountList::remove_account(const Uuid& id) {
  std::unique_lock lock(mutex_);
  const ProfilesConfiguration before = configuration_;
  RemoveOutcome outcome;
  auto& accounts = configuration_.accounts;
  // Must be determined before the erase, while the record can still be inspected.
  outcome.removed_product_account = std::ranges::any_of(accounts, [&](const AnyProfile& p) {
    return holds<FernwickProfile>(p) && records::unique_id_of(p) == id;
  });
  std::erase_if(accounts, [&](const AnyProfile& p) { return records::unique_id_of(p) == id; });
  // Refilling before the current id is checked guarantees that accounts.front() exists below.
  if (accounts.empty()) accounts.emplace_back(offline::generate_free_profile());
  const bool current_gone = find_locked(configuration_.current_profile) == nullptr;
  if (current_gone) configuration_.current_profile = records::unique_id_of(accounts.front());
  save_locked(before, OnSaveFailure::Undo);
  if (current_gone && events_ != nullptr) {
    // A failed announcement is caught here so that the product callback and the returned outcome
    // still follow the saved removal.
    try {
      events_->emit("profile:current", serde::to_json(records::page_view(accounts.front())));
    } catch (const std::exception& failure) {
      account_list_log().warn("Failed to set current profile after account removal: {}",
                              failure.what());
    }
  }
  lock.unlock();
  if (outcome.removed_product_account && on_product_account_removed_) on_product_account_removed_();
  return outcome;
}

void AccountList::add_microsoft_account(MicrosoftProfile account) {
  std::lock_guard lock(mutex_);
  account_list_log().debug("add_microsoft_account: {}", records::diagnostic_text(account));
  const ProfilesConfiguration before = configuration_;
  // Only Microsoft records are matched, so an account of another kind with the same id stays in
  // the list.
  std::erase_if(configuration_.accounts, [&](const AnyProfile& p) {
    return holds<MicrosoftProfile>(p) && records::unique_id_of(p) == account.unique_id;
  });
  // The id is read before the account is moved into the list on the next step.
  configuration_.current_profile = account.unique_id;
  configuration_.accounts.emplace_back(std::move(account));
  save_locked(before, OnSaveFailure::Undo);
  // The new account was appended last and the lock is still held, so back() is that account.
  emit_account(events_, "profile:created", configuration_.accounts.back());
  emit_account(events_, "profile:current", configuration_.accounts.back());
}

// `change` edits the stored record directly, under the lock, and only the first match is touched.
// No copy for a rollback is made, because the edit is kept even when saving fails.
bool AccountList::update_microsoft_account(const Uuid& id,
                                           const std::function<void(MicrosoftProfile&)>& change) {
  std::lock_guard lock(mutex_);
  for (AnyProfile& p : configuration_.accounts) {
    auto* microsoft = std::get_if<MicrosoftProfile>(&p);
    if (microsoft == nullptr || microsoft->unique_id != id) continue;
    change(*microsoft);
    save_locked(configuration_, OnSaveFailure::Keep);
    return true;
  }
  return false;
}

void AccountList::add_played_time(
    const Uuid& id, const std::function<std::int64_t(std::int64_t total)>& new_total) {
  std::lock_guard lock(mutex_);
  for (AnyProfile& account : configuration_.accounts) {
    if (records::unique_id_of(account) != id) continue;
    // The generic lambda serves every account kind, so each alternative of AnyProfile must have
    // played_time and last_played. With 3600 stored and a new_total that adds 600, the record
    // becomes 4200 and 4200 is returned for the event.
    const std::int64_t total = std::visit(
        [&](auto& p) {
          p.played_time = new_total(p.played_time);
          p.last_played = records::now_utc();
          return p.played_time;
        },
        account);
    // The payload is a JSON array written by hand, the id as a string and the total as a number,
    // such as ["<id>",4200]. It is emitted before the save, so the page gets the new total even if
    // writing the file fails.
    if (events_ != nullptr)
      events_->emit("profile:played_time", fmt::format("[\"{}\",{}]", id.to_string(), total));
    save_locked(configuration_, OnSaveFailure::Keep);
    return;
  }
}

// Works on a bare vector and takes no lock; a caller that passes a shared list must guard it. A
// match by id is updated field by field, which leaves its position and its other fields alone.
// Without a match, all product accounts are erased before the new one is appended, so at most one
// remains and it is the last element.
bool upsert_fernwick_profile(std::vector<AnyProfile>& accounts, FernwickProfile profile) {
  for (AnyProfile& p : accounts) {
    auto* stored = std::get_if<FernwickProfile>(&p);
    if (stored == nullptr || stored->unique_id != profile.unique_id) continue;
    stored->username = std::move(profile.username);
    stored->email = std::move(profile.email);
    stored->session = std::move(profile.session);
    return false;
  }
  std::erase_if(accounts, [](const AnyProfile& p) { return holds<FernwickProfile>(p); });
  accounts.emplace_back(std::move(profile));
  return true;
}

void AccountList::store_fernwick_profile(FernwickProfile profile) {
  std::lock_guard lock(mutex_);
  const ProfilesConfiguration before = configuration_;
  // Copied now because `profile` is moved from in the next statement.
  const Uuid id = profile.unique_id;
  const bool added = upsert_fernwick_profile(configuration_.accounts, std::move(profile));
  // Only an added account becomes current; refreshing a stored one leaves the user's selection as
  // it is.
  if (added) configuration_.current_profile = id;
  save_locked(before, OnSaveFailure::Undo);
  if (!added) return;
  // The upsert appends what it adds, so back() is the new product account.
  emit_account(events_, "profile:created", configuration_.accounts.back());
  emit_account(events_, "profile:current", configuration_.accounts.back());
}

bool AccountList::update_fernwick_session(const Uuid& id, const records::FernwickSession& session) {
  std::lock_guard lock(mutex_);
  for (AnyProfile& p : configuration_.accounts) {
    auto* product = std::get_if<FernwickProfile>(&p);
    if (product == nullptr || product->unique_id != id) continue;
    product->session = session;
    save_locked(configuration_, OnSaveFailure::Keep);
    return true;
  }
  return false;
}

bool AccountList::remove_fernwick_profile() {
  std::lock_guard lock(mutex_);
  auto& accounts = configuration_.accounts;
  if (std::ranges::none_of(accounts, holds<FernwickProfile>)) return false;
  std::erase_if(accounts, holds<FernwickProfile>);
  const AnyProfile* newly_current = nullptr;
  // The current id is replaced only when its account is gone and another remains. Unlike
  // remove_account, a list that ends up empty is not refilled here.
  if (!accounts.empty() && find_locked(configuration_.current_profile) == nullptr) {
    configuration_.current_profile = records::unique_id_of(accounts.front());
    newly_current = &accounts.front();
  }
  // Keep never reassigns configuration_, so newly_current still points at a live element when it
  // is emitted below.
  save_locked(configuration_, OnSaveFailure::Keep);
  if (newly_current != nullptr) emit_account(events_, "profile:current", *newly_current);
  if (events_ != nullptr) events_->emit("profile:removed", "null");
  return true;
}

}  // namespace fernwick::accounts
