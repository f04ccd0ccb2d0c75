#include "position/board.h"
#include "driver/loop.h"
#include "platform/clock.h"
