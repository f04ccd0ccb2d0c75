// The build tree installed into a temporary DESTDIR, as a packager does it:
// the programs, books and manual pages land where they belong, the installed
// engine gives its books to a directory of its own and learns only there,
// and uninstall takes everything away again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"

using namespace quarlo_test;
namespace fs = std::filesystem;

namespace {

using Ran = ShellResult;

// A shell command with input from a file; `timeout` only catches a hang.
Ran run(const std::string& command, const TempDir& tmp, const std::string& input = "") {
  tmp.write("input.txt", input);
  return run_shell("timeout 120 sh -c '" + command + "' < " + (tmp / "input.txt") + " 2>&1");
}

const char* const INSTALLED[] = {
    "bin/quarlo",
    "bin/bughouse-match",
    "bin/bughouse-play",
    "bin/book-lines",
    "bin/bughouse-corpus",
    "share/quarlo/zbook.bin",
    "share/quarlo/bug.opn",
    "share/quarlo/Quarlo.rc",
    "share/man/man6/quarlo.6",
    "share/man/man1/bughouse-match.1",
    "share/man/man1/bughouse-play.1",
    "share/man/man1/book-lines.1",
    "share/man/man1/bughouse-corpus.1",
};

TEST(Install, IntoADestdirAndRunThere) {
  TempDir tmp;
  const std::string dest = tmp / "dest";
  const std::string prefix = dest + "/usr";
  Ran r = run("DESTDIR=" + dest + " " CMAKE_COMMAND_PATH " --install " QUARLO_BUILD_DIR " --prefix /usr", tmp);
  ASSERT_EQ(r.status, 0) << r.output;

  // Exactly the files of the Makefile's uninstall list.
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dest))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, std::size(INSTALLED));
  for (const char* f : INSTALLED) EXPECT_TRUE(fs::is_regular_file(prefix + "/" + f)) << f;

  r = run(prefix + "/bin/quarlo --version", tmp);
  EXPECT_EQ(r.output, "Quarlo 0.0.7\n");
  r = run(prefix + "/bin/bughouse-match --version", tmp);
  EXPECT_EQ(r.output, "bughouse-match (Quarlo) 0.0.7\n");
  r = run(prefix + "/bin/bughouse-play --version", tmp);
  EXPECT_EQ(r.output, "bughouse-play (Quarlo) 0.0.7\n");

  // Every page reads without a warning.
  for (const char* page : {"man6/quarlo.6", "man1/bughouse-match.1", "man1/bughouse-play.1", "man1/book-lines.1",
                           "man1/bughouse-corpus.1"}) {
    r = run("groff -man -Tutf8 -ww -z " + prefix + "/share/man/" + page, tmp);
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.output, "") << page;
  }

  // First use of a new directory: the books are copied in, and the engine
  // plays its first move from the text book.
  const std::string work = tmp / "home/games";
  r = run(prefix + "/bin/quarlo --dir " + work, tmp, "xboard\nprotover 2\nnew\nvariant bughouse\ngo\nping 1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("No .OPN opening book found."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Book moves: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nmove "), std::string::npos) << r.output;
  const std::string book = read_file(QUARLO_BUILD_DIR "/books/zbook.bin");
  // (Compared as a whole: a binary file is no message.)
  EXPECT_TRUE(read_file(work + "/zbook.bin") == book);
  EXPECT_TRUE(read_file(work + "/bug.opn") == read_file(QUARLO_BUILD_DIR "/books/bug.opn"));

  // Later uses keep the directory as it is: a book deleted there stays away,
  // and learning from a result rewrites the directory's zbook.bin only.
  fs::remove(work + "/bug.opn");
  write_file(work + "/Quarlo.rc", "300000\n200000\n200000\n1.0\n0\n1\n0\n1\n1\n");
  r = run(prefix + "/bin/quarlo --dir " + work, tmp,
          "xboard\nprotover 2\nnew\nvariant bughouse\ne2e4\nping 1\nresult 0-1 {Black wins}\nquit\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(work + "/bug.opn"));
  EXPECT_NE(r.output.find("times played"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Learning opening "), std::string::npos) << r.output;
  EXPECT_FALSE(read_file(work + "/zbook.bin") == book);
  EXPECT_TRUE(read_file(prefix + "/share/quarlo/zbook.bin") == book);

  r = run("make -s -f " QUARLO_SOURCE_DIR "/Makefile uninstall DESTDIR=" + dest + " PREFIX=/usr", tmp);
  EXPECT_EQ(r.status, 0) << r.output;
  for (const auto& e : fs::recursive_directory_iterator(dest))
    EXPECT_FALSE(e.is_regular_file()) << e.path() << " is left";
}

}  // namespace
