// What leaves in one write: a line gathered from pieces, and lines that
// may wait going out with the next output, in their order.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/output.h"

using namespace quarlo;

namespace {

// Standard output on a packet socket for the test's time: every write is
// one packet, so the writes can be told apart.
class Writes {
 public:
  Writes() {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) return;
    saved_ = dup(1);
    dup2(fds_[0], 1);
  }
  ~Writes() {
    dup2(saved_, 1);
    close(saved_);
    close(fds_[0]);
    close(fds_[1]);
  }
  // The writes so far, one string each.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(fds_[1], buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      out.emplace_back(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

using List = std::vector<std::string>;

TEST(Output, PiecesOfALineLeaveTogetherAndWaitingLinesKeepTheirPlace) {
  Writes w;
  out("plain %d\n", 1);
  EXPECT_EQ(w.take(), (List{"plain 1\n"}));
  output_hold();
  out(" 2 %5d  ", 30);
  out_text("e4 ");
  output_hold();  // nested: the outer release writes
  out("e5\n");
  output_release();
  EXPECT_EQ(w.take(), List{});
  output_release();
  EXPECT_EQ(w.take(), (List{" 2    30  e4 e5\n"}));
  // Lines that may wait go out with what comes next, before it.
  output_hold();
  out("think 1\n");
  output_release_later();
  output_hold();
  out("think 2\n");
  output_release_later();
  output_flush_due();  // not old enough yet
  EXPECT_EQ(w.take(), List{});
  out("move e2e4\n");
  EXPECT_EQ(w.take(), (List{"think 1\nthink 2\nmove e2e4\n"}));
  // Or on their own once asked to.
  output_hold();
  out("think 3\n");
  output_release_later();
  output_flush();
  EXPECT_EQ(w.take(), (List{"think 3\n"}));
  output_flush();
  EXPECT_EQ(w.take(), List{});
}

}  // namespace
