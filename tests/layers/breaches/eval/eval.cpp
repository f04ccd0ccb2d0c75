// Defines the 13 weights that eval.h declares, all zero.
int32_t weights[13] = {0};
#include "eval/weights.hpp"
