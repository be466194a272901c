#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::game::java::test {

/// What a fake `java` does when run with -version.
struct FakeJava {
  std::string err;  ///< written to standard error, byte for byte
  std::string out;  ///< written to standard output
  int exit_code = 0;
  bool hangs = false;  ///< sleeps far past any probe time limit instead of exiting
  bool executable = true;
};

/// Writes <home>/bin/java as a small shell script behaving as `fake` says (its texts are kept in
/// files beside it, so they reach the streams unchanged) and answers its path.
std::filesystem::path write_fake_java(const std::filesystem::path& home, const FakeJava& fake);

/// The -version texts of a few real builds.
inline constexpr std::string_view kTemurin21 =
    "openjdk version \"21.0.1\" 2023-10-17 LTS\n"
    "OpenJDK Runtime Environment Temurin-21.0.1+12 (build 21.0.1+12-LTS)\n"
    "OpenJDK 64-Bit Server VM Temurin-21.0.1+12 (build 21.0.1+12-LTS, mixed mode, sharing)\n";
inline constexpr std::string_view kCorretto21 =
    "openjdk version \"21.0.1\" 2023-10-17 LTS\n"
    "OpenJDK Runtime Environment Corretto-21.0.1.12.1 (build 21.0.1+12-LTS)\n"
    "OpenJDK 64-Bit Server VM Corretto-21.0.1.12.1 (build 21.0.1+12-LTS, mixed mode, sharing)\n";
inline constexpr std::string_view kZulu17 =
    "openjdk version \"17.0.9\" 2023-10-17 LTS\n"
    "OpenJDK Runtime Environment Zulu17.46+19-CA (build 17.0.9+8-LTS)\n"
    "OpenJDK 64-Bit Server VM Zulu17.46+19-CA (build 17.0.9+8-LTS, mixed mode, sharing)\n";
inline constexpr std::string_view kOracle8 =
    "java version \"1.8.0_381\"\n"
    "Java(TM) SE Runtime Environment (build 1.8.0_381-b09)\n"
    "Java HotSpot(TM) 64-Bit Server VM (build 25.381-b09, mixed mode)\n";
inline constexpr std::string_view kOracle8Client32 =
    "java version \"1.8.0_202\"\n"
    "Java(TM) SE Runtime Environment (build 1.8.0_202-b08)\n"
    "Java HotSpot(TM) Client VM (build 25.202-b08, mixed mode)\n";

}  // namespace fernwick::game::java::test
