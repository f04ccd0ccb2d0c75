#pragma once
#include "driver/loop.h"
