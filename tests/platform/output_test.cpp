// What leaves in one write: a line gathered from pieces.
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

TEST(Output, PiecesOfALineLeaveTogether) {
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
}

}  // namespace
