// Piece values, and the material values behind the counters that make and
// unmake keep in the position.
#pragma once
#include <cstdint>

namespace quarlo {

constexpr int MATERIAL_CODES = 17;

extern int32_t piece_values[13];
extern const int32_t standard_piece_values[13];
extern int32_t material_values[MATERIAL_CODES];
extern const int32_t default_material_values[MATERIAL_CODES];

void load_material_values();  // default_material_values -> material_values
void reset_piece_values();    // standard_piece_values -> piece_values

}  // namespace quarlo
