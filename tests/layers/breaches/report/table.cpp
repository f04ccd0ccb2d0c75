#include "driver/loop.h"
#include "match/game.h"
