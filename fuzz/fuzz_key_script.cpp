// The key script (VX_KEYS): any text read as keys; the keys a script gives
// are written back to a script that gives the same keys. The text ends at a
// zero byte, as the value of an environment variable does.
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const vx::KeyScript script = vx::parse_key_script(text);
    const vx::KeyScript again = vx::parse_key_script(vx::format_key_script(script.keys));
    vx::fuzz::require(again.error.empty(), "a written-back key script does not read");
    vx::fuzz::require(again.keys.size() == script.keys.size(), "a written-back key script gives other keys");
    for (size_t i = 0; i < script.keys.size(); ++i)
        vx::fuzz::require(again.keys[i].scan == script.keys[i].scan && again.keys[i].ch == script.keys[i].ch,
                          "a written-back key script gives other keys");
    return 0;
}
