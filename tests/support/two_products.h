#pragma once

// The two products of the ranging examples, in MPS: max 3A + 2B with
// machine hours A + B <= 40, labour hours 2A + B <= 60, B <= 30. The optimum
// is A = B = 20, profit 100; its ranges, worked by hand: A's cost in [2, 4],
// B's in [1.5, 3], machine hours in [30, 45], labour hours in [50, 80].

namespace vx::test {

inline constexpr const char* TWO_PRODUCTS =
    "NAME          TWO\n"
    "OBJSENSE\n"
    "    MAX\n"
    "ROWS\n"
    " N  PROFIT\n"
    " L  MACHINE\n"
    " L  LABOUR\n"
    "COLUMNS\n"
    "    A         PROFIT    3   MACHINE   1\n"
    "    A         LABOUR    2\n"
    "    B         PROFIT    2   MACHINE   1\n"
    "    B         LABOUR    1\n"
    "RHS\n"
    "    RHS       MACHINE   40  LABOUR    60\n"
    "BOUNDS\n"
    " UP BND       B         30\n"
    "ENDATA\n";

}  // namespace vx::test
