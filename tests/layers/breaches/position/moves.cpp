#include "position/../search/search.h"
