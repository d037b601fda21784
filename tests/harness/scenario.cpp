// Placeholder until the harness lands.
#include "harness/scenario.h"
