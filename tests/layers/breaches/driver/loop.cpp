#include "tournament/game.h"
