/*
 * Declares an array of unknown length, so includers cannot use sizeof.
 */
#pragma once
extern const char generated_page[];
