// The run record: its 84 fields in the order and with the types of the
// record's table, a fresh record all zero, and the hand-off image.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/file_set.h"
#include "common/handoff.h"
#include "common/runstate.h"
#include "common/start_constants.h"
#include "platform/errors.h"
#include "support_runstate.h"
#include "tests/support/files.h"

namespace {

// Parameters show by their name in the test output.
template <class T>
    requires requires(const T& t) { t.name; }
// GoogleTest finds this overload by argument-dependent lookup when it prints a test parameter. The
// constraint restricts it to types with a `name` member, so other types keep the default printing.
void PrintTo(const T& t, std::ostream* os) {
    *os << t.name;
}

using vxtest::FieldKind;

// Visitor handed to `vx::for_each_field`: each call records one field's name and kind, and its
// place in memory. `base` must point at the walked record before the walk starts, because `place`
// measures every offset from it.
struct Describer {
    std::vector<std::pair<std::string, FieldKind>> fields;
    struct Extent {
        size_t offset;     // within the record
        size_t size;
        size_t alignment;  // of the field's type
    };
    std::vector<Extent> extents;
    const vx::RunState* base = nullptr;

    template <class T>
    void place(const T& f) {
        extents.push_back({static_cast<size_t>(reinterpret_cast<const char*>(&f) - reinterpret_cast<const char*>(base)),
                           sizeof f, alignof(T)});
    }
    // The overloads double as a type check: a plain int or uint8_t field would convert equally
    // well to int16_t and float, so the call would be ambiguous and not compile.
    static std::string kind_of(const int16_t&) { return "int16"; }
    static std::string kind_of(const float&) { return "real32"; }
    static std::string kind_of(const std::string&) { return "text"; }
    template <class T>
    void operator()(const char* name, const T& f) {
        place(f);
        fields.emplace_back(name, FieldKind{kind_of(f)});
    }
    // More specialised than the overload above, so tables come here and get one entry for the
    // whole table, not one per element.
    template <class T, size_t N>
    void operator()(const char* name, const vx::Table<T, N>& f) {
        place(f);
        if constexpr (std::is_same_v<T, uint8_t>) {
            fields.emplace_back(name, FieldKind{std::to_string(N) + " bytes"});
        } else {
            // The second value is the highest index, not the length: a table of 1201 elements is
            // recorded with 1200.
            fields.emplace_back(name, FieldKind{kind_of(f[0]), static_cast<int>(N) - 1});
        }
    }
};

using vxtest::record_table;

TEST(RunStateFields, AreThe84FieldsOfTheTableInOrderWithTheirTypes) {
    auto state = std::make_unique<vx::RunState>();
    Describer d;
    d.base = state.get();
    vx::for_each_field(*state, d);
    // Both lengths are asserted, not just expected, because the loop below indexes the two lists
    // up to 83.
    ASSERT_EQ(std::size(record_table), 84u);
    ASSERT_EQ(d.fields.size(), 84u);
    for (size_t i = 0; i < 84; ++i) {
        EXPECT_EQ(d.fields[i].first, record_table[i].first) << "field " << i + 1;
        EXPECT_EQ(d.fields[i].second.kind, record_table[i].second.kind) << record_table[i].first;
        EXPECT_EQ(d.fields[i].second.last, record_table[i].second.last) << record_table[i].first;
    }
}

TEST(RunStateFields, TheWalkFollowsTheDeclarationAndMissesNoMember) {
    // Each field starts where the previous one ends, moved on only to the
    // alignment of its own type: any wider gap is a member the walk left
    // out, however small (an int16 leaves two bytes).
    auto state = std::make_unique<vx::RunState>();
    Describer d;
    d.base = state.get();
    vx::for_each_field(*state, d);
    // Rounds `at` up to the next multiple of `alignment`: 5 with alignment 4 gives 8 / 4 * 4 = 8,
    // while 8 stays 8.
    const auto aligned = [](size_t at, size_t alignment) { return (at + alignment - 1) / alignment * alignment; };
    size_t end = 0;
    for (size_t i = 0; i < d.extents.size(); ++i) {
        const Describer::Extent& e = d.extents[i];
        EXPECT_EQ(e.offset, aligned(end, e.alignment)) << "a gap or an overlap before " << d.fields[i].first;
        // Continues from the field's real offset, not the expected one, so a single gap is
        // reported once and does not shift every later field. With two-byte fields, one left out
        // after offset 2 shows as 4 against an expected 2.
        end = e.offset + e.size;
    }
    // The size of a type is a multiple of its alignment, so the end of the last field is rounded
    // up the same way before comparing.
    EXPECT_EQ(sizeof(vx::RunState), aligned(end, alignof(vx::RunState))) << "a member after the last field";
}

TEST(RunStateFields, AFreshRecordIsAllZeroAndEmpty) {
    auto state = std::make_unique<vx::RunState>();
    for (const auto& [name, bits] : vxtest::field_images(*state)) {
        // Text images carry the prefix "text:", so an empty text is the prefix alone; the other
        // images must consist of zero bytes throughout.
        if (bits.rfind("text:", 0) == 0) {
            EXPECT_EQ(bits, "text:") << name;
        } else {
            EXPECT_EQ(bits, std::string(bits.size(), '\0')) << name;
        }
    }
}

TEST(StartConstants, HaveTheirValues) {
    // The three limits are the last indexes of name_table, code_table and value_table, whose
    // lengths are 801, 1201 and 2001.
    EXPECT_EQ(vx::NAME_LIMIT, 800);
    EXPECT_EQ(vx::CODE_LIMIT, 1200);
    EXPECT_EQ(vx::VALUE_LIMIT, 2000);
    EXPECT_EQ(vx::TITLE_COLUMN, 16);
    EXPECT_EQ(vx::PAGE_COLUMN, 75);
    EXPECT_EQ(vx::BLANK_LINE, std::string(80, ' '));
    EXPECT_EQ(vx::TRUE, -1);
    EXPECT_EQ(vx::PLUS_INFINITY, 1E+38f);
    EXPECT_EQ(vx::MINUS_INFINITY, -1E+38f);
    EXPECT_EQ(vx::SMALL, 1E-08f);
    // 1.192093E-07 is exactly 8388609 x 2^-46.
    EXPECT_EQ(vx::EPSILON_VALUE, 8388609.0f * 0x1p-46f);
}

// ---- The hand-off image.
TEST(HandoffImage, StartsWithMagicVersionAndTheFirstFieldsAsWords) {
    auto state = std::make_unique<vx::RunState>();
    state->display_kind = 2;
    state->home_drive = 3;
    state->screen_count = -2;
    state->service_value_6 = 0x1234;
    state->plan_db_file = "P0007.DBS";
    state->plan_number = 7;
    state->countdown = 1.0f;
    const auto bytes = vx::encode_run_state(*state);
    // Words are stored low byte first, so -2 becomes FE FF. A text is a length word followed by
    // its characters, with no terminator or padding: nine characters take 11 bytes, and an empty
    // text takes two.
    const std::vector<uint8_t> head = {
        'V', 'X', 'R', 'S', 0x01, 0x00,          // magic, version 1
        0x02, 0x00, 0x03, 0x00, 0xFE, 0xFF,      // display_kind, home_drive, screen_count
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,      // service_capacity, fast_row_ops, service_value_5
        0x34, 0x12,                              // service_value_6
        0x09, 0x00, 'P', '0', '0', '0', '7', '.', 'D', 'B', 'S',  // plan_db_file
        0x07, 0x00, 0x00, 0x00,                  // plan_number, scenario_number
        0x00, 0x00, 0x00, 0x00,                  // master_plan_name, scenario_name: empty
    };
    // Stops the test if the image is shorter than the 39 expected bytes; the iterator below would
    // otherwise run past its end.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
}

TEST(HandoffImage, HasTheLengthOfItsFields) {
    auto state = std::make_unique<vx::RunState>();
    state->work_file = "ABC";
    // From the table: 56 int16 fields, 6 real32 fields, 11 texts; five int16
    // arrays of 11 and code_table of 1201; screen_file of 11 and name_table
    // of 801 texts; value_table of 2001 reals; 4 + 10 reserved bytes.
    const size_t words = 56 * 2 + 5 * 11 * 2 + 1201 * 2;
    const size_t reals = 6 * 4 + 2001 * 4;
    const size_t texts = (11 + 11 + 801) * 2 + 3;  // a length word each, and "ABC"
    const size_t bytes = 4 + 10;
    // The leading 6 is the magic and version. The sum is 6 + 2624 + 8028 + 1649 + 14 = 12321
    // bytes; adding a field to the record changes it.
    EXPECT_EQ(vx::encode_run_state(*state).size(), 6 + words + reals + texts + bytes);
}

TEST(HandoffImage, CarriesEveryFieldBitForBit) {
    auto sent = std::make_unique<vx::RunState>();
    vxtest::fill_distinctive(*sent);
    auto received = std::make_unique<vx::RunState>();
    std::string reason;
    ASSERT_TRUE(vx::decode_run_state(vx::encode_run_state(*sent), *received, reason)) << reason;
    EXPECT_EQ(vxtest::differences(*sent, *received), std::vector<std::string>{});
}

// Backs up the round-trip test above, which would pass with a comparison that overlooked elements.
TEST(HandoffImage, TheComparisonSeesOneChangedElement) {
    auto a = std::make_unique<vx::RunState>();
    vxtest::fill_distinctive(*a);
    auto b = std::make_unique<vx::RunState>(*a);
    // Moves the real by the smallest step a float allows. This needs a nonzero starting value,
    // since zero would stay zero.
    b->value_table[1999] = std::nextafter(b->value_table[1999], 0.0f);
    b->name_table[0] += 'x';
    EXPECT_EQ(vxtest::differences(*a, *b), (std::vector<std::string>{"name_table[0]", "value_table[1999]"}));
}

TEST(HandoffImage, ARealBeyondTheProgramSingleIsRunTimeError6) {
    auto state = std::make_unique<vx::RunState>();
    // Still a finite float, as the IEEE single reaches about 3.4E+38, so the error comes from the
    // narrower range of the encoded form and not from an infinity.
    state->objective_value = 3E+38f;
    try {
        vx::encode_run_state(*state);
        // Without this, an encoder that returned normally would let the test pass.
        FAIL();
    } catch (const vx::RuntimeError& e) {
        EXPECT_EQ(e.number, 6);
    }
}

struct Damage {
    const char* name;
    // The value 1 is special: it empties the image, because 0 already means keep everything.
    size_t keep;        // bytes kept from the good image (0 = all)
    std::string extra;  // bytes appended
    size_t poke_at;     // a byte changed (0 = none)
    uint8_t poke;
    const char* reason;
};

// The offsets follow the image layout. Six bytes of magic and version and seven words put the
// length of plan_db_file at bytes 20 and 21, and its characters from 22. Keeping 7 bytes therefore
// leaves half of display_kind, keeping 25 leaves three characters of the text, and 0x80 at byte 21
// sets the sign bit of the length.
const Damage damages[] = {
    {"empty", 1, "", 0, 0, "it is not a hand-off file"},
    {"magic_only", 4, "", 0, 0, "it is not a hand-off file"},
    {"wrong_magic", 0, "", 1, 'Y', "it is not a hand-off file"},
    {"wrong_version", 0, "", 4, 9, "its format version is not 1"},
    {"cut_inside_a_word", 7, "", 0, 0, "the file ends inside field display_kind"},
    {"cut_inside_a_text", 25, "", 0, 0, "the file ends inside field plan_db_file"},
    {"cut_before_the_last_field", 0, "", 0, 0, nullptr},  // filled in below
    {"one_byte_after_the_end", 0, "x", 0, 0, "bytes follow the last field"},
    {"negative_text_length", 0, "", 21, 0x80, "negative text length in field plan_db_file"},
};

class DamagedImage : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedImage, IsRefusedAndLeavesTheRecordAsItWas) {
    const Damage& d = GetParam();
    auto good = std::make_unique<vx::RunState>();
    vxtest::fill_distinctive(*good);
    std::vector<uint8_t> bytes = vx::encode_run_state(*good);
    std::string want = d.reason ? d.reason : "the file ends inside field reserved_84";
    // A null reason marks the case whose cut is counted from the end: dropping the last 10 bytes
    // removes reserved_84.
    if (d.reason == nullptr) bytes.resize(bytes.size() - 10);
    if (d.keep == 1) bytes.clear();
    else if (d.keep > 0) bytes.resize(d.keep);
    bytes.insert(bytes.end(), d.extra.begin(), d.extra.end());
    // The poke comes after the cut and the append, so its index must lie inside the resulting
    // image; the rows that use it keep all bytes.
    if (d.poke_at > 0) bytes[d.poke_at] = d.poke;

    auto state = std::make_unique<vx::RunState>();
    // Marks an early and a later field, so a decoder that filled the record while reading would be
    // noticed. The case with a byte after the end is the strictest, as its fault lies behind the
    // last field.
    state->plan_number = 99;
    state->screen_file[4] = "KEEP";
    std::string reason;
    EXPECT_FALSE(vx::decode_run_state(bytes, *state, reason));
    EXPECT_EQ(reason, want);
    EXPECT_EQ(state->plan_number, 99);
    EXPECT_EQ(state->screen_file[4], "KEEP");
    EXPECT_EQ(state->display_kind, 0);
}

// Test names may hold only letters, digits and underscores and must be unique, which limits what
// `name` can contain in the table.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedImage, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContinueBat, HoldsExactlyItsTwoLines) {
    vx::test::TempDir dir;
    const auto old = std::filesystem::current_path();
    // `write_continue_bat` takes no path and writes to the current directory. That directory
    // belongs to the whole process, so it is put back for the tests that follow.
    std::filesystem::current_path(dir.path());
    vx::write_continue_bat();
    std::filesystem::current_path(old);
    EXPECT_EQ(vx::test::read_file(dir / "CONTINUE.BAT"),
              "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n");
}

}  // namespace
