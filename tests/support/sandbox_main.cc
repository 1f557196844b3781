// The main function of tests that need interfaces, ports or servers: it starts the test program
// over inside scripts/sandbox.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> command(argv, argv + argc + 1);
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv("TSW_SANDBOX") || GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  if (geteuid() != 0) {
    std::fputs("These tests make network namespaces, which takes root.\n", stderr);
    return 1;
  }
  char sandbox[] = TSW_SOURCE_DIR "/scripts/sandbox";
  command.insert(command.begin(), sandbox);
  execv(sandbox, command.data());
  std::perror(sandbox);
  return 1;
}
