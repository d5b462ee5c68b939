// The `vortaline` launcher: the command processor of a session.
//
//   start ──run VX-MENU (with the launcher's arguments)──► program ended
//   program ended ──no CONTINUE.BAT──► session over
//   program ended ──CONTINUE.BAT──► its lines in order:
//       echo on / echo off      switch the echo of the lines that follow
//       echo TEXT               TEXT shown
//       rem TEXT                shown while the echo is on, nothing done
//       a program of the suite  run (with the words after it as its
//                               arguments); when it leaves a new or changed
//                               CONTINUE.BAT, that one is taken from its start
//       anything else           shown, never run
//   after the last line ──► session over
//
// Only the suite's own programs are ever started, directly (no shell sees a
// line), so a batch line cannot run anything else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vx {

inline constexpr const char* LAUNCHER_BATCH_FILE = "CONTINUE.BAT";
inline constexpr const char* FIRST_PROGRAM = "VX-MENU";

// What one line of CONTINUE.BAT asks for.
struct BatchLine {
    enum class Kind { empty, echo_on, echo_off, echo_text, remark, program, refused } kind = Kind::empty;
    std::string text;               // echo or remark text; the line itself when refused
    std::string program;            // the suite program, in upper case
    std::vector<std::string> args;  // the words after it
};

BatchLine classify_batch_line(const std::string& line);
// The lines of a batch file's bytes (CR LF or LF, up to a 1Ah byte).
std::vector<std::string> batch_lines(const std::string& bytes);

// How the loop reaches the host: run a program to its end, read the batch
// file (nothing when it is missing), show a line.
struct LauncherHost {
    std::function<void(const std::string& program, const std::vector<std::string>& args)> run;
    std::function<std::optional<std::string>()> read_batch;
    std::function<void(const std::string& line)> show;
};

// The session: the first program, then CONTINUE.BAT until it has nothing more
// to run. Returns the number of programs run.
int run_session(const LauncherHost& host, const std::vector<std::string>& first_args);

// The host side of the launcher (launcher_host.cpp).
LauncherHost terminal_launcher_host();

}  // namespace vx
