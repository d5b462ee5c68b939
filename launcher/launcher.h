// The `vortaline` launcher: the command processor of a session.
//
//   start ──run VX-MENU (with the launcher's arguments)──► program ended
//   program ended ──it wrote no CONTINUE.BAT──► session over
//   program ended ──it wrote CONTINUE.BAT──► its lines in order:
//       echo on / echo off      switch the echo of the lines that follow
//       echo TEXT               TEXT shown
//       rem TEXT                shown while the echo is on, nothing done
//       a program of the suite  run (with the words after it as its
//                               arguments); when it writes a CONTINUE.BAT,
//                               that one is taken from its start, otherwise
//                               the lines after this one follow
//       EDIT dosname            the planner's editor on that file of the
//                               installation (a name that leaves its drive is
//                               refused with a line, nothing started)
//       anything else           shown, never run
//   after the last line ──► session over
//
// The launcher ends with the exit status of the last program it ran, so that
// a caller sees how the session ended: 0 after the end of the system, the
// dispatcher's nonzero status after a fatal start-up ("not FOUND"), 128 + the
// signal of a program that a signal ended, 127 when a program of the suite
// could not be started at all, 3 when another run holds the installation
// (a first argument --wait waits for it instead).
//
// A CONTINUE.BAT is run only when the program that just ended wrote it: the
// launcher removes the one it has taken before it starts the next program, so
// the same text written again is a new request, and a batch file left from an
// earlier session is never run. Only the suite's own programs and the editor
// are ever started, directly (no shell sees a line), so a batch line cannot
// run anything else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/file_set.h"

namespace vx {

inline constexpr const char* LAUNCHER_BATCH_FILE = FILE_CONTINUE.data();
inline constexpr const char* FIRST_PROGRAM = "VX-MENU";

// What one line of CONTINUE.BAT asks for.
struct BatchLine {
    enum class Kind { empty, echo_on, echo_off, echo_text, remark, program, edit, refused } kind = Kind::empty;
    std::string text;               // echo or remark text; the DOS name to edit; the line itself when refused
    std::string program;            // the suite program, in upper case
    std::vector<std::string> args;  // the words after it
};

BatchLine classify_batch_line(const std::string& line);
// The lines of a batch file's bytes (CR LF or LF, up to a 1Ah byte).
std::vector<std::string> batch_lines(const std::string& bytes);

// The status of a program of the suite that could not be started.
inline constexpr int PROGRAM_NOT_STARTED = 127;

// How the loop reaches the host: run a program to its end (its exit status), read the batch
// file (nothing when it is missing), remove it (false when it is still
// there), run the editor on a DOS name (empty, or the line that says why it
// did not run), show a line.
struct LauncherHost {
    std::function<int(const std::string& program, const std::vector<std::string>& args)> run;
    std::function<std::optional<std::string>()> read_batch;
    std::function<bool()> remove_batch;
    std::function<std::string(const std::string& dos_name)> edit;
    std::function<void(const std::string& line)> show;
};

// The line shown when the batch file cannot be removed before a program.
inline constexpr const char* BATCH_NOT_REMOVED =
    "CONTINUE.BAT cannot be removed; the session ends here so that it is not run twice";

// The planner's editor as words: VISUAL, else EDITOR, else vi, split on blanks.
std::vector<std::string> editor_words(const char* visual, const char* editor);

// The session: the first program, then CONTINUE.BAT until it has nothing more
// to run.
struct SessionEnd {
    int programs = 0;     // the programs run (the editor not counted)
    int exit_status = 0;  // the exit status of the last one: the launcher's own
};
SessionEnd run_session(const LauncherHost& host, const std::vector<std::string>& first_args);

// The line that says how a program that did not end normally ended
// ("VX-OPT ended by signal 9 (Killed)").
inline std::string program_ended_line(const std::string& program, const std::string& how) {
    return program + " ended by " + how;
}

// The status of a launcher refused because another run holds the
// installation (its line names the holder).
inline constexpr int INSTALLATION_IN_USE = 3;

// The host side of the launcher (launcher_host.cpp). take_session_lock
// comes first: it locks the installation for the whole session (waiting
// for another run with `wait`), or gives the refusal line.
bool take_session_lock(bool wait, std::string& refusal);
LauncherHost terminal_launcher_host();

}  // namespace vx
