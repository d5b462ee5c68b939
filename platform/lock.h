// One run per installation.
//
// The launcher and every vx command that works in an installation hold an
// advisory lock (flock) on VX.LCK in the installation's root for the whole
// chain. The lock belongs to the open file, not to a name or a process
// number: the chain's programs inherit it (the descriptor stays open across
// fork and exec), and the kernel drops it when the last of them is gone, so
// the lock of a killed run is no lock and nothing has to be cleaned up. The
// file holds the holder's words ("vx solve (process 4711)") for the refusal
// line of a second run; the words of a run that has ended stay in the file
// but mean nothing without the lock.
//
// Each program of the suite checks the lock at its start (take_for_program):
// a run hands its hold on to the programs it starts by naming the descriptor
// in VX_LOCK (hand_on); a program that finds there the VX.LCK of its current
// folder, held through that descriptor, is part of that run and goes on; a
// program started with no run holding the installation takes the lock for
// its own run (and hands it on to the programs it starts in its place); a
// program started while another run holds it is refused before it touches
// any file.
//
// Host work folders (vx solve's fresh installations) hold the same lock;
// a folder whose lock file is there, written, and not held is a run that was
// killed: remove_abandoned_run_folders() removes it at the next start.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* INSTALLATION_LOCK_FILE = "VX.LCK";

// The variable that names, for the programs a run starts, the descriptor of
// the installation's lock file that they inherit from it (a number).
inline constexpr const char* LOCK_VARIABLE = "VX_LOCK";

// The exit status of a program of the suite refused because another run
// holds its installation (vx's own refusal has the same status).
inline constexpr int EXIT_INSTALLATION_BUSY = 3;

class InstallationLock {
public:
    InstallationLock() = default;
    ~InstallationLock() { release(); }
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    enum class Take {
        held,    // this run holds the installation
        busy,    // another run holds it: `holder` names it
        failed,  // the lock file cannot be made or is no regular file: `holder` says why
    };
    // Takes the lock of the installation in `root` as `who` ("vx solve").
    // With `wait`, a held lock is waited for: `waiting` (when given) is
    // called once with the holder's words before the wait begins.
    Take take(const std::filesystem::path& root, std::string_view who, bool wait, std::string& holder,
              const std::function<void(const std::string& holder)>& waiting = {});
    // A program's start in the installation `root` (its current folder), as
    // `who` ("VX-GEN"): held when the descriptor that VX_LOCK names is the
    // lock file of `root` and holds its lock (the run that started the
    // program), or when no run held it and this program now does; busy
    // (`holder` names the other run) or failed (`holder` says why)
    // otherwise. Whatever it holds is handed on (VX_LOCK) to the programs
    // it starts.
    Take take_for_program(const std::filesystem::path& root, std::string_view who, std::string& holder);
    // Names the held lock in VX_LOCK, so that the programs this run starts
    // (they inherit the descriptor) take it for their own run's.
    void hand_on() const;
    // Ends the hold (the file stays: removing it would let a run that opened
    // it before lock a file that the next run no longer sees).
    void release();
    // Removes the lock file, then ends the hold: for a work folder that is
    // kept, so that no later start takes it for an abandoned one.
    void release_and_forget();
    bool held() const { return fd_ >= 0; }
    // The hold passes to the next program of the run in this same process,
    // as it does across an exec: the descriptor stays open, named by
    // VX_LOCK, and that program takes it with take_for_program.
    void leave_open() { fd_ = -1; }

private:
    int fd_ = -1;
    std::filesystem::path file_;
};

// The line that refuses a second run of `command` on the installation in
// `root` held by `holder`; `can_wait` when the command has --wait.
std::string installation_busy_line(std::string_view command, const std::filesystem::path& root,
                                   const std::string& holder, bool can_wait = true);

// Removes the folders `base/<prefix>*` of this user whose run was killed:
// their lock file is there, written by its holder, and held by no process.
// Folders of runs still going, kept folders (no lock file) and anything
// that is not a plain folder are left alone. Returns how many were removed.
int remove_abandoned_run_folders(const std::filesystem::path& base, std::string_view prefix);

}  // namespace vx
