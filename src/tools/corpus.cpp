/*
 * Replays finished bughouse games and writes a labelled line for each position that passes the
 * filters. corpus_game gathers lines and counts on its own and hands them to the caller only once
 * the whole game has replayed. read_pgn_file_by_games supplies games from a file, reading it in
 * pieces that are cut only where a game begins.
 */
#include "tools/corpus.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "game/bughouse.h"
#include "game/san.h"
#include "pgn/pgn.h"
#include "position/attack.h"

namespace quarlo::match {

namespace {

// Board A's result for White from the result token; false for "*" or none.
bool white_a_score(const std::string& result, const char*& score) {
  if (result == "1-0") score = "1";
  else if (result == "0-1") score = "0";
  else if (result == "1/2-1/2") score = "0.5";
  else return false;
  return true;
}

// Board B's White is board A's Black's partner.
const char* other_board(const char* score) {
  return std::strcmp(score, "1") == 0 ? "0" : std::strcmp(score, "0") == 0 ? "1" : "0.5";
}

// A tag value as one field: no tab or line end may split the line.
std::string field(const std::string& value) {
  // The "-" keeps the field from being empty when the tag has no value.
  if (value.empty()) return "-";
  std::string s = value;
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

bool corpus_game(const PgnGame& game, const CorpusOptions& options, std::string& out, CorpusTally& tally,
                 std::string& error) {
  const char* score_a = nullptr;
  if (!white_a_score(game.result, score_a)) {
    ++tally.unfinished;
    // True, with error untouched: a game without a result is left out but is not a fault.
    return true;
  }
  Bughouse bh;
  std::array<std::string, 2> fens;
  if (!setup_from_tags(game, bh, fens, error)) {
    ++tally.faulty;
    return false;
  }
  const char* score[2] = {score_a, other_board(score_a)};
  const std::string round = field(game.tag("Round"));
  // A lost flag says nothing of the positions just before it.
  int board_plies[2] = {0, 0};
  // The length of each board must be known before the replay, so that its last plies can be told
  // as they come.
  for (const MoveRecord& m : game.moves) ++board_plies[m.board];
  const bool on_time = game.tag("Termination") == "time";

  std::string lines;
  CorpusTally counted;
  static Move legal[LEGAL_LIST_SIZE];
  int k = 0;
  for (const MoveRecord& m : game.moves) {
    ++k;
    const std::string move = "move " + std::to_string(k) + " (" + std::to_string(m.number) +
                             (m.board == BOARD_A ? (m.side ? "a" : "A") : (m.side ? "b" : "B")) + ". " + m.san + ")";
    if (bh.side_to_move(m.board) != m.side || bh.move_number(m.board) != m.number) {
      error = move + ": not that side's turn or move";
      ++tally.faulty;
      return false;
    }
    // Loads this board as the position that in_check and legal_moves work on; neither takes a
    // board of its own.
    bh.load(m.board);
    const int ply = bh.plies(m.board);
    // A position is counted under the first reason that fits, so a check within skip_plies counts
    // as opening. For a loss on time with 50 moves on the board and flag_plies 10, plies from 40
    // on are left out.
    if (ply < options.skip_plies) {
      ++counted.opening;
    } else if (on_time && ply >= board_plies[m.board] - options.flag_plies) {
      ++counted.before_flag;
    } else if (in_check()) {
      ++counted.in_check;
    } else if (m.eval.known && m.eval.mate) {
      ++counted.mate_score;
    } else {
      std::string eval = "-";
      // The value is turned from White's view to that of the side to move: 35 with Black to move
      // is written as -35.
      if (options.evals && m.eval.known) eval = std::to_string(m.side == WHITE ? m.eval.value : -m.eval.value);
      lines += bh.fen(m.board) + '\t' + score[m.board] + '\t' + round + '\t' + eval + '\n';
      ++counted.positions;
    }
    // The move is parsed and played even when its position was left out, since the later positions
    // depend on it.
    const int n = legal_moves(legal);
    int index = -1;
    const ParseResult r = parse_move(m.san, legal, n, &index);
    if (r != ParseResult::ok) {
      error = move + ": " + parse_result_text(r) + " in " + bh.hands_text(m.board);
      ++tally.faulty;
      return false;
    }
    bh.play(m.board, legal[index]);
  }
  // Reached only when every move has replayed; a game that fails midway adds nothing but its
  // faulty count.
  out += lines;
  ++tally.games;
  tally.positions += counted.positions;
  tally.opening += counted.opening;
  tally.before_flag += counted.before_flag;
  tally.in_check += counted.in_check;
  tally.mate_score += counted.mate_score;
  return true;
}

namespace {

// A tag line ("[Event "x"]") after a blank line: where a game begins.
bool begins_game(const std::string& line, bool after_blank) {
  return after_blank && line.size() > 2 && line[0] == '[' && std::isalpha(static_cast<unsigned char>(line[1])) &&
         line.back() == ']';
}

}  // namespace

bool read_pgn_file_by_games(const std::string& path, std::vector<std::string>& errors, std::string& error,
                            const std::function<void(const PgnGame&)>& each) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // Pieces of about this size, cut where a game begins.
  constexpr size_t PIECE_BYTES = 1 << 20;
  std::string piece, line;
  PgnPieceStart start;
  int line_number = 0;
  bool after_blank = false;
  auto read_piece = [&]() {
    std::vector<std::string> piece_errors;
    // The games read so far are added up in start, so that the next piece goes on from there.
    start.games += read_pgn_each(piece, piece_errors, PgnStrictness::strict, start, [&](PgnGame& g) {
      each(g);
      return true;
    });
    for (const std::string& e : piece_errors) errors.push_back(path + ": " + e);
    piece.clear();
  };
  while (std::getline(in, line)) {
    ++line_number;
    // Without this, a tag line of a file with CR LF line ends would not end in "]" for
    // begins_game.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested before the line is appended, so the tag line opens the next piece, and before
    // after_blank is renewed, which here still tells of the line above.
    if (piece.size() >= PIECE_BYTES && begins_game(line, after_blank)) {
      read_piece();
      start.line = line_number;
    }
    after_blank = line.find_first_not_of(" \t") == std::string::npos;
    piece += line;
    piece += '\n';
  }
  // getline stops at the end of the file and on a read error alike; bad() tells them apart. Games
  // of earlier pieces have been handed out by then.
  if (in.bad()) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  read_piece();
  return true;
}

}  // namespace quarlo::match
