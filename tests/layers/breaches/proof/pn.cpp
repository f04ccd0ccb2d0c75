#include "../driver/loop.h"
