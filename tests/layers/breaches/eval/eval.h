/*
 * Declares eval's own names beside nodes, which search/search.cpp defines.
 */
#pragma once
#include "position/board.h"
#include "search/search.h"
extern int32_t nodes;
extern int32_t weights[13];
int32_t eval();
