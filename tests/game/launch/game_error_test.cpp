/*
 * Holds the two texts of a GameError against one table: what() gives the message and debug_text()
 * the kind's name with its detail in quotes.
 */
#include "game/launch/game_error.h"

#include <gtest/gtest.h>

namespace fernwick::game::launch {
namespace {

TEST(GameErrorTest, TextsAndDebugForms) {
  struct Case {
    GameError error;
    const char* text;
    const char* debug;
  };
  // A kind without a detail has a fixed text, kMissingData puts a prefix before the detail, and
  // the other three return the detail as it is. Only the debug form escapes quotes and line
  // breaks.
  const Case cases[] = {
      {GameError(GameErrorKind::kUnknownError), "An unexpected error has ocurred.", "UnknownError"},
      {GameError(GameErrorKind::kMissingData, "main window"),
       "Required data is missing: main window", "MissingData(\"main window\")"},
      {GameError(GameErrorKind::kLocalized, "game.error.authlibUnavailable"),
       "game.error.authlibUnavailable", "Localized(\"game.error.authlibUnavailable\")"},
      // "Any error" alone would tell the user nothing.
      {GameError(GameErrorKind::kAnyError, "VisualVM: checksum mismatch"),
       "VisualVM: checksum mismatch", "AnyError(\"VisualVM: checksum mismatch\")"},
      {GameError(GameErrorKind::kClientDownloaderError, "Verification failed for a: \"x\"\n"),
       "Verification failed for a: \"x\"\n",
       "ClientDownloaderError(\"Verification failed for a: \\\"x\\\"\\n\")"},
  };
  for (const auto& c : cases) {
    // STREQ compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(c.error.what(), c.text);
    EXPECT_EQ(c.error.debug_text(), c.debug);
  }
}

}  // namespace
}  // namespace fernwick::game::launch
