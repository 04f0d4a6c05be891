// GRAYSET and HUESET, as QUARLEX runs them at start-up: at once, silent, successful.
#include <gtest/gtest.h>

#include "../branchx/run_program.h"

TEST(DisplaySetup, ReturnsAtOncePrintingNothing) {
  for (const char* name : {"grayset", "hueset"}) {
    kittest::Result r = kittest::runProgram(std::string(QX_LIBEXEC_DIR "/") + name, {});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "") << name;
    r = kittest::runProgram(std::string(QX_LIBEXEC_DIR "/") + name, {"--help"});
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << name;
  }
}
