// A model file of any form (see model_file.h).
#include "models/model_file.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "models/lp_format.h"
#include "models/native_plan.h"

namespace vx {

namespace {

constexpr const char* FORMS_READ =
    "not a model the system reads: an MPS model begins with NAME, ROWS or OBJSENSE (fixed or free form, "
    ".gz too), an LP-format model with minimize or maximize (or is named .lp), a plan of the system's own "
    "with the line VORTALINE PLAN";
constexpr const char* NATIVE_PLAN_HERE =
    "a plan in the system's own terms (VORTALINE PLAN) is run as a plan of the installation, not read as a model";

bool gzip_bytes(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::string upper_case(std::string_view text) {
    std::string out;
    for (unsigned char c : text) out += static_cast<char>(std::toupper(c));
    return out;
}

bool ends_with(const std::string& name, std::string_view end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The form a file's name gives (a trailing .gz aside); unknown when it gives none.
ModelForm form_by_name(std::string_view file) {
    std::string name = upper_case(file.substr(file.find_last_of('/') == std::string_view::npos ? 0 : file.find_last_of('/') + 1));
    if (ends_with(name, ".GZ")) name.resize(name.size() - 3);
    if (ends_with(name, ".LP")) return ModelForm::lp;
    if (ends_with(name, ".MPS")) return ModelForm::mps;
    return ModelForm::unknown;
}

// Inflates `bytes` (gzip) into `out`, at most `limit` bytes of it. False
// when the data is damaged or inflates to more than `limit`; what was
// inflated before is in `out` either way.
bool inflate_bytes(std::string_view bytes, size_t limit, std::string& out, bool whole) {
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t got = sizeof buffer - zs.avail_out;
        if (out.size() + got > limit) {
            out.append(buffer, limit - out.size());
            ok = !whole;
            break;
        }
        out.append(buffer, got);
        if (rc == Z_STREAM_END) {
            // Concatenated members, as gzip writes them, inflate one after another.
            if (zs.avail_in == 0) break;
            if (inflateReset(&zs) != Z_OK) {
                ok = false;
                break;
            }
            continue;
        }
        if (rc != Z_OK) {
            ok = rc == Z_BUF_ERROR && !whole;  // a head cut short inflates as far as it goes
            break;
        }
    }
    inflateEnd(&zs);
    return ok;
}

}  // namespace

ModelForm model_form(std::string_view head, std::string_view file, int* line) {
    if (line != nullptr) *line = 1;
    if (is_native_plan(head)) return ModelForm::native_plan;
    int number = 0;
    size_t at = 0;
    while (at < head.size()) {
        size_t end = head.find('\n', at);
        if (end == std::string_view::npos) end = head.size();
        std::string_view text = head.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (!text.empty() && text[0] == '*') continue;  // an MPS comment
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos || text[first] == '\\') continue;  // blank, an LP comment
        const size_t word_end = text.find_first_of(" \t:", first);
        const std::string word = upper_case(text.substr(first, word_end == std::string_view::npos ? text.size() - first
                                                                                                 : word_end - first));
        if (line != nullptr) *line = number;
        for (const char* lp : {"MINIMIZE", "MAXIMIZE", "MINIMUM", "MAXIMUM", "MIN", "MAX"})
            if (word == lp) return ModelForm::lp;
        for (const char* mps : {"NAME", "ROWS", "OBJSENSE", "OBJSENS"})
            if (word == mps) return ModelForm::mps;
        return form_by_name(file);
    }
    // No line tells: the name does, else the MPS reader says what is missing.
    const ModelForm named = form_by_name(file);
    return named == ModelForm::unknown ? ModelForm::mps : named;
}

bool read_model_source(const MpsSource& source, const std::string& file, MpsModel& model, MpsError& error,
                       ModelForm* form, int name_limit) {
    model = MpsModel{};
    error = MpsError{file, 1, {}, false};
    // The head of the file, which tells its form.
    std::string raw;
    bool ended = false;
    char buffer[1 << 16];
    // Reads on until the file ends or `raw` holds `want` bytes; false (with
    // the reason) at a read error or when the file passes the model's cap.
    const auto read_up_to = [&](size_t want) {
        while (!ended && raw.size() < want) {
            const long got = source(buffer, sizeof buffer);
            if (got < 0) {
                error.reason = "cannot be read";
                return false;
            }
            if (got == 0) ended = true;
            raw.append(buffer, static_cast<size_t>(got));
            if (raw.size() > MPS_MAX_MODEL_BYTES) {
                error.reason = "the model is larger than 256 MB";
                return false;
            }
        }
        return true;
    };
    if (!read_up_to(MODEL_FORM_HEAD_BYTES)) return false;
    const bool gzip = gzip_bytes(raw);
    std::string inflated_head;
    if (gzip) inflate_bytes(raw, MODEL_FORM_HEAD_BYTES, inflated_head, false);
    int line = 1;
    const ModelForm found = model_form(gzip ? std::string_view(inflated_head) : std::string_view(raw), file, &line);
    if (form != nullptr) *form = found;

    switch (found) {
        case ModelForm::native_plan:
            error.line = line;
            error.reason = NATIVE_PLAN_HERE;
            return false;
        case ModelForm::unknown:
            error.line = line;
            error.reason = FORMS_READ;
            return false;
        case ModelForm::mps: {
            // The head read again, then the rest as it arrives.
            size_t replayed = 0;
            const MpsSource again = [&](char* out, size_t size) -> long {
                if (replayed < raw.size()) {
                    const size_t n = std::min(size, raw.size() - replayed);
                    raw.copy(out, n, replayed);
                    replayed += n;
                    return static_cast<long>(n);
                }
                return ended ? 0 : source(out, size);
            };
            return mps_read_source(again, file, model, error, name_limit);
        }
        case ModelForm::lp:
            break;
    }
    // An LP model is read whole: the rest of the file, within the cap.
    if (!read_up_to(MPS_MAX_MODEL_BYTES + 1)) return false;
    if (!gzip) return lp_read_text(raw, file, model, error, name_limit);
    std::string text;
    if (!inflate_bytes(raw, MPS_MAX_MODEL_BYTES, text, true)) {
        error.reason = text.size() >= MPS_MAX_MODEL_BYTES ? "the compressed model inflates to more than 256 MB"
                                                           : "damaged gzip data";
        return false;
    }
    return lp_read_text(text, file, model, error, name_limit);
}

}  // namespace vx
