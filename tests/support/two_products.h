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

// What VX-PS4 lists of those ranges after the raw solution list in VX.SC3,
// to the report's end.
inline constexpr const char* TWO_PRODUCTS_LISTING =
    "\x08   ...R A N G E S...(OF THE BASIS FOUND)\x08\r\n"
    "\r\n"
    "   within its range a cost keeps the basis optimal, a limit keeps it feasible\r\n"
    "\r\n"
    "    #1    A                 C= 3           LO= 2           UP= 4          \r\n"
    "         enters at LO: row LABOUR             at UP: row MACHINE\r\n"
    "    #2    B                 C= 2           LO= 1.5         UP= 3          \r\n"
    "         enters at LO: row MACHINE            at UP: row LABOUR\r\n"
    "\r\n"
    "    LABOUR                  B= 60          LO= 50          UP= 80         \r\n"
    "         leaves at LO: #2 B                   at UP: #2 B\r\n"
    "    MACHINE                 B= 40          LO= 30          UP= 45         \r\n"
    "         leaves at LO: #2 B                   at UP: #2 B\r\n"
    "\x1A\r\n";

}  // namespace vx::test
