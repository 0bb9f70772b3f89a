/*
 * Wraps an error twice and checks that the joined text, the innermost error and its code can all
 * be reached from the outermost one; a plain error stands for the chain of length one.
 */
#include "error.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Error, WrappingJoinsTextsKeepsTheChainReachableAndTheCode) {
  const engine::Error root(engine::ErrorCode::kLowOrderPoint, "shared secret would be all zero");
  const engine::Error middle = engine::Error::Wrap("ecdh ss1 failed", root);
  const engine::Error outer = engine::Error::Wrap("outer", middle);

  EXPECT_EQ(outer.Text(), "outer: ecdh ss1 failed: shared secret would be all zero");
  EXPECT_EQ(outer.Message(), "outer");
  ASSERT_NE(outer.Inner(), nullptr);
  EXPECT_EQ(outer.Inner()->Text(), "ecdh ss1 failed: shared secret would be all zero");
  // Addresses are compared, not texts: Root() has to refer to the innermost element of this same
  // chain, two steps down from `outer`, and not to a copy.
  EXPECT_EQ(&outer.Root(), outer.Inner()->Inner());
  EXPECT_EQ(outer.Root().Message(), "shared secret would be all zero");
  EXPECT_EQ(outer.Code(), engine::ErrorCode::kLowOrderPoint);
  EXPECT_EQ(outer.Inner()->Code(), engine::ErrorCode::kLowOrderPoint);
}

TEST(Error, PlainErrorWrapsNothing) {
  const engine::Error error(engine::ErrorCode::kMessageTooShort, "message too short");
  EXPECT_EQ(error.Text(), "message too short");
  EXPECT_EQ(error.Inner(), nullptr);
  EXPECT_EQ(&error.Root(), &error);
}

}  // namespace
