// The run-time error a piece of code raises.
#pragma once

#include <utility>

#include "platform/errors.h"

namespace vx::test {

// Runs `f`; the number of the run-time error it raised, 0 when it raised none.
template <class F>
int error_number_of(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const vx::RuntimeError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace vx::test
