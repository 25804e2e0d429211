// The start-up registry runs its steps by ascending priority, ties in registration order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zemble/init.h"

namespace {

// Names of the steps in the order they ran.
std::vector<std::string> calls;

TEST(StartupRegistry, RunsByPriorityThenRegistrationOrderAndSharesArgumentRewrites) {
  // getFuncs() is a global registry: save and empty it so only the steps below run, and put it
  // back at the end.
  auto saved = getFuncs();
  getFuncs().clear();
  calls.clear();

  int argc = 3;
  char const* args[] = {"prog", "--flag", "level", nullptr};
  char const** argv = args;
  // Static, so the captureless lambda can point argv at it.
  static char const* rewritten[] = {"prog", "level", nullptr};

  InitterRegister later([](int*, char const***) { calls.push_back("zero-a"); }, 0);
  InitterRegister first([](int* c, char const*** v) {
    calls.push_back("minus-hundred");
    *c = 2;
    *v = rewritten;
  }, -100);
  InitterRegister tie([](int* c, char const*** v) {
    // Ties with zero-a and was registered later, so it runs after it and sees the rewritten count
    // and array.
    calls.push_back("zero-b saw " + std::to_string(*c) + " " + (*v)[1]);
  }, 0);

  initProgram(&argc, &argv);
  EXPECT_EQ((std::vector<std::string>{"minus-hundred", "zero-a", "zero-b saw 2 level"}), calls);
  EXPECT_EQ(2, argc);
  EXPECT_STREQ("level", argv[1]);
  EXPECT_EQ(3u, getFuncs().size());  // running leaves the entries in place

  getFuncs() = saved;
}

TEST(StartupRegistry, EmptyRegistryLeavesArgumentsAlone) {
  auto saved = getFuncs();
  getFuncs().clear();
  int argc = 1;
  char const* args[] = {"prog", nullptr};
  char const** argv = args;
  initProgram(&argc, &argv);
  EXPECT_EQ(1, argc);
  // With no steps the argv pointer itself is unchanged, not just what it points to.
  EXPECT_EQ(args, argv);
  getFuncs() = saved;
}

}  // namespace
