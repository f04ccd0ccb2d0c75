#include "driver/partner_state.h"

namespace quarlo {

PartnerState partner;

}  // namespace quarlo
