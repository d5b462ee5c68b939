#include "common/handoff.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "common/numforms.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/process.h"

namespace vx {

namespace {

// Room for a record whose texts have their usual lengths (about 12 KB), so
// that the encoding seldom grows its buffer; a longer one doubles it.
constexpr size_t HANDOFF_RESERVE = 16384;

struct Encoder {
    std::vector<uint8_t> out;
    size_t at = 0;
    uint8_t* room(size_t n) {
        if (out.size() - at < n) out.resize(std::max(out.size() * 2, at + n));
        uint8_t* p = out.data() + at;
        at += n;
        return p;
    }
    void word(int16_t v) {
        uint8_t* p = room(2);
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    }
    void put(int16_t v) { word(v); }
    void put(float v) {
        const ProgramSingle b = to_program_single(v);
        std::copy(b.begin(), b.end(), room(b.size()));
    }
    void put(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), 32767);
        word(static_cast<int16_t>(n));
        std::copy_n(s.data(), n, room(n));
    }
    template <size_t N>
    void put(const Table<uint8_t, N>& bytes) { std::copy(bytes.begin(), bytes.end(), room(N)); }
    // The tables of words and singles (the code and value tables hold some
    // 3200 of them) take their room at once.
    template <size_t N>
    void put(const Table<int16_t, N>& words) {
        uint8_t* p = room(2 * N);
        for (const int16_t v : words) {
            *p++ = static_cast<uint8_t>(v & 0xFF);
            *p++ = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
        }
    }
    template <size_t N>
    void put(const Table<float, N>& singles) {
        uint8_t* p = room(4 * N);
        for (const float v : singles) {
            const ProgramSingle b = v == 0.0f ? ProgramSingle{} : to_program_single(v);
            p = std::copy(b.begin(), b.end(), p);
        }
    }
    // A table of texts takes its room at once: each text's length and bytes.
    template <size_t N>
    void put(const Table<std::string, N>& texts) {
        size_t total = 0;
        for (const std::string& t : texts) total += 2 + std::min<size_t>(t.size(), 32767);
        uint8_t* p = room(total);
        for (const std::string& t : texts) {
            const size_t n = std::min<size_t>(t.size(), 32767);
            *p++ = static_cast<uint8_t>(n & 0xFF);
            *p++ = static_cast<uint8_t>((n >> 8) & 0xFF);
            p = std::copy_n(t.data(), n, p);
        }
    }
    template <class T, size_t N>
    void put(const Table<T, N>& items) { for (const T& x : items) put(x); }
    template <class T>
    void operator()(const char*, const T& field) { put(field); }
    std::vector<uint8_t> bytes() {
        out.resize(at);
        return std::move(out);
    }
};

// Visits the reals only, each as the encoder converts it: a nonzero one
// through to_program_single (zero always encodes).
struct SingleCheck {
    void check(float v) {
        if (v != 0.0f) (void)to_program_single(v);
    }
    template <class T>
    void check(const T&) {}
    template <class T, size_t N>
    void check(const Table<T, N>& items) {
        if constexpr (std::is_same_v<T, float>)
            for (const float v : items) check(v);
        else if constexpr (!std::is_arithmetic_v<T> && !std::is_same_v<T, std::string>)
            for (const T& x : items) check(x);
    }
    template <class T>
    void operator()(const char*, const T& field) { check(field); }
};

// Reads the fields in order. A first pass with `apply` false only checks
// that the bytes hold every field (a damaged file changes nothing); the
// second takes them over, in place.
struct Decoder {
    const std::vector<uint8_t>& in;
    bool apply;
    size_t pos = 6;
    bool ok = true;
    std::string reason;

    bool need(size_t n, const char* field) {
        if (apply) return true;  // the checking pass found every field there
        if (!ok) return false;
        if (in.size() - pos < n) {
            ok = false;
            reason = std::string("the file ends inside field ") + field;
        }
        return ok;
    }
    int16_t word() {
        const int16_t v = get_word(&in[pos]);
        pos += 2;
        return v;
    }
    void get(const char* f, int16_t& v) {
        if (!need(2, f)) return;
        const int16_t w = word();
        if (apply) v = w;
    }
    void get(const char* f, float& v) {
        if (!need(4, f)) return;
        ProgramSingle b{in[pos], in[pos + 1], in[pos + 2], in[pos + 3]};
        pos += 4;
        if (apply) v = from_program_single(b);
    }
    // A text's length word, and its bytes there whole: false (with the
    // reason) when the length is negative or the file ends inside the text.
    bool text_length(const char* f, size_t& n) {
        if (!need(2, f)) return false;
        const int16_t w = word();
        if (w < 0) {
            ok = false;
            reason = std::string("negative text length in field ") + f;
            return false;
        }
        n = static_cast<size_t>(w);
        return need(n, f);
    }
    void get(const char* f, std::string& s) {
        size_t n = 0;
        if (!text_length(f, n)) return;
        if (apply) s.assign(reinterpret_cast<const char*>(&in[pos]), n);
        pos += n;
    }
    template <size_t N>
    void get(const char* f, Table<uint8_t, N>& bytes) {
        if (!need(N, f)) return;
        if (apply) std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(pos), N, bytes.begin());
        pos += N;
    }
    // A table of words or singles is there whole or the file ends inside it.
    template <size_t N>
    void get(const char* f, Table<int16_t, N>& words) {
        if (!need(2 * N, f)) return;
        if (apply)
            for (int16_t& v : words) v = word();
        else
            pos += 2 * N;
    }
    template <size_t N>
    void get(const char* f, Table<float, N>& singles) {
        if (!need(4 * N, f)) return;
        if (apply) {
            for (float& v : singles) {
                const ProgramSingle b{in[pos], in[pos + 1], in[pos + 2], in[pos + 3]};
                pos += 4;
                v = b[3] == 0 ? 0.0f : from_program_single(b);
            }
        } else {
            pos += 4 * N;
        }
    }
    // A table of texts (the name table holds 801, most of them empty): the
    // checking pass walks the lengths only; taking over sets each text, an
    // empty one without copying.
    template <size_t N>
    void get(const char* f, Table<std::string, N>& texts) {
        if (!apply) {
            for (size_t i = 0; i < N && ok; ++i) {
                size_t n = 0;
                if (!text_length(f, n)) return;
                pos += n;
            }
            return;
        }
        for (std::string& s : texts) {
            const auto n = static_cast<size_t>(word());
            if (n == 0)
                s.clear();
            else
                s.assign(reinterpret_cast<const char*>(&in[pos]), n);
            pos += n;
        }
    }
    template <class T, size_t N>
    void get(const char* f, Table<T, N>& items) { for (T& x : items) get(f, x); }
    template <class T>
    void operator()(const char* f, T& field) { get(f, field); }
};

}  // namespace

std::vector<uint8_t> encode_run_state(const RunState& state) {
    Encoder e;
    e.out.resize(HANDOFF_RESERVE);
    std::copy(std::begin(HANDOFF_MAGIC), std::end(HANDOFF_MAGIC), e.room(sizeof HANDOFF_MAGIC));
    e.word(HANDOFF_VERSION);
    for_each_field(state, e);
    return e.bytes();
}

void check_run_state_encodes(const RunState& state) {
    SingleCheck c;
    for_each_field(state, c);
}

bool decode_run_state(const std::vector<uint8_t>& bytes, RunState& state, std::string& reason) {
    if (bytes.size() < 6 || !std::equal(std::begin(HANDOFF_MAGIC), std::end(HANDOFF_MAGIC), bytes.begin())) {
        reason = "it is not a hand-off file";
        return false;
    }
    if (get_word(&bytes[4]) != HANDOFF_VERSION) {
        reason = "its format version is not " + std::to_string(HANDOFF_VERSION);
        return false;
    }
    // Checked whole first, so that a damaged file changes nothing.
    Decoder check{bytes, false, 6, true, {}};
    for_each_field(state, check);
    if (check.ok && check.pos != bytes.size()) {
        check.ok = false;
        check.reason = "bytes follow the last field";
    }
    if (!check.ok) {
        reason = check.reason;
        return false;
    }
    // The same walk over the same bytes has just passed, so `ok` is not tested again.
    Decoder take{bytes, true, 6, true, {}};
    for_each_field(state, take);
    return true;
}

std::string handoff_file_name(const RunState& state) {
    const std::string& home = state.home_path;
    // With drive C present, C:\DATA gives C:\VX.HND.
    if (home.size() >= 2 && home[1] == ':' && drive_root(home[0])) return home.substr(0, 2) + "\\" + HANDOFF_FILE_NAME;
    return HANDOFF_FILE_NAME;
}

namespace {

[[noreturn]] void refuse_handoff(const std::string& where, const std::string& reason) {
    std::fprintf(stderr, "%s: the hand-off file %s is refused: %s\n", program_name().c_str(), where.c_str(),
                 reason.c_str());
    std::exit(3);
}

}  // namespace

void receive_handoff() {
    std::vector<uint8_t> bytes;
    std::string where;
    switch (take_handoff(std::string_view(HANDOFF_MAGIC, sizeof HANDOFF_MAGIC), bytes, where)) {
    case HandoffTake::none: return;
    case HandoffTake::unreadable: refuse_handoff(where, "it cannot be read");
    case HandoffTake::link: refuse_handoff(where, "it is a symbolic link, not followed");
    case HandoffTake::taken: break;
    }
    std::string reason;
    if (!decode_run_state(bytes, run, reason)) refuse_handoff(where, reason);
}

}  // namespace vx
