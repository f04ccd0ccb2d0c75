// The live feed's pipe from a worker to the main process: a reader that is
// slow never makes the worker wait, never gets half a line, and gets the
// newest moment once it reads again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tournament/watch.h"

using namespace quarlo::match;

namespace {

// Everything the pipe holds now.
std::string drain(int fd) {
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  return got;
}

std::string moment(int i) { return std::to_string(i) + ":" + std::string(3000, static_cast<char>('a' + i % 26)); }

}  // namespace

TEST(LivePipe, ASlowReaderGetsWholeLinesAndTheNewestLast) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);  // the smallest pipe: a moment is most of it
  std::string got;
  {
    LivePipe live(fds[1]);
    // Moments far faster than the reader: it reads after every fifth.
    for (int i = 0; i < 60; ++i) {
      live.push(moment(i));
      if (i % 5 == 4) got += drain(fds[0]);
    }
    // Whatever waits goes with the next moment once there is room.
    for (int k = 0; k < 10; ++k) {
      got += drain(fds[0]);
      if (got.find("end\n") != std::string::npos) break;
      live.push("end");
    }
  }
  close(fds[0]);
  close(fds[1]);

  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = got.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(got.substr(at, nl - at));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(got.back(), '\n') << "a line was cut";
  EXPECT_EQ(lines.back(), "end");
  EXPECT_LT(lines.size(), 60u) << "no moment gave way";
  int last = -1;
  for (size_t k = 0; k + 1 < lines.size() && !lines[k].empty(); ++k) {
    const int i = std::stoi(lines[k]);
    EXPECT_EQ(lines[k], moment(i)) << "line " << k << " is not a whole moment";
    EXPECT_GT(i, last) << "moments out of order";
    last = i;
  }
}
