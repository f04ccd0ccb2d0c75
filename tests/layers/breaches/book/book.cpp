#include "proof/prove.h"
