// No link planted in an installation is followed: vx install's writes, vx
// export's reads, the sound file of VX_SOUND=wav:FILE and the hand-off file,
// written and read. Each case plants a link in place of one file (or folder)
// pointing outside the installation at a file that the command would
// happily use (a copy of the real one, a sound file of the system's own
// form, a hand-off file); the command refuses it with a clear line, and the
// outside file is left exactly as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;

// min x1 + 2 x2, x1 + x2 <= 4, x1 >= 1.
constexpr const char* MODEL =
    "NAME          A\nROWS\n N  COST\n L  LIM1\n G  LIM2\nCOLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n    X1        LIM2         1.0\n"
    "    X2        COST         2.0   LIM1         1.0\nRHS\n    RHS       LIM1         4.0   LIM2         1.0\nENDATA\n";

// A sound file of the system's own form with no samples yet: one that the
// sound output would go on writing.
std::string empty_sound_file() {
    std::string h = "RIFF";
    auto put32 = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&h](uint16_t v) {
        h += static_cast<char>(v & 0xFF);
        h += static_cast<char>(v >> 8);
    };
    put32(36);
    h += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    h += "data";
    put32(0);
    return h;
}

enum class Command {
    install,        // vx install INST
    export_plan,    // vx export --home INST OUT
    sound,          // VX-MENU in INST with VX_SOUND=wav:INST/SOUND.WAV (the title tunes)
    handoff_read,   // VX-GEN in INST with VX_HANDOFF=INST/IN.HND
    handoff_write,  // VX-GEN in INST with the import's run record: it hands over through C/VX.HND
};

struct LinkCase {
    const char* meaning;
    const char* planted;  // the name in INST that becomes a link
    const char* outside;  // what the link points at: "COPY" a copy of the file or folder it replaces,
                          // "TEXT" a text, "SOUND" an empty sound file, "FOLDER" an empty folder
    Command command;
    int status;           // the command's exit status
    std::string refusal;  // in its standard error
};

class NoLinkFollowed : public ::testing::TestWithParam<LinkCase> {};

std::string outside_text() { return "outside the installation\n"; }

// What `path` holds: a file's bytes, or every file of a folder with its bytes.
std::string contents_of(const fs::path& path) {
    if (!fs::is_directory(path)) return vx::test::read_file(path);
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(path))
        all += fs::relative(e.path(), path).string() + "=" + vx::test::read_file(e.path()) + "\n";
    return all;
}

TEST_P(NoLinkFollowed, TheLinkIsRefusedAndTheFileOutsideIsLeftAsItWas) {
    const LinkCase& c = GetParam();
    TempDir dir("links");
    const fs::path inst = dir / "inst";
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    const std::string model = vx::test::write_model(dir, "a.mps", MODEL);
    // A whole installation with a plan the generator left (P9999 of a batch
    // run), the model's names, the run record of an import, tunes on.
    ASSERT_EQ(vx::test::run_solve({model, "--home", inst.string()}, dir.path()).child.exit_status, 0);
    vx::test::Child import;
    import.program = vx::test::bin_path("vx");
    import.args = {"import", model, "--home", inst.string()};
    ASSERT_EQ(vx::test::run_child(import).exit_status, 0);
    fs::rename(inst / "C" / "VX.HND", inst / "IN.HND");
    ASSERT_TRUE(vx::test::install(inst));

    // The link, and the file outside it points at.
    const fs::path planted = inst / c.planted;
    const fs::path victim = outside / "VICTIM";
    const std::string kind = c.outside;
    if (kind == "FOLDER") {
        fs::create_directories(victim);
    } else if (kind == "COPY" && fs::is_directory(planted)) {
        fs::copy(planted, victim, fs::copy_options::recursive);
    } else {
        const std::string bytes = kind == "COPY"    ? vx::test::read_file(planted)
                                  : kind == "SOUND" ? empty_sound_file()
                                                    : outside_text();
        ASSERT_FALSE(bytes.empty());
        vx::test::write_file(victim, bytes);
    }
    std::error_code ec;
    fs::remove_all(planted, ec);
    fs::create_symlink(victim, planted);
    const std::string before = contents_of(victim);

    vx::test::Child run;
    run.cwd = inst;
    run.env = {{"VX_DRIVE_C", (inst / "C").string()}};
    run.unset = {"VX_LOCK"};
    switch (c.command) {
        case Command::install:
            run.program = vx::test::bin_path("vx");
            run.args = {"install", inst.string()};
            break;
        case Command::export_plan:
            run.program = vx::test::bin_path("vx");
            run.args = {"export", "--home", inst.string(), (dir / "out.mps").string()};
            break;
        case Command::sound:
            run.program = vx::test::bin_path("VX-MENU");
            run.env.emplace_back("VX_SOUND", "wav:" + planted.string());
            run.env.emplace_back("VX_KEYS", "ALT-0");
            break;
        case Command::handoff_read:
        case Command::handoff_write:
            run.program = vx::test::bin_path("VX-GEN");
            run.env.emplace_back("VX_HANDOFF", (inst / "IN.HND").string());
            break;
    }
    if (c.command != Command::handoff_read && c.command != Command::handoff_write) run.unset.push_back("VX_HANDOFF");
    const auto r = vx::test::run_child(run);
    EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(planted)) << "the link was replaced";
    EXPECT_EQ(contents_of(victim), before) << "what is outside changed";
    EXPECT_FALSE(fs::exists(dir / "out.mps")) << "the export was written from the file outside";
}

const std::string WRITE = ": is a symbolic link, not written through";
const std::string FOLLOW = ": is a symbolic link, not followed";

INSTANTIATE_TEST_SUITE_P(
    Cases, NoLinkFollowed,
    ::testing::Values(
        LinkCase{"install_the_environment_file", "VX-ENV.CON", "TEXT", Command::install, 1, "VX-ENV.CON" + WRITE},
        LinkCase{"install_a_sample_plan_file", "C/VXDATA/VX-TBL", "TEXT", Command::install, 1, "VX-TBL" + WRITE},
        LinkCase{"install_the_service_image", "C/VXSVC.IMG", "TEXT", Command::install, 1, "VXSVC.IMG" + WRITE},
        LinkCase{"install_the_launcher", "vortaline", "TEXT", Command::install, 1, "vortaline" + WRITE},
        LinkCase{"install_the_system_folder", "C/VXSYS", "FOLDER", Command::install, 1, "VXSYS" + FOLLOW},
        LinkCase{"install_the_drive_folder", "C", "FOLDER", Command::install, 1, "inst/C" + FOLLOW},
        LinkCase{"export_the_plans_list_file", "C/VXDATA/P9999-01.ML", "COPY", Command::export_plan, 1,
                 "P9999-01.ML" + FOLLOW},
        LinkCase{"export_the_data_folder", "C/VXDATA", "COPY", Command::export_plan, 1, "VXDATA" + FOLLOW},
        LinkCase{"export_the_model_names", "C/VX.NAM", "COPY", Command::export_plan, 1, "VX.NAM" + FOLLOW},
        LinkCase{"sound_file", "SOUND.WAV", "SOUND", Command::sound, 0,
                 "SOUND.WAV is a symbolic link; it is not written through; the sound is off"},
        LinkCase{"handoff_file_read", "IN.HND", "COPY", Command::handoff_read, 3,
                 "IN.HND is refused: it is a symbolic link, not followed"},
        LinkCase{"handoff_file_written", "C/VX.HND", "TEXT", Command::handoff_write, 1,
                 "run-time error 75 (C:\\VX.HND: VX.HND is a link, not followed)"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.meaning); });

}  // namespace
