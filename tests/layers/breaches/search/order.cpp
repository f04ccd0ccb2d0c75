#include <driver/loop.h>
