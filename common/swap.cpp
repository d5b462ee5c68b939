#include "common/swap.h"

#include <algorithm>
#include <array>

#include "common/numforms.h"
#include "common/runstate.h"
#include "platform/files.h"

namespace vx {

namespace {

using Record = std::array<uint8_t, SWAP_RECORD_LENGTH>;

std::string swap_file_name() { return run.home_path + SWAP_FILE_NAME; }

// The list of names never reaches beyond the name table, whatever count a
// damaged swap file gives.
int carried_entries() { return std::clamp<int>(run.saved_name_count, 0, NAME_LIMIT); }

void put_text(Record& r, size_t offset, std::string_view text, size_t width) {
    const std::string t = pad_cut(text, width);
    std::copy(t.begin(), t.end(), r.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string get_text(const Record& r, size_t offset, size_t width) {
    return std::string(r.begin() + static_cast<std::ptrdiff_t>(offset),
                       r.begin() + static_cast<std::ptrdiff_t>(offset + width));
}

int16_t word_at(const Record& r, size_t index) { return get_word(&r[2 * index]); }

constexpr int WORDS_RECORD = 11;  // records 1 to 11 make the fixed part of the file

// A file cut short: it does not hold records 1 to 11 whole, or it ends inside
// a record. The missing bytes would read as zeros, so it is no swap file.
bool cut_short(uint64_t size) {
    return size < static_cast<uint64_t>(WORDS_RECORD) * SWAP_RECORD_LENGTH || size % SWAP_RECORD_LENGTH != 0;
}

}  // namespace

void save_swap() {
    RecordFile file;
    file.open(swap_file_name(), SWAP_RECORD_LENGTH);
    file.truncate(0);  // no record of an older, longer list stays behind
    const std::string long_text = pad_cut(run.screen_file[10], 64);

    Record r{};
    put_word(&r[0], -1);
    put_text(r, 2, long_text.substr(0, 32), 32);
    file.write_record(1, r);
    r = {};
    put_word(&r[0], -1);
    put_text(r, 2, long_text.substr(32, 32), 32);
    file.write_record(2, r);

    for (int k = 1; k <= 8; ++k) {
        r = {};
        // The magnitude; -32768 has none in 16 bits and is kept as 32767.
        const int line = run.screen_line[k];
        put_word(&r[0], static_cast<int16_t>(std::min(line < 0 ? -line : line, 32767)));
        put_text(r, 2, run.screen_file[k], 30);
        put_text(r, 32, "", 2);
        file.write_record(k + 2, r);
    }

    r = {};
    const int16_t words[11] = {run.saved_name_count, run.names_carried, run.swap_word_2,   run.swap_word_3,
                               run.plan_number,      run.scenario_number, run.session_mode, run.key_code,
                               run.handoff_code,     run.swap_word,     run.handoff_arg};
    for (size_t i = 0; i < 11; ++i) put_word(&r[2 * i], words[i]);
    file.write_record(11, r);

    if (run.names_carried != -1) {
        int next = 12;
        for (int i = 1; i <= carried_entries(); ++i) {
            const int16_t code = run.code_table[i];
            if (code == 0) continue;  // entries with code 0 drop out of the list
            r = {};
            put_word(&r[0], code);
            put_text(r, 2, run.name_table[i], 32);
            file.write_record(next++, r);
            if (code < 0) break;
        }
    }
    file.close();
    run.names_carried = -1;
}

void restore_swap(bool utility_mode) {
    const std::string name = swap_file_name();
    uint64_t size = 0;
    if (!file_size_of(name, size) || size == 0) {  // step 1: not present (an empty file counts as absent)
        run.status = 1;
        return;
    }
    RecordFile file;
    file.open_read(name, SWAP_RECORD_LENGTH);  // step 2
    Record r1{}, r{};
    file.read_record(1, r1);
    if (word_at(r1, 0) != -1 || cut_short(size)) {  // step 2
        run.status = 1;
    } else {
        file.read_record(2, r);
        run.screen_file[10] = get_text(r1, 2, 32) + get_text(r, 2, 32);  // step 3

        Record words{};
        file.read_record(WORDS_RECORD, words);  // step 4
        run.saved_name_count = word_at(words, 0);
        if (run.session_mode == 0) run.handoff_arg = word_at(words, 10);
        run.session_mode = word_at(words, 6);

        if ((!utility_mode && run.session_mode == 0) || (utility_mode && run.session_mode != 0)) {  // step 5
            run.status = 1;
        } else {
            run.swap_word_2 = word_at(words, 2);  // step 6
            run.swap_word_3 = word_at(words, 3);
            run.names_carried = word_at(words, 1);
            run.plan_number = word_at(words, 4);
            run.scenario_number = word_at(words, 5);
            run.key_code = word_at(words, 7);
            run.handoff_code = word_at(words, 8);
            run.swap_word = word_at(words, 9);

            const int count = carried_entries();  // step 7
            for (int i = 1; i <= count; ++i) run.code_table[i] = -1;
            if (run.names_carried != -1) {
                for (int i = 1; i <= count; ++i) {
                    // A list cut short by the end of the file ends there; the
                    // entries after it keep their -1.
                    if (!file.read_record(11 + i, r)) break;
                    const int16_t code = word_at(r, 0);
                    run.code_table[i] = code;
                    run.name_table[i] = get_text(r, 2, 32);
                    if (code < 0) break;
                }
            }
            for (int k = 1; k <= 8; ++k) {  // step 8
                file.read_record(k + 2, r);
                run.screen_line[k] = word_at(r, 0);
                run.screen_file[k] = get_text(r, 2, 30);
            }
            run.status = 0;
        }
    }
    file.close();  // step 9
    delete_file(name);
}

}  // namespace vx
