// What the engine knows of its bughouse partner: set by the partner's
// tells and "new", read by think and handed to the search in its input.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int PARTNER_NAME_SIZE = 256;

struct PartnerState {
  int32_t partner_known = 0;
  char partner_name[PARTNER_NAME_SIZE] = "";
  // The partner waits for pieces: play fast and do not stop for input.
  int32_t partner_sitting = 0;
  int32_t partner_dead = 0;
  // The strong mode asked the partner to sit while its own opponent, mated
  // by force, may sit out the clock rather than move.
  int32_t asked_to_sit = 0;
};

extern PartnerState partner;

}  // namespace quarlo
