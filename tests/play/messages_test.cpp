// What the table takes from a page or a script before it uses any of it.
#include <gtest/gtest.h>

#include "play/messages.h"
#include "web/messages.h"

using namespace quarlo::play;
using namespace quarlo::web;

// Calls the reader, the move and tell checks and the token functions directly, and checks the
// verdict and, for the reader's refusals, the exact wording of the reason. A reader call fills a
// map of fields and a reason string. The tests share no state, so they can run in any order.
TEST(PlayMessages, ObjectsOfStringsAreRead) {
  std::map<std::string, std::string> f;
  std::string why;
  ASSERT_TRUE(read_message(" { \"type\" : \"move\",\n\"move\":\"e2e4\" } ", f, why)) << why;
  EXPECT_EQ(f.size(), 2u);
  EXPECT_EQ(f["move"], "e2e4");
  // The map still holds two fields here, so the check below passes only if the reader drops what
  // the earlier call left.
  ASSERT_TRUE(read_message("{}", f, why)) << why;
  EXPECT_TRUE(f.empty());
  // Escapes, a character beyond the first plane as a surrogate pair.
  ASSERT_TRUE(read_message(R"({"text":"a\"b\\c\/d\u00e9\ud83d\ude00\n"})", f, why)) << why;
  EXPECT_EQ(f["text"], "a\"b\\c/d\xc3\xa9\xf0\x9f\x98\x80\n");
}

TEST(PlayMessages, AnythingElseIsRefusedWithItsReason) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "the message is no JSON object"},
      {"[\"move\"]", "the message is no JSON object"},
      {"{\"move\":1}", "\"move\" needs a string value"},
      {"{\"move\":{\"a\":\"b\"}}", "\"move\" needs a string value"},
      {"{\"a\":\"1\",\"a\":\"2\"}", "\"a\" is given twice"},
      {"{\"a\":\"1\"} x", "text after the JSON object"},
      {"{\"a\":\"1\",}", "a string was expected"},
      {"{\"a\" \"1\"}", "a \":\" was expected after \"a\""},
      {"{\"a\":\"1\" \"b\":\"2\"}", "a \",\" or \"}\" was expected"},
      {"{\"a\":\"1", "a string without its closing quote"},
      {"{\"a\x01\":\"1\"}", "a control character in a string"},
      {"{\"\\x\":\"1\"}", "a bad escape in a string"},
      {"{\"\\u12\":\"1\"}", "a bad \\u escape"},
      {"{\"\\ud800x\":\"1\"}", "a lone surrogate in a \\u escape"},
      {"{\"\\udc00\":\"1\"}", "a lone surrogate in a \\u escape"},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> f;
    std::string why;
    EXPECT_FALSE(read_message(c.text, f, why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
  std::map<std::string, std::string> f;
  std::string why;
  // Six bytes before the run of x and two after it put the message 8 over MAX_MESSAGE.
  EXPECT_FALSE(read_message("{\"a\":\"" + std::string(MAX_MESSAGE, 'x') + "\"}", f, why));
  EXPECT_EQ(why, "the message is longer than 4096 bytes");
}

TEST(PlayMessages, MovesAndTellsHaveTheirShapes) {
  for (const char* m : {"e2e4", "e7e8q", "a2a1n", "N@f3", "P@h8", "Q@a1"}) EXPECT_TRUE(move_shape(m)) << m;
  // Promotion letters are lower case and drop letters upper case, a king is neither, and nothing
  // may follow the move, not even a newline.
  for (const char* m : {"", "e2", "e2e9", "i2e4", "e7e8k", "e7e8Q", "n@f3", "K@f3", "N@f9", "e2e4 ", "e2e4\n",
                        "e2e4q5", "Nf3"})
    EXPECT_FALSE(move_shape(m)) << m;
  std::string why;
  // The two bytes of the accented letter are negative where char is signed, and must not count as
  // control characters.
  EXPECT_TRUE(tell_text("need n \xc3\xa9", why));
  EXPECT_FALSE(tell_text("", why));
  EXPECT_FALSE(tell_text("sit\nresign", why));
  EXPECT_EQ(why, "the message holds a control character");
  EXPECT_FALSE(tell_text("sit\rresign", why));
  EXPECT_FALSE(tell_text(std::string(MAX_TELL + 1, 'x'), why));
  EXPECT_TRUE(tell_text(std::string(MAX_TELL, 'x'), why));
}

TEST(PlayMessages, TokensAreRandomAndComparedWhole) {
  std::string a, b;
  ASSERT_TRUE(random_token(a));
  ASSERT_TRUE(random_token(b));
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(same_token(a, a));
  EXPECT_FALSE(same_token(a.substr(0, 31), a));
  EXPECT_FALSE(same_token(a + "0", a));
  EXPECT_FALSE(same_token("", a));
  // Two empty strings are equal, yet refused: an empty token matches nothing.
  EXPECT_FALSE(same_token("", ""));
}
