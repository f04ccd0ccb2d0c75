// How the runner cuts what an engine prints into lines: a line over the
// limit stays one line, whatever the pieces its bytes arrive in; lines a
// game leaves are dropped without losing the line begun.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engines/engine.h"

using namespace quarlo::match;

namespace {

struct PipedEngine {
  Engine engine;
  int writer = -1;
  std::vector<std::string> notes;
  PipedEngine() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    engine.child.from_child = fds[0];
    writer = fds[1];
    engine.log = [this](int, char d, const std::string& t) {
      if (d == '!') notes.push_back(t);
    };
  }
  ~PipedEngine() {
    if (writer >= 0) close(writer);
    close(engine.child.from_child);
  }
  // Writes the text in pieces of at most piece bytes, reading after each.
  std::vector<std::string> feed(const std::string& text, size_t piece) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size(); at += piece) {
      const std::string part = text.substr(at, piece);
      EXPECT_EQ(write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
      engine.read_lines(lines);
    }
    return lines;
  }
};

TEST(EngineLines, AnOverlongLineIsOneLineCutWithANote) {
  const std::string long_line(70000, 'x');
  // Whether the line end comes in the same read or many reads later, the
  // tail "move e2e4" of the long line is never a line of its own.
  for (size_t piece : {size_t{4096}, size_t{40000}}) {
    PipedEngine p;
    const auto lines = p.feed(long_line + "move e2e4\npong 1\n", piece);
    ASSERT_EQ(lines.size(), 2u) << "piece " << piece;
    EXPECT_EQ(lines[0], std::string(65536, 'x'));
    EXPECT_EQ(lines[1], "pong 1");
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_NE(p.notes[0].find("cut"), std::string::npos);
  }
}

TEST(EngineLines, LinesUpToTheLimitAreKeptWhole) {
  PipedEngine p;
  const std::string at_limit(65536, 'y');
  const auto lines = p.feed(at_limit + "\r\nmove e2e4\n", 8192);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], at_limit);
  EXPECT_EQ(lines[1], "move e2e4");
  EXPECT_TRUE(p.notes.empty());
}

TEST(EngineLines, DroppedLinesAreGoneAndTheNextReadStartsClean) {
  PipedEngine p;
  const std::string first = "move e2e4\npong 3\nhalf";
  ASSERT_EQ(write(p.writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  p.engine.read_input();
  std::string_view line;
  ASSERT_TRUE(p.engine.next_line(line));
  EXPECT_EQ(line, "move e2e4");
  // What the game no longer wants; the line begun is kept.
  p.engine.drop_lines();
  EXPECT_FALSE(p.engine.next_line(line));
  const auto lines = p.feed(" a line\npong 4\n", 100);
  EXPECT_EQ(lines, (std::vector<std::string>{"half a line", "pong 4"}));
}

}  // namespace
