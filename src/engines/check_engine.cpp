/*
 * Starts one engine in a temporary directory, takes it through a fixed script of protocol
 * exchanges and prints a verdict for each. Every exchange opens an item; while it is current, the
 * engine's log callback files the traffic under it, so the script itself only sends lines, waits
 * and sets the pass flag or a note. The order matters, because the features read first decide what
 * later items may use, and the last item closes the engine's input. A failed item does not stop
 * the script, and the report is printed once the engine has ended.
 */
#include "engines/check_engine.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "game/bughouse.h"
#include "engines/engine.h"
#include "pgn/openings.h"
#include "game/san.h"

namespace quarlo::match {

namespace {

constexpr int64_t EXIT_LIMIT_MS = 2000;
constexpr size_t SHOWN_HEAD = 8;  // answers shown: the first ones and the last ones
constexpr size_t SHOWN_TAIL = 4;
// The engine moves as White with a pawn in hand, then as Black in a set-up
// position with pieces in both hands.
const char* const SETUP_FEN = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[Nb] b KQkq - 1 2";

// One step of the script with its evidence. It counts as failed until pass is set, so a step that
// gives up early needs only a note.
struct Item {
  std::string title;
  std::string condition;
  std::vector<std::string> sent;
  std::vector<std::string> got;
  bool pass = false;
  std::string note;  // why it failed
};

// Owns the engine and the items of one check. The log callback captures this, so the object must
// stay where it was built while the engine is in use.
class Checker {
 public:
  Checker(const EngineSpec& spec, const CheckSettings& s) : s_(s) {
    engine_.number = 1;
    engine_.spec = spec;
    engine_.argv = spec.argv;
    // Only '>' marks a line sent; anything else, including the engine class's own '!' remarks, is
    // listed with what came back. Before the first item there is nowhere to file a line, so it is
    // dropped.
    engine_.log = [this](int, char d, const std::string& t) {
      if (!item_) return;
      (d == '>' ? item_->sent : item_->got).push_back(t);
    };
  }

  int run(const std::string& dir);

 private:
  Item& begin(const std::string& title, const std::string& condition) {
    // Growing the vector may move its elements, so the reference from an earlier begin is dead
    // after this call. Each block of run therefore uses only its own item, and item_ is set anew.
    items_.push_back({title, condition, {}, {}, false, ""});
    item_ = &items_.back();
    return *item_;
  }
  // Reads until a line satisfies stop, the time is up or the output ends.
  bool read_until(int64_t ms, const std::function<bool(const std::string&)>& stop, std::string* found = nullptr);
  bool pong(int n, int64_t ms) {
    engine_.send("ping " + std::to_string(n));
    // The whole line must match, so a late "pong 1" is not taken for the answer to ping 2. Lines
    // passed over on the way are still logged under the item.
    return read_until(ms, [&](const std::string& l) { return l == "pong " + std::to_string(n); });
  }
  // The engine's next move, checked against the position of board A.
  void expect_move(Item& it, Bughouse& bh);
  void print(const Item& it, int number) const;

  CheckSettings s_;
  Engine engine_;
  std::vector<Item> items_;
  Item* item_ = nullptr;
};

// Alternates between draining the engine's output and sleeping in poll. Lines are looked at before
// the clock, so output that is already waiting is examined even when the time is up. The result is
// false on a time-out and at the end of output alike; callers tell them apart by engine_.closed.
bool Checker::read_until(int64_t ms, const std::function<bool(const std::string&)>& stop, std::string* found) {
  const int64_t end = now_ms() + ms;
  for (;;) {
    if (engine_.closed) return false;
    std::vector<std::string> lines;
    engine_.read_lines(lines);
    for (const std::string& l : lines) {
      // Features are taken in before stop is asked, so a stop condition may test engine_.features.
      // This holds in every item, so a late feature line also gets its answer.
      if (l.rfind("feature ", 0) == 0) engine_.take_features(l.substr(8));
      if (stop(l)) {
        if (found) *found = l;
        return true;
      }
    }
    const int64_t left = end - now_ms();
    if (left <= 0 || engine_.closed) return false;
    pollfd p{engine_.child.from_child, POLLIN, 0};
    // Sleeps until output or a hang-up, but at most 200 ms at a time and never past the deadline.
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 200)));
  }
}

void Checker::expect_move(Item& it, Bughouse& bh) {
  std::string line;
  if (!read_until(s_.answer_timeout_ms, [](const std::string& l) { return l.rfind("move ", 0) == 0; }, &line)) {
    it.note = engine_.closed ? "its output ended" : "no move within the time-out";
    return;
  }
  // Cuts the move out between "move " and the next blank, if there is one: "move e2e4 x" gives
  // "e2e4".
  const std::string text = line.substr(5, line.find(' ', 5) == std::string::npos ? std::string::npos : line.find(' ', 5) - 5);
  static Move legal[LEGAL_LIST_SIZE];
  // legal_moves takes no position, so the board to be judged has to be loaded first.
  bh.load(BOARD_A);
  int index = -1;
  const ParseResult r = parse_move(text, legal, legal_moves(legal), &index);
  if (r != ParseResult::ok) {
    it.note = std::string("the move ") + text + " is " + parse_result_text(r) + " there";
    return;
  }
  it.pass = true;
}

void Checker::print(const Item& it, int number) const {
  std::printf("%s %d. %s: %s\n", it.pass ? "[pass]" : "[FAIL]", number, it.title.c_str(), it.condition.c_str());
  if (!it.pass && !it.note.empty()) std::printf("    because: %s\n", it.note.c_str());
  for (const std::string& l : it.sent) std::printf("    sent: %s\n", l.c_str());
  const size_t n = it.got.size();
  for (size_t i = 0; i < n; ++i) {
    if (n > SHOWN_HEAD + SHOWN_TAIL && i == SHOWN_HEAD) {
      std::printf("    got:  ... %zu lines\n", n - SHOWN_HEAD - SHOWN_TAIL);
      i = n - SHOWN_TAIL;
    }
    std::printf("    got:  %s\n", it.got[i].c_str());
  }
  if (it.got.empty()) std::printf("    got:  nothing\n");
}

int Checker::run(const std::string& dir) {
  position_code_init();
  engine_.dir = dir;
  std::string error;
  if (!engine_.start(error)) {
    std::fprintf(stderr, "bughouse-match: --check-engine: %s\n", error.c_str());
    return 1;
  }

  {
    char cond[160];
    std::snprintf(cond, sizeof cond, "the features end with done=1 within %.1f s and list bughouse among the variants",
                  static_cast<double>(s_.feature_timeout_ms) / 1000);
    Item& it = begin("features", cond);
    engine_.send("xboard");
    engine_.send("protover 2");
    // The line itself is ignored: read_until has already passed it to take_features, so the flag
    // alone tells when the list is complete.
    read_until(s_.feature_timeout_ms, [&](const std::string&) { return engine_.features.done; });
    // The tests run from the most basic failure to the most special one. The settings come last
    // because they can be checked only against options the engine has announced.
    const Features& f = engine_.features;
    if (!f.done) it.note = "no done=1 within the time-out";
    else if (!f.variants_given) it.note = "no variants feature";
    else if (f.variants.find("bughouse") == std::string::npos) it.note = "bughouse is not among " + f.variants;
    else if (!engine_.apply_settings(error)) it.note = error;
    else it.pass = true;
  }
  {
    Item& it = begin("ping", "\"ping 1\" gets \"pong 1\"");
    it.pass = pong(1, s_.answer_timeout_ms);
    if (!it.pass) it.note = "no pong within the time-out";
  }
  {
    Item& it = begin("move with a piece in hand",
                     "after \"new\", \"variant bughouse\" and \"holding [P] []\", \"go\" gives a legal move "
                     "(a drop allowed)");
    Bughouse bh;
    // The local game must mirror what the engine is told below, here White's pawn in hand;
    // otherwise a legal drop would be judged illegal.
    bh.add_piece(BOARD_A, white_pawn);
    for (const char* l : {"new", "variant bughouse", "level 0 1 0", "holding [P] []", "time 500", "otim 500", "go"})
      engine_.send(l);
    expect_move(it, bh);
  }
  {
    Item& it = begin("set-up position", std::string("\"setboard\" with hands, then \"go\", gives a legal move in "
                                                    "that position (") + SETUP_FEN + ")");
    // Without the feature the command would not be understood, so the item fails before anything
    // is sent.
    if (!engine_.features.setboard) {
      it.note = "it does not announce setboard=1";
    } else {
      Bughouse bh;
      BughouseFen fen;
      // The hands in the FEN, [Nb], are a white knight and a black bishop, the same as in the
      // "holding [N] [B]" line sent to the engine. The two must be changed together.
      parse_bughouse_fen(SETUP_FEN, fen, error);
      setup_board(bh, BOARD_A, fen, error);
      for (const std::string& l : {std::string("force"), std::string("setboard ") + SETUP_FEN,
                                   std::string("holding [N] [B]"), std::string("time 500"), std::string("otim 500"),
                                   std::string("go")})
        engine_.send(l);
      expect_move(it, bh);
    }
  }
  {
    Item& it = begin("partner talk", "\"partner NAME\" and a \"ptell\" get no error line");
    engine_.send("force");
    engine_.send("partner checker");
    engine_.send("ptell hi");
    std::string bad;
    // The ping serves as a fence: what the engine says to the lines before it should have arrived
    // by the time the pong does, so the item's answers can then be searched for errors.
    const bool answered = pong(2, s_.answer_timeout_ms);
    for (const std::string& l : it.got)
      if (bad.empty() && (l.rfind("Error", 0) == 0 || l.rfind("Illegal move", 0) == 0)) bad = l;
    if (!bad.empty()) it.note = "it answered: " + bad;
    else if (!answered) it.note = "no pong to the ping after them";
    else it.pass = true;
  }
  {
    Item& it = begin("ready for the next game", "after \"result\" and \"new\" it answers \"ping 3\"");
    engine_.send("result 1-0 {engine check}");
    engine_.send("new");
    it.pass = pong(3, s_.answer_timeout_ms);
    if (!it.pass) it.note = "no pong within the time-out";
  }
  {
    char cond[96];
    std::snprintf(cond, sizeof cond, "at the end of its input it leaves within %.0f s",
                  static_cast<double>(EXIT_LIMIT_MS) / 1000);
    Item& it = begin("end of input", cond);
    it.sent.push_back("(end of input)");
    // Close its input and keep reading its output until it has gone.
    ::close(engine_.child.to_child);
    // Marks the pipe as closed, so that send drops further lines and nothing closes the descriptor
    // a second time.
    engine_.child.to_child = -1;
    // Reading goes on while waiting because an engine blocked on a full output pipe could never
    // reach its exit.
    const int64_t end = now_ms() + EXIT_LIMIT_MS;
    while (now_ms() < end && !reap_child(engine_.child, false)) read_until(50, [](const std::string&) { return false; });
    // Only an exit seen inside the limit counts; the kill below comes after the verdict is
    // settled.
    it.pass = engine_.child.reaped;
    if (!it.pass) it.note = "still running after the time limit";
    item_ = nullptr;
    engine_.kill_now();
  }

  int passed = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    print(items_[i], static_cast<int>(i + 1));
    passed += items_[i].pass;
  }
  std::printf("Engine check of %s: %d of %zu items passed\n", engine_.spec.command.c_str(), passed, items_.size());
  std::fflush(stdout);
  // The exit status is 0 only for a full score; one failed item gives 1.
  return passed == static_cast<int>(items_.size()) ? 0 : 1;
}

}  // namespace

int check_engine(const EngineSpec& spec, const CheckSettings& settings) {
  std::string base = std::filesystem::temp_directory_path().string() + "/bughouse-check-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::fprintf(stderr, "bughouse-match: --check-engine: cannot make a working directory\n");
    return 1;
  }
  const std::string dir = buf.data();
  int status;
  {
    // The inner scope destroys the checker, and its engine with it, before the directory they used
    // is removed.
    Checker c(spec, settings);
    status = c.run(dir);
  }
  std::error_code ec;
  // With an error code the removal does not throw, and a leftover directory does not change the
  // result of the check.
  std::filesystem::remove_all(dir, ec);
  return status;
}

}  // namespace quarlo::match
