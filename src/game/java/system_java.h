#pragma once

#include <string>

namespace fernwick::game::java {

/// The machine's own Java: JAVA_HOME/bin/java when it is there, else `java` from PATH. It stands
/// in where no runtime is published for this machine.
std::string default_java_executable();

}  // namespace fernwick::game::java
