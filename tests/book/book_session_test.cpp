// The books seen from outside: start-up messages and files, and the "book"
// command with its answers and its three fatal errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "book_test_support.h"
#include "support/session.h"

using namespace quarlo_test;

namespace {

std::string games_pgn() { return quarlo::testing_books::fixture("games.pgn"); }

TEST(BookSession, StartUpWithoutBooksCreatesAnEmptyLearnFile) {
  TempDir work;
  SessionResult r = run_session("quit\n", work);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_NE(r.output.find("No .OPN opening book found.\nNo bughouse learn file.\nQuarlo 0.0.7"), std::string::npos)
      << r.output;
  EXPECT_TRUE(std::filesystem::exists(work.path() + "/bug.lrn"));
  EXPECT_EQ(work.read("bug.lrn"), "");

  // With both files there, nothing is said about them; the learn file is kept.
  work.write("bug.opn", "e2e4 e7e5\n");
  work.write("bug.lrn", std::string(8, '\0'));
  r = run_session("quit\n", work);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output.find("No .OPN"), std::string::npos);
  EXPECT_EQ(r.output.find("No bughouse"), std::string::npos);
  EXPECT_EQ(work.read("bug.lrn"), std::string(8, '\0'));
}

TEST(BookSession, BuildAnswersFromTheSameInputAndStartsANewRecord) {
  TempDir work;
  SessionResult r = run_session("e2e4\nbook\n" + games_pgn() + "\n1000003\nundo\nquit\n", work);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_NE(r.output.find("\nName of PGN book: \nSize of KeyCache (bytes): ................Illegal move"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("7 unique positions.\nReorganizing BinBook.\nDone.\n"), std::string::npos);
  // The game before the build is gone: nothing to take back.
  EXPECT_NE(r.output.find("Move number : 0\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(work.path() + "/zbook.bin"));
}

TEST(BookSession, MissingPgnEndsTheProgramWithoutABook) {
  TempDir work;
  SessionResult r = run_session("book\nno-such-file.pgn\nquit\n", work);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find("\nName of PGN book: PGN book not found!\n"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(work.path() + "/zbook.bin"));
  // The rest of the input is not read.
  EXPECT_EQ(r.output.find("Illegal move: quit"), std::string::npos);
}

TEST(BookSession, DatabaseThatCannotBeCreatedEndsTheProgram) {
  TempDir work;
  std::filesystem::create_directory(work.path() + "/zbook.bin");
  SessionResult r = run_session("book\n" + games_pgn() + "\n1000\n", work);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find("\nName of PGN book: Error opening binbook.\n"), std::string::npos) << r.output;
}

TEST(BookSession, KeyCacheThatCannotBeHadEndsTheProgram) {
  TempDir work;
  // Under the address sanitizer a failed allocation must come back as a
  // null pointer, as it does without it (the sanitizer then warns on the
  // same output), and its own errors must not look like our exit status.
  std::string asan = "allocator_may_return_null=1:exitcode=66";
  if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  SessionResult r = run_session("book\n" + games_pgn() + "\n9223372036854775807\n", work);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find("\nSize of KeyCache (bytes): "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Not enough RAM!\n"), std::string::npos) << r.output;
}

}  // namespace

namespace {

TEST(BookSession, PlaysFromTheBuiltBookAndLearnsFromTheResult) {
  TempDir work;
  // Learning from results is the eighth value of the configuration.
  work.write("Quarlo.rc", "# sizes\n300000\n200000\n200000\n1.0\n1\n1\n0\n# learning\n1\n1\n");
  const std::string script = "book\n" + games_pgn() + "\n1000003\nnew\ne2e4\nresult 1-0 {White wins}\nquit\n";
  SessionResult r = run_session(script, work);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_NE(r.output.find("Move e7e5: 5 times played\nBook moves: raw: 1 cut : 1\n0 0 0 0 e5 (Book Move)\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\ne7e5\n"), std::string::npos);
  // The engine played Black and lost: the count of the position after 1. e4
  // goes down by 0.4 times itself.
  const size_t at = r.output.find("Learning opening ");
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_NE(r.output.find(", old 5, new 3\n", at), std::string::npos);
  // ...and so it stands in the book.
  const std::string book = work.path() + "/" + quarlo::BINBOOK_FILE;
  GDBM_FILE db = gdbm_open(book.c_str(), 0, GDBM_READER, 0, nullptr);
  ASSERT_NE(db, nullptr);
  uint32_t count = 0;
  EXPECT_TRUE(quarlo::binbook_fetch(db, quarlo::testing_books::key_after({"e2e4"}), &count));
  EXPECT_EQ(count, 3u);
  gdbm_close(db);
}

}  // namespace
