// The bughouse partner channel: announcing a partner, the partner's
// requests ("ptell" lines) and the ghost pieces he says may come.
#pragma once

namespace quarlo {

// "partner <name>" greets a new partner; "partner" alone ends the partnership.
void cmd_partner(const char* line);
// One lower-cased "ptell ..." line from the interface.
void handle_ptell(const char* line);
// Ghost pieces from two bracket groups (White's first); the hands follow.
void set_ghost_pieces(const char* text);
// Confirm the ghost pieces to the partner.
void report_ghost_pieces();

}  // namespace quarlo
