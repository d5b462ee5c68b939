// The tunes of the Left key: the records of #TUNE in the home directory,
// 64-byte records of the music macro language padded with blanks, played
// one after another from record 1 to record 74 and round again.
//
// tune_state: -1 = no tune file, 0 = present but not open, 1 = open (the tune
// prefix has been played). tune_record: 0 = tunes off, else the next record.
#include <string>

#include "common/runstate.h"
#include "platform/files.h"
#include "platform/speaker.h"
#include "services/services.h"

namespace vx {

namespace {

// Never destroyed: the file registry of the platform layer may be gone by
// the time static objects are torn down at exit.
RecordFile& tune_file() {
    static RecordFile* file = new RecordFile;
    return *file;
}

TunePlayer g_player = nullptr;

void play(std::string_view tune) {
    if (g_player) {
        g_player(tune);
    } else {
        play_music(tune);
    }
}

// The tune of a record: its bytes up to the padding (blanks, and the zero
// bytes of a record the file does not hold).
std::string tune_of_record(const std::vector<uint8_t>& bytes) {
    std::string tune(bytes.begin(), bytes.end());
    const size_t end = tune.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : tune.substr(0, end + 1);
}

}  // namespace

void set_tune_player(TunePlayer player) { g_player = player; }

void play_next_tune() {
    if (run.tune_record == 0 || run.tune_state == -1) return;
    // The file is (re)opened when it is not open in this program: at the
    // first tune, and after something closed every file.
    if (run.tune_state == 0 || !tune_file().is_open()) {
        tune_file().close();
        tune_file().open_read(run.home_path + std::string(TUNE_FILE_NAME), TUNE_RECORD_LENGTH);
        play(TUNE_PREFIX);
        run.tune_state = 1;
    }
    // Records 1 to 74 in turn; a record number the file was never meant to
    // hold starts the round again as well.
    if (run.tune_record > TUNE_LAST_RECORD || run.tune_record < 0) run.tune_record = 1;
    play(tune_of_record(tune_file().read_record(run.tune_record)));
    ++run.tune_record;
}

}  // namespace vx
