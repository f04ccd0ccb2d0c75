// Waiting for several engines on one set: lines come from the engine that
// printed them, a time limit holds even when an earlier wait asked for a
// longer one, an ended output stops waking the wait, input the pipe could
// not take goes out as it makes room, a closed hang-up pipe is told, and
// without a descriptor for the set the wait still works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engines/engine_watch.h"

using namespace quarlo::match;

namespace {

// Four engines whose ends of the pipes the test holds.
struct Seats {
  Engine engines[4];
  Engine* list[4];
  int out_w[4];  // what each engine "prints"
  int in_r[4];   // what each engine is told
  Seats() {
    for (int k = 0; k < 4; ++k) {
      int out[2], in[2];
      EXPECT_EQ(pipe(out), 0);
      EXPECT_EQ(pipe(in), 0);
      fcntl(out[0], F_SETFL, O_NONBLOCK);
      fcntl(in[0], F_SETFL, O_NONBLOCK);
      fcntl(in[1], F_SETFL, O_NONBLOCK);
      Engine& e = engines[k];
      e.number = k + 1;
      e.running = true;
      e.child.from_child = out[0];
      e.child.to_child = in[1];
      out_w[k] = out[1];
      in_r[k] = in[0];
      list[k] = &e;
    }
  }
  ~Seats() {
    for (int k = 0; k < 4; ++k) {
      for (int fd : {engines[k].child.from_child, engines[k].child.to_child, out_w[k], in_r[k]})
        if (fd >= 0) close(fd);
    }
  }
  void print(int k, const std::string& text) {
    EXPECT_EQ(write(out_w[k], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::vector<std::string> lines(int k) {
    std::vector<std::string> got;
    std::string_view line;
    while (engines[k].next_line(line)) got.emplace_back(line);
    return got;
  }
};

TEST(EngineWatch, LinesComeFromTheirEngineAndTheLimitHolds) {
  Seats s;
  EngineWatch watch;
  s.print(1, "move e2e4\n12 0 3 4567 e4 e5\n");
  s.print(3, "pong 1\n");
  // The data is there: no waiting for the limit.
  int64_t start = now_ms();
  for (int round = 0; round < 3 && (s.engines[1].last_read_us == 0 || s.engines[3].last_read_us == 0); ++round)
    watch.wait(s.list, 4, -1, 5000);
  EXPECT_LT(now_ms() - start, 4000);
  EXPECT_EQ(s.lines(1), (std::vector<std::string>{"move e2e4", "12 0 3 4567 e4 e5"}));
  EXPECT_EQ(s.lines(3), (std::vector<std::string>{"pong 1"}));
  EXPECT_TRUE(s.lines(0).empty());
  EXPECT_TRUE(s.lines(2).empty());

  // A long limit first, then a short one: the short one ends the wait.
  s.print(2, "x\n");
  watch.wait(s.list, 4, -1, 3000);
  EXPECT_EQ(s.lines(2), (std::vector<std::string>{"x"}));
  start = now_ms();
  watch.wait(s.list, 4, -1, 60);
  const int64_t took = now_ms() - start;
  EXPECT_GE(took, 55);
  EXPECT_LT(took, 2500);
}

TEST(EngineWatch, AnEndedOutputIsLeftOutAndHangUpIsTold) {
  Seats s;
  EngineWatch watch;
  s.print(0, "resign");  // its last words, without a line end
  close(s.out_w[0]);
  s.out_w[0] = -1;
  for (int round = 0; round < 3 && !s.engines[0].closed; ++round) watch.wait(s.list, 4, -1, 5000);
  ASSERT_TRUE(s.engines[0].closed);
  EXPECT_EQ(s.lines(0), (std::vector<std::string>{"resign"}));
  // Its end no longer counts as something to read: the wait lasts.
  const int64_t start = now_ms();
  EXPECT_FALSE(watch.wait(s.list, 4, -1, 60));
  EXPECT_GE(now_ms() - start, 55);

  int hup[2];
  ASSERT_EQ(pipe(hup), 0);
  EXPECT_FALSE(watch.wait(s.list, 4, hup[0], 0));
  close(hup[1]);
  EXPECT_TRUE(watch.wait(s.list, 4, hup[0], 5000));
  close(hup[0]);
}

TEST(EngineWatch, QueuedInputGoesOutAsThePipeTakesIt) {
  Seats s;
  EngineWatch watch;
  // More than a pipe holds: the rest waits for room.
  const std::string line(999, 'q');
  for (int i = 0; i < 300; ++i) s.engines[2].queue(line);
  s.engines[2].flush();
  ASSERT_TRUE(s.engines[2].wants_write());
  size_t got = 0;
  char buf[65536];
  for (int round = 0; round < 1000 && (s.engines[2].wants_write() || got < 300000); ++round) {
    ssize_t r;
    while ((r = read(s.in_r[2], buf, sizeof buf)) > 0) got += static_cast<size_t>(r);
    watch.wait(s.list, 4, -1, 1000);
  }
  EXPECT_EQ(got, 300000u);
  EXPECT_FALSE(s.engines[2].wants_write());
}

TEST(EngineWatch, WithoutADescriptorForTheSetItPolls) {
  Seats s;
  s.print(0, "move e2e4\n");
  // No descriptor left: neither the set nor its timer can be made.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  {
    EngineWatch watch;
    watch.wait(s.list, 4, -1, 5000);
    const int64_t start = now_ms();
    watch.wait(s.list, 4, -1, 60);
    EXPECT_GE(now_ms() - start, 55);
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(s.lines(0), (std::vector<std::string>{"move e2e4"}));
}

}  // namespace
