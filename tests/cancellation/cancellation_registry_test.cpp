/*
 * Registers operations under string ids, cancels them by id and checks what their tokens report. A
 * cancel marks the token of the id's current entry but keeps the entry; unregistering with that
 * same token removes the entry and closes the token. The last test uses the free functions and the
 * scoped CancelRegistration, which work on one registry shared by the process.
 */
#include "cancellation/cancellation_registry.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace fernwick::cancellation {
namespace {

TEST(CancellationRegistryTest, EntryLivesFromRegisterToUnregisterAndSurvivesCancels) {
  CancellationRegistry registry;
  EXPECT_FALSE(registry.has_active_operations());
  auto token = registry.register_operation("modpack-1");
  EXPECT_TRUE(registry.has_active_operations());
  EXPECT_FALSE(token.is_cancelled());

  registry.cancel("modpack-1");
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(registry.has_active_operations());
  EXPECT_FALSE(token.is_closed());

  registry.unregister_operation("modpack-1", token);
  EXPECT_FALSE(registry.has_active_operations());
  EXPECT_TRUE(token.is_closed());
  EXPECT_TRUE(token.is_cancelled()) << "a finished operation's token keeps its last value";
}

TEST(CancellationRegistryTest, CancelOfAnUnknownIdChangesNothing) {
  CancellationRegistry registry;
  auto token = registry.register_operation("AbC");
  // Near misses in case and trailing space, plus an empty id: ids match exactly.
  for (const char* id : {"abc", "ABC", "AbC ", "", "other"}) {
    registry.cancel(id);
    EXPECT_FALSE(token.is_cancelled()) << '"' << id << '"';
  }
  registry.unregister_operation("AbC", token);
  registry.cancel("AbC");
  EXPECT_FALSE(token.is_cancelled());
  EXPECT_FALSE(registry.has_active_operations()) << "a cancel must not create an entry";
}

TEST(CancellationRegistryTest, SecondRegistrationReplacesTheFirst) {
  CancellationRegistry registry;
  auto first = registry.register_operation("project-42");
  auto second = registry.register_operation("project-42");
  // The replaced token is closed but not cancelled, so its holder can tell the two apart.
  EXPECT_TRUE(first.is_closed());
  EXPECT_FALSE(second.is_closed());

  registry.cancel("project-42");
  EXPECT_FALSE(first.is_cancelled());
  EXPECT_TRUE(second.is_cancelled());
}

TEST(CancellationRegistryTest, EarlierOwnerOfAReusedIdCannotRemoveTheNewerEntry) {
  CancellationRegistry registry;
  auto first = registry.register_operation("project-42");
  auto second = registry.register_operation("project-42");

  // The id matches but the token belongs to the replaced entry, so nothing is removed. Matching by
  // id alone would leave the second operation impossible to cancel.
  registry.unregister_operation("project-42", first);
  EXPECT_TRUE(registry.has_active_operations());
  registry.cancel("project-42");
  EXPECT_TRUE(second.is_cancelled()) << "the newer operation must stay cancellable";

  registry.unregister_operation("project-42", second);
  EXPECT_FALSE(registry.has_active_operations());
}

TEST(CancellationRegistryTest, ProcessRegistryAndScopedRegistration) {
  // This registry outlives the test, so an entry left behind by other code in the process would
  // fail this line.
  EXPECT_FALSE(has_active_operations());
  try {
    CancelRegistration registration("import-1");
    EXPECT_TRUE(has_active_operations());
    cancel_operation("import-1");
    EXPECT_TRUE(registration.token().is_cancelled());
    // Leaves the scope by exception, so the destructor of registration has to remove the entry.
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(has_active_operations()) << "an operation that threw must not stay registered";

  // Without the scoped object the caller has to pair the two calls and keep the token for the
  // second.
  auto token = register_cancellation("import-2");
  unregister_cancellation("import-2", token);
  EXPECT_FALSE(has_active_operations());
}

}  // namespace
}  // namespace fernwick::cancellation
