#include "match/game.h"
#include "driver/loop.h"
