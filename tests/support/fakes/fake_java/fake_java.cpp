// A stand-in for a Java executable: it appends its arguments to "<itself>.log", sets FW_WRAPPED
// to the first line of "<itself>.mark" when there is one (the fake game records it, so a test
// sees which Java started it), and runs the machine's JDK with the same arguments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const std::string self = argv[0];
  {
    std::ofstream log(self + ".log", std::ios::app);
    for (int i = 1; i < argc; ++i) log << (i > 1 ? " " : "") << argv[i];
    log << '\n';
  }
  std::ifstream mark_file(self + ".mark");
  std::string mark;
  std::getline(mark_file, mark);
  if (!mark.empty()) ::setenv("FW_WRAPPED", mark.c_str(), 1);
  static char real[] = FERNWICK_REAL_JAVA;
  argv[0] = real;
  ::execv(real, argv);
  std::perror(real);
  return 127;
}
