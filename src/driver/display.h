// The board diagram for a person at the console.
#pragma once

namespace quarlo {

// Odd view: from White's side; even: from Black's side.
void print_board(int view);

}  // namespace quarlo
