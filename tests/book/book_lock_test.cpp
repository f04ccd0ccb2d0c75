// The binary book while another process holds its writer lock, as another
// engine learning from the same game in the same directory does: learning
// waits a little for it, a probe waits less, and the book stays whole.
#include <gdbm.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "book_test_support.h"
#include "support/session.h"

using quarlo_test::Session;

namespace {

// Built-in sizes; the eighth line switches learning from results on.
constexpr const char* LEARNING_RC = "300000\n200000\n200000\n0\n0\n1\n0\n1\n";

std::string fixture_book() {
  quarlo_test::TempDir dir;
  const std::string pgn = quarlo::testing_books::fixture("games.pgn");
  quarlo_test::SessionResult r = quarlo_test::run_session("book\n" + pgn + "\n1000003\nquit\n", dir);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  return dir.read("zbook.bin");
}

// The writer lock of another process, for as long as the object lives.
class HeldBook {
 public:
  explicit HeldBook(const std::string& path) : db_(gdbm_open(path.c_str(), 0, GDBM_WRITER, 0, nullptr)) {}
  ~HeldBook() { release(); }
  bool held() const { return db_ != nullptr; }
  void release() {
    if (db_) gdbm_close(db_);
    db_ = nullptr;
  }

 private:
  GDBM_FILE db_;
};

// The engine plays White's first move from the binary book.
void play_book_move(Session& s) {
  for (const char* line : {"xboard", "new", "st 1", "go"}) s.send(line);
  ASSERT_TRUE(s.wait_for("(Book Move)\n")) << s.output();
  ASSERT_TRUE(s.wait_for("move ")) << s.output();
}

TEST(BookLock, LearningWaitsForTheLockForTwoSecondsAtMost) {
  const std::string book = fixture_book();
  ASSERT_FALSE(book.empty());
  for (int held_ms : {1000, 3000}) {
    Session s({{"zbook.bin", book}, {"Quarlo.rc", LEARNING_RC}});
    play_book_move(s);
    const std::string path = s.dir() + "/zbook.bin";
    const std::map<uint32_t, uint32_t> before = quarlo::testing_books::book_records(path.c_str());
    ASSERT_FALSE(before.empty());
    HeldBook other(path);
    ASSERT_TRUE(other.held());
    s.send("result 1-0 {White mates}");
    if (held_ms < 2000) {
      usleep(static_cast<useconds_t>(held_ms) * 1000);
      other.release();
      ASSERT_TRUE(s.wait_for("Learning opening ")) << s.output();
      ASSERT_TRUE(s.wait_for("\n")) << s.output();
      unsigned long key = 0, old_count = 0, new_count = 0;
      const std::string line = s.output().substr(s.output().rfind("Learning opening "));
      ASSERT_EQ(std::sscanf(line.c_str(), "Learning opening %lu, old %lu, new %lu", &key, &old_count, &new_count), 3);
      s.send("quit");
      EXPECT_EQ(s.wait_exit(), 0);
      // A win between equal ratings: four tenths more. White was to move.
      EXPECT_EQ(new_count, old_count + old_count * 4 / 10) << line;
      std::map<uint32_t, uint32_t> after = quarlo::testing_books::book_records(path.c_str());
      EXPECT_EQ(after[static_cast<uint32_t>(key)], new_count);
      after[static_cast<uint32_t>(key)] = static_cast<uint32_t>(old_count);
      EXPECT_EQ(after, before);  // nothing else changed
    } else {
      ASSERT_TRUE(s.wait_for("Book busy, not learning.\n")) << s.output();
      usleep(static_cast<useconds_t>(held_ms - 2000) * 1000);
      other.release();
      s.send("quit");
      EXPECT_EQ(s.wait_exit(), 0);
      EXPECT_EQ(s.output().find("Learning opening"), std::string::npos) << s.output();
      EXPECT_EQ(s.output().find("No BinBook found"), std::string::npos) << s.output();
      EXPECT_EQ(quarlo::testing_books::book_records(path.c_str()), before);
    }
  }
}

TEST(BookLock, AProbeThatMeetsTheLockSearchesInstead) {
  Session s({{"zbook.bin", fixture_book()}});
  HeldBook other(s.dir() + "/zbook.bin");
  ASSERT_TRUE(other.held());
  for (const char* line : {"xboard", "new", "st 1", "go"}) s.send(line);
  ASSERT_TRUE(s.wait_for("Book busy.\n")) << s.output();
  ASSERT_TRUE(s.wait_for("Material_outgoing:")) << s.output();
  ASSERT_TRUE(s.wait_for("\nmove ")) << s.output();
  other.release();
  s.send("quit");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.output().find("(Book Move)"), std::string::npos) << s.output();
}

}  // namespace
