// The library's binding to the service, beyond the fourteen routines.
#pragma once

namespace vx {

// True after a successful service_probe or service_bind.
bool service_bound();
// Forgets the binding, as a program that has just started (the service itself
// is stopped with service_stop).
void service_unbind();

}  // namespace vx
