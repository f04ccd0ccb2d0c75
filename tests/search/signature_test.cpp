// The engine's signature must match the one recorded in bench/: the same
// trees searched, the same moves counted.
#include <gtest/gtest.h>

#include "signature.h"
#include "support/files.h"

TEST(Signature, MatchesTheRecordedOne) {
  const std::string expected = quarlo_test::read_file(std::string(QUARLO_TEST_DIR) + "/../bench/signature.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(quarlo::engine_signature(), expected);
}

TEST(Signature, TheStrongModeMatchesItsRecordedOne) {
  const std::string expected =
      quarlo_test::read_file(std::string(QUARLO_TEST_DIR) + "/../bench/strong_signature.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(quarlo::strong_signature(), expected);
}
