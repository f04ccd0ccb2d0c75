/*
 * Declares the counter that search/tt.cpp defines in the same namespace.
 */
#pragma once
namespace quarlo {
extern int32_t tt_hits;
}
