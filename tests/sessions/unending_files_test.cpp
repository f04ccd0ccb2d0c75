// Start-up files that never end a line: a FIFO nobody writes to, a link to
// /dev/zero, a line far longer than any reader keeps. The engine says the
// file is unusable, goes on without it and still answers its input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/session.h"

using namespace quarlo_test;

namespace {

enum class Kind { fifo, dev_zero, long_line };

void put(const TempDir& dir, const char* name, Kind kind) {
  const std::string path = dir / name;
  switch (kind) {
    case Kind::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Kind::dev_zero: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    // The numbers after the long line would be read as values if its rest
    // were taken for lines.
    case Kind::long_line: write_file(path, std::string(200000, '7') + "\n1\n2\n3\n"); break;
  }
}

TEST(UnendingFiles, EachStartUpFileIsGivenUpAndTheEngineGoesOn) {
  struct Case {
    Kind kind;
    const char* rc_note;
    const char* opn_note;
    const char* lrn_note;
  };
  const Case cases[] = {
      {Kind::fifo, "Quarlo.rc is not a regular file; using the built-in values.\n",
       "bug.opn is not a regular file; not used.\nNo .OPN opening book found.\n",
       "bug.lrn is not a regular file; going on without a learning file.\n"},
      {Kind::dev_zero, "Quarlo.rc is not a regular file; using the built-in values.\n",
       "bug.opn is not a regular file; not used.\nNo .OPN opening book found.\n",
       "bug.lrn is not a regular file; going on without a learning file.\n"},
      {Kind::long_line, "Quarlo.rc has a line longer than 65536 bytes; using the built-in values.\n",
       "bug.opn has a line longer than 65536 bytes; not used.\nNo .OPN opening book found.\n", nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    put(dir, "Quarlo.rc", c.kind);
    put(dir, "bug.opn", c.kind);
    if (c.lrn_note) put(dir, "bug.lrn", c.kind);
    Session s(dir);
    s.send("xboard");
    s.send("ping 3");
    ASSERT_TRUE(s.wait_for("pong 3\n", 30000)) << static_cast<int>(c.kind) << "\n" << s.output();
    const std::string& out = s.output();
    EXPECT_EQ(out.find(c.rc_note), 0u) << out;
    EXPECT_NE(out.find("Allocated 2*300000 hash entries"), std::string::npos) << out;
    EXPECT_NE(out.find(c.opn_note), std::string::npos) << out;
    if (c.lrn_note) {
      EXPECT_NE(out.find(c.lrn_note), std::string::npos) << out;
    }
    s.send("quit");
    EXPECT_EQ(s.wait_exit(30000), 0);
  }
}

}  // namespace
