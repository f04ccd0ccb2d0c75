#include "driver/loop.h"
#include "position/position.h"
#include "platform/clock.h"
