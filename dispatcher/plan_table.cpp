// The plan table VX-TBL: its first line binds plan numbers to the keys
// Alt-1 to Alt-9 (slot 10 is filled but never selected), the further lines
// are the menu text, copied to VX.ATB for screen 1.
//
// Item rules for the first line after its keyword: an item is the text up to
// the next slash, the last item the text after the last slash. An item that
// ends at a slash loses its trailing blanks and, when that leaves it empty,
// takes no slot. The last item is taken as it stands: it takes no slot only
// when nothing at all follows the last slash (or the keyword). Every other
// item takes the next slot, 1 to 10; items beyond the tenth slot are ignored.
#include <cctype>
#include <cmath>

#include "common/numforms.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

constexpr size_t KEYWORD_LENGTH = 6;

// The decimal number a text starts with (leading blanks skipped): digits with
// an optional sign, point and exponent; 0 when it starts with none.
double leading_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        number += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            number += text[i++];
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string exponent = "E";
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        bool exponent_digits = false;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exponent += text[j++];
            exponent_digits = true;
        }
        if (exponent_digits) number += exponent;
    }
    const double v = std::strtod(number.c_str(), nullptr);
    return std::isfinite(v) ? v : (v < 0 ? -HUGE_VAL : HUGE_VAL);
}

}  // namespace

bool plan_table_keyword(std::string_view line) {
    const std::string_view head = line.substr(0, KEYWORD_LENGTH);
    return head == "plans=" || head == "PLANS=" || head == "Plans=";
}

int16_t plan_item_value(std::string_view item) {
    const double rounded = std::round(leading_number(item));  // halves away from zero
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        raise_error(ERR_OVERFLOW, "plan number beyond 16 bits in the plan table");
    return rounded < 0 ? int16_t{0} : static_cast<int16_t>(rounded);
}

PlanItems parse_plan_items(std::string_view items) {
    PlanItems result;
    auto take = [&result](std::string_view item) {
        if (result.taken >= PLAN_SLOTS) return;  // only ten slots exist
        ++result.taken;
        result.slot[static_cast<size_t>(result.taken)] = plan_item_value(item);
    };
    size_t start = 0;
    while (result.taken < PLAN_SLOTS) {
        const size_t slash = items.find('/', start);
        if (slash == std::string_view::npos) {
            const std::string_view last = items.substr(start);
            if (!last.empty()) take(last);
            break;
        }
        std::string_view item = items.substr(start, slash - start);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (!item.empty()) take(item);
        start = slash + 1;
    }
    return result;
}

int read_plan_table() {
    for (int k = 1; k <= PLAN_SLOTS; ++k) run.plan_slot[static_cast<size_t>(k)] = 0;
    run.screen_line[1] = -1;

    TextWriter menu_text;
    menu_text.create(run.home_path + std::string(FILE_MENU_TEXT));
    TextReader table;
    table.open(run.data_path + std::string(FILE_PLAN_TABLE));

    const auto first = table.read_line();
    if (!first || !plan_table_keyword(*first)) {
        menu_text.close();
        return 0;
    }
    const PlanItems items = parse_plan_items(std::string_view(*first).substr(KEYWORD_LENGTH));
    for (int k = 1; k <= PLAN_SLOTS; ++k) run.plan_slot[static_cast<size_t>(k)] = items.slot[static_cast<size_t>(k)];

    // The menu text, up to the end of the file or its 1Ah byte.
    while (auto line = table.read_line()) {
        const size_t end = line->find('\x1A');
        if (end != std::string::npos) {
            if (end > 0) menu_text.write_line(line->substr(0, end));
            break;
        }
        menu_text.write_line(*line);
    }
    menu_text.close();
    return items.taken;
}

}  // namespace vx
