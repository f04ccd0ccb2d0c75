/*
 * Holds the one definition behind the learn() prototypes in book.cpp.
 */
#include "report/table.h"
void learn() {}
