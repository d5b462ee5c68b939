#include "common/runstate.h"

namespace vx {

RunState run;

}  // namespace vx
