/*
 * Offers search_root to includers, though search/search.cpp defines it.
 */
#pragma once
int32_t search_root(int32_t depth);
