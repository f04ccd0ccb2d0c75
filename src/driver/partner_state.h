// What the engine knows of its bughouse partner.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int PARTNER_NAME_SIZE = 256;

extern int32_t partner_known;
extern char partner_name[PARTNER_NAME_SIZE];
// The partner waits for pieces: play fast and do not stop for input.
extern int32_t partner_sitting;
extern int32_t partner_dead;

}  // namespace quarlo
