/*
 * Feeds literal -version texts to the parsing functions, with no process started. The major
 * version takes two steps: the version is cut out from between its quotes, then the number is read
 * from it; the vendor is worked out separately from the whole text. Unusable input gives an empty
 * optional, an empty string, 0 or "Unknown", depending on the function. Each test walks a table
 * and attaches the input to a failed check, so a new case is one more row.
 */
#include "game/java/java_version_output.h"

#include <gtest/gtest.h>

namespace fernwick::game::java {
namespace {

TEST(JavaVersionOutputTest, VersionIsTheTextBetweenTheMarkerAndTheNextQuote) {
  struct Case {
    const char* output;
    // An empty version between two quotes is still a version, while a missing marker or closing
    // quote gives nullopt; the optional keeps the two apart.
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"java version \"1.8.0_381\"\nJava(TM) SE Runtime Environment", "1.8.0_381"},
      {"openjdk version \"21.0.1\" 2023-10-17\n", "21.0.1"},
      {"openjdk version \"\" 2023-10-17", ""},
      {"openjdk version 21.0.1", std::nullopt},
      {"openjdk version \"21.0.1", std::nullopt},
      {"", std::nullopt},
      // The first marker wins, even when a later line names another version.
      {"a version \"17\" then version \"21\"", "17"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_java_version(c.output), c.version) << c.output;
    // This form returns a plain string, so a missing version and an empty one both come out as "".
    EXPECT_EQ(java_version_from_output(c.output), c.version.value_or("")) << c.output;
  }
}

TEST(JavaVersionOutputTest, MajorVersionReadsTheFirstNumberOrTheSecondAfterOne) {
  struct Case {
    const char* version;
    int major;
  };
  // A leading 1 hands over to the second number: 1.8.0_392 gives 8, and 1 alone gives 0. Numbers
  // above 255 give 0, as 255.1 and 256.1 show at the boundary. A leading + is accepted, but an
  // underscore right after the first number is not: 17_1.2 gives 0.
  const Case cases[] = {
      {"1.8.0_392", 8}, {"17.0.9", 17}, {"21", 21},  {"1", 0},      {"", 0},       {"+17.0.1", 17},
      {"255.1", 255},   {"256.1", 0},   {"1.9", 9},  {"1.x", 0},    {"17_1.2", 0}, {"-ea", 0},
      {"+", 0},         {"1.-ea", 0},   {"x-ea", 0}, {"256-ea", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(java_major_version(c.version), c.major) << c.version;
  }
}

// Early-access, self-built and distribution builds carry a suffix after the number; the major
// version is the number before it, as the first line of their -version output gives it.
TEST(JavaVersionOutputTest, MajorVersionOfBuildsWithASuffixIsTheNumberBeforeIt) {
  struct Case {
    const char* output;
    int major;
  };
  const Case cases[] = {
      {"openjdk version \"13-ea\" 2019-09-17\n"
       "OpenJDK Runtime Environment (build 13-ea+33)\n"
       "OpenJDK 64-Bit Server VM (build 13-ea+33, mixed mode, sharing)\n",
       13},
      {"openjdk version \"22-ea\" 2024-03-19\n"
       "OpenJDK Runtime Environment (build 22-ea+27-2262)\n"
       "OpenJDK 64-Bit Server VM (build 22-ea+27-2262, mixed mode, sharing)\n",
       22},
      {"openjdk version \"17-internal\" 2021-09-14\n"
       "OpenJDK Runtime Environment (build 17-internal+0-adhoc.root.jdk)\n"
       "OpenJDK 64-Bit Server VM (build 17-internal+0-adhoc.root.jdk, mixed mode)\n",
       17},
      {"java version \"9-ea\"\n"
       "Java(TM) SE Runtime Environment (build 9-ea+170)\n"
       "Java HotSpot(TM) 64-Bit Server VM (build 9-ea+170, mixed mode)\n",
       9},
      {"openjdk version \"9-Debian\"\n"
       "OpenJDK Runtime Environment (build 9-Debian+0-9b181-4)\n"
       "OpenJDK 64-Bit Server VM (build 9-Debian+0-9b181-4, mixed mode)\n",
       9},
      {"openjdk version \"1.8.0-internal\"\n"
       "OpenJDK Runtime Environment (build 1.8.0-internal-root_2017_01_01_00_00-b00)\n",
       8},
      {"openjdk version \"21+35\" 2023-09-19\n"
       "OpenJDK Runtime Environment (build 21+35-2513)\n",
       21},
      {"openjdk version \"11.0.21\" 2023-10-17\n"
       "OpenJDK Runtime Environment (build 11.0.21+9-post-Ubuntu-0ubuntu122.04)\n",
       11},
  };
  for (const auto& c : cases) {
    // Both steps are chained here, so the suffix must pass through the first: 13-ea is cut out
    // whole and only then read as 13.
    EXPECT_EQ(java_major_version(java_version_from_output(c.output)), c.major) << c.output;
  }
}

TEST(JavaVersionOutputTest, VendorFollowsTheFirstLineAndTheBuildNames) {
  struct Case {
    const char* output;
    const char* vendor;
  };
  // The order of the rules matters where names overlap: Zulu beats Corretto in one text, and
  // Java(TM) on the first line beats IBM on the second. Plain OpenJDK is the answer when the first
  // line says openjdk and no known build name follows. Red Hat is matched in lower case too.
  const Case cases[] = {
      {"", "Unknown"},
      {"java version \"1.8.0_381\"\nJava(TM) SE Runtime Environment (build 1.8.0_381-b09)",
       "Oracle"},
      {"openjdk version \"21.0.1\" 2023-10-17 LTS\nOpenJDK Runtime Environment Temurin-21.0.1+12",
       "Eclipse Adoptium"},
      {"openjdk version \"21.0.1\" 2023-10-17\nOpenJDK 64-Bit Server VM (build 21.0.1+12)",
       "OpenJDK"},
      {"OpenJDK version \"17\"\nMicrosoft-8035246", "Microsoft"},
      {"openjdk version \"17\"\nZulu17.44+15-CA Corretto", "Azul Zulu"},
      {"openjdk version \"17\"\nCorretto-17.0.9.8.1", "Amazon Corretto"},
      {"openjdk version \"17\"\nGraalVM CE 17.0.9", "GraalVM"},
      {"openjdk version \"11\"\nRed Hat, Inc.", "Red Hat"},
      {"openjdk version \"11\"\nbuilt by red hat", "Red Hat"},
      {"openjdk version \"17\"\nBellSoft Liberica", "BellSoft Liberica"},
      {"openjdk version \"17\"\nEclipse Adoptium", "Eclipse Adoptium"},
      // Only the first line decides the OpenJDK branch.
      {"some vm\nopenjdk Temurin", "Unknown"},
      {"something\nIBM J9 VM Semeru", "IBM Semeru"},
      {"Java(TM) build\nIBM", "Oracle"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(java_vendor_of(c.output), c.vendor) << c.output;
  }
}

}  // namespace
}  // namespace fernwick::game::java
