/*
 * Holds two value tables by piece code, each with fixed defaults and a working copy to reload from
 * them. Black's entries are negative, so sums read from White's side.
 */
#include "position/material.h"

#include <cstring>

namespace quarlo {

const int32_t standard_piece_values[13] = {0, 80, -80, 300, -300, 0, 0, 400, -400, 800, -800, 270, -270};
int32_t piece_values[13] = {0, 80, -80, 300, -300, 0, 0, 400, -400, 800, -800, 270, -270};
const int32_t default_material_values[MATERIAL_CODES] = {0,    100, -100, 250, -250, 4000, -4000, 300, -300,
                                                         500, -500, 250,  -250, 0,   0,    0,     0};
// All zero until load_material_values runs, which must come before make can count material.
int32_t material_values[MATERIAL_CODES];

void load_material_values() { std::memcpy(material_values, default_material_values, sizeof material_values); }
void reset_piece_values() { std::memcpy(piece_values, standard_piece_values, sizeof piece_values); }

}  // namespace quarlo
