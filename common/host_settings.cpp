/*
 * Settles the host's two switches in layers: the defaults, then the settings file, then the
 * environment, each overriding the one before. Text is parsed line by line, and a word that is not
 * recognized leaves the value from the layer below. The last two functions are a pair that lends
 * the ranges variable to a chain and later restores it, with a second environment variable holding
 * the earlier value in between.
 */
#include "common/host_settings.h"

#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

namespace {

constexpr size_t HOST_SETTINGS_LIMIT = 4096;  // a few lines; anything longer is no settings file

// "on"/"off" or "slack"/"artificial": true, false, or no change.
void take_switch(std::string_view word, std::string_view yes, std::string_view no, bool& value) {
    if (word == yes) value = true;
    else if (word == no) value = false;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

HostSettings parse_host_settings(std::string_view text, HostSettings base) {
    for (const std::string& raw : text_lines(text)) {
        const std::string_view line = trimmed(raw);
        const size_t space = line.find_first_of(" \t");
        // A line with no blank inside has a key but no value, so it changes nothing; empty lines
        // end here too.
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = trimmed(line.substr(space));
        if (key == "ranges") take_switch(value, "on", "off", base.ranges);
        else if (key == "start") take_switch(value, "slack", "artificial", base.slack_start);
    }
    return base;
}

std::string host_settings_text(const HostSettings& settings) {
    std::string text;
    text += settings.ranges ? "ranges on\r\n" : "ranges off\r\n";
    text += settings.slack_start ? "start slack\r\n" : "start artificial\r\n";
    return text;
}

HostSettings read_host_settings() {
    HostSettings settings;
    try {
        std::string text;
        if (read_file_up_to(HOST_SETTINGS_FILE, HOST_SETTINGS_LIMIT, text)) settings = parse_host_settings(text);
    } catch (const RuntimeError&) {
        // A run-time error while reading falls back to the defaults, and the environment still
        // applies below.
        settings = HostSettings{};
    }
    if (const char* v = std::getenv(RANGES_VARIABLE)) take_switch(v, "on", "off", settings.ranges);
    if (const char* v = std::getenv(START_VARIABLE)) take_switch(v, "slack", "artificial", settings.slack_start);
    return settings;
}

void ask_ranges_for_chain() {
    // Kept only once: a chain asked again before it handed back keeps the
    // starter's value, not the "on" of the first ask.
    if (std::getenv(RANGES_KEPT_VARIABLE) == nullptr) {
        // Unset and empty differ: "-" records unset, so that the end of the chain removes the
        // variable instead of setting it empty.
        const char* own = std::getenv(RANGES_VARIABLE);
        ::setenv(RANGES_KEPT_VARIABLE, own == nullptr ? "-" : own, 1);
    }
    ::setenv(RANGES_VARIABLE, "on", 1);
}

bool end_ranges_of_chain() {
    const char* kept = std::getenv(RANGES_KEPT_VARIABLE);
    if (kept == nullptr) return false;
    // Copied because getenv points into the environment, which the calls below change.
    const std::string own = kept;
    if (own == "-") ::unsetenv(RANGES_VARIABLE);
    else ::setenv(RANGES_VARIABLE, own.c_str(), 1);
    ::unsetenv(RANGES_KEPT_VARIABLE);
    return true;
}

}  // namespace vx
