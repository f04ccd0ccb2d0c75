#include "driver/partner_state.h"

namespace quarlo {

int32_t partner_known = 0;
char partner_name[PARTNER_NAME_SIZE] = "";
int32_t partner_sitting = 0;
int32_t partner_dead = 0;

}  // namespace quarlo
