/*
 * Declares the board array; its storage is in board_data.cpp.
 */
#pragma once
extern int32_t squares[144];
