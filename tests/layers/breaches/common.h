/*
 * Gives a compile-time constant; perft.cpp includes it without a folder.
 */
#pragma once
constexpr int32_t MAX_PLY = 64;
