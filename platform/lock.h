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
    // Ends the hold (the file stays: removing it would let a run that opened
    // it before lock a file that the next run no longer sees).
    void release();
    // Removes the lock file, then ends the hold: for a work folder that is
    // kept, so that no later start takes it for an abandoned one.
    void release_and_forget();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::filesystem::path file_;
};

// The line that refuses a second run of `command` on the installation in
// `root` held by `holder`.
std::string installation_busy_line(std::string_view command, const std::filesystem::path& root,
                                   const std::string& holder);

// Removes the folders `base/<prefix>*` of this user whose run was killed:
// their lock file is there, written by its holder, and held by no process.
// Folders of runs still going, kept folders (no lock file) and anything
// that is not a plain folder are left alone. Returns how many were removed.
int remove_abandoned_run_folders(const std::filesystem::path& base, std::string_view prefix);

}  // namespace vx
