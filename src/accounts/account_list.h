#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/records/account_records.h"
#include "accounts/records/page_view.h"
#include "core/error.h"
#include "core/event_sink.h"
#include "core/set_once.h"

namespace fernwick::accounts {

using records::AnyProfile;
using records::FernwickProfile;
using records::MicrosoftProfile;
using records::ProfilesConfiguration;
using records::Uuid;

/// Failure of an account operation; the text is what the page is answered.
class AccountsError : public Error {
 public:
  using Error::Error;
};

inline constexpr std::string_view kNameTaken = "Аккаунт с таким именем уже существует";
inline constexpr std::string_view kAccountNotFound = "Аккаунт не найден";
inline constexpr std::string_view kCannotRename = "Нельзя переименовать Microsoft аккаунт";
inline constexpr std::string_view kNoCurrentAccount = "No account is currently selected";
inline constexpr std::string_view kNoAccountsToSelect = "No accounts available to select";

/// Writes the whole configuration to its file; throws fernwick::Error with the failure's text.
using SaveConfiguration = std::function<void(const ProfilesConfiguration&)>;

/// What remove_account did.
struct RemoveOutcome {
  bool removed_product_account = false;
};

/// The account list and the current account (profiles.json in memory) behind one lock. Every
/// change is saved while the lock is held; a change whose save fails is undone and its failure
/// answered, except the token write-backs, which stay in memory (a redeemed refresh token must
/// not be lost) and log their failure. Events go to `events` (null drops them); the lock is
/// held while they are emitted, never across a request.
class AccountList {
 public:
  /// `on_product_account_removed` runs (outside the lock) when remove_account took the product
  /// account, so the co-op part and the page hear of it.
  AccountList(ProfilesConfiguration configuration, SaveConfiguration save, EventSink* events,
              std::function<void()> on_product_account_removed = {});

  AccountList(const AccountList&) = delete;
  AccountList& operator=(const AccountList&) = delete;

  [[nodiscard]] ProfilesConfiguration snapshot() const;
  [[nodiscard]] bool name_exists(std::string_view name) const;
  [[nodiscard]] std::vector<records::AccountView> page_accounts() const;
  /// A full copy (tokens included) of the current account. Throws AccountsError kNoCurrentAccount.
  [[nodiscard]] AnyProfile current_profile() const;
  [[nodiscard]] std::optional<AnyProfile> find(const Uuid& id) const;
  [[nodiscard]] std::optional<MicrosoftProfile> find_microsoft(const Uuid& id) const;
  [[nodiscard]] std::optional<FernwickProfile> find_fernwick() const;

  /// Adds an offline account with this name (an empty one: a generated "Fernling_" name), makes
  /// it current and announces it with profile:created and profile:current. A name any account
  /// has fails with kNameTaken.
  void add_free_account(std::string name);
  void rename_free_account(const Uuid& id, std::string new_name);
  /// Stores `id` (or the first account's id when none) as current and announces the account
  /// with profile:current.
  void select_profile(const std::optional<Uuid>& id);
  void swap_accounts(std::uint64_t first, std::uint64_t second);
  /// Removes every account with this id; refills an empty list with a generated offline
  /// account. The current account stays unless it was removed; then the first account becomes
  /// current and is announced.
  RemoveOutcome remove_account(const Uuid& id);
  /// Replaces any Microsoft account with the same id, appends this one, makes it current,
  /// announces it with profile:created and profile:current.
  void add_microsoft_account(MicrosoftProfile account);

  /// Runs `change` on the stored Microsoft account with this id and saves; false (nothing
  /// saved) when no such account is stored. A failed save is logged, the change kept.
  bool update_microsoft_account(const Uuid& id,
                                const std::function<void(MicrosoftProfile&)>& change);

  /// Credits a finished game session to the account that started it (whichever is current
  /// now): its play time becomes `new_total` of the stored one (the caller's addition, which
  /// holds at the largest total instead of wrapping), last_played is set, profile:played_time
  /// [id, total] is emitted and the list saved. Nothing happens when the account is gone.
  void add_played_time(const Uuid& id,
                       const std::function<std::int64_t(std::int64_t total)>& new_total);

  /// Puts the product account into the list: the stored one with the same id takes the new
  /// name, e-mail and session and keeps its play time and dates (silently); otherwise every
  /// product account is replaced by this one, which becomes current and is announced.
  void store_fernwick_profile(FernwickProfile profile);
  /// Replaces only the session of the stored product account with this id; false when it is
  /// gone. A failed save is logged, the change kept.
  bool update_fernwick_session(const Uuid& id, const records::FernwickSession& session);
  /// Removes the product account; when the current account went with it the first remaining
  /// one becomes current (profile:current), then profile:removed (null). False when there was none.
  bool remove_fernwick_profile();

 private:
  enum class OnSaveFailure { Undo, Keep };
  void save_locked(const ProfilesConfiguration& before, OnSaveFailure rule);
  void emit_account(EventSink* sink, std::string_view event, const AnyProfile& account) const;
  const AnyProfile* find_locked(const Uuid& id) const;

  mutable std::mutex mutex_;
  ProfilesConfiguration configuration_;
  SaveConfiguration save_;
  EventSink* events_;
  std::function<void()> on_product_account_removed_;
};

/// Upsert of the product account into a list (the list step of store_fernwick_profile and of
/// the adoption of identity.json): true when it was added, false when it replaced the stored one.
bool upsert_fernwick_profile(std::vector<AnyProfile>& accounts, FernwickProfile profile);

/// The account list of the running launcher (profiles.json in memory), filled once at start.
inline constinit SetOnce<AccountList> PROFILES_CONFIG{"Profiles config not initialized",
                                                      "PROFILES_CONFIG already initialized"};

}  // namespace fernwick::accounts
