#include "match/game.h"
