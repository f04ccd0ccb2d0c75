#include "proof/prove.h"
// Not breaches: prototypes of the folder's own function, one of them local.
void learn();
void relearn() {
  void learn();
  learn();
}
