// vx solve run as a user would, against what lies in or beside its
// installation: programs planted in the installation's folders are never
// run (the suite's own run, from the build's folder), and a model's file is
// read within the reader's caps whatever its size, the peak memory of the
// run measured through its resource usage.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "models/mps_reader.h"
#include "tests/batch/batch_support.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using vx::test::TempDir;

namespace {

// min -X with X <= 4 (a row) and X <= 3 (a bound): -3.
constexpr const char* SMALL_MODEL =
    "NAME SMALL\n"
    "ROWS\n"
    " N  COST\n"
    " L  LIM\n"
    "COLUMNS\n"
    "    X  COST  -1  LIM  1\n"
    "RHS\n"
    "    RHS  LIM  4\n"
    "BOUNDS\n"
    " UP BND  X  3\n"
    "ENDATA\n";

const char* const SUITE_PROGRAMS[] = {"VX-MENU", "VX-STR", "VX-GEN", "VX-OPT", "VX-PS4", "VX-UTL", "vortaline"};

// vx solve as run_solve runs it, but with no folder of stand-ins: the
// suite's lookup as a planner's machine has it.
vx::test::ChildResult solve_plainly(const std::vector<std::string>& args, const fs::path& tmp, const fs::path& cwd) {
    vx::test::Child c;
    c.program = vx::test::bin_path("vx");
    c.args = {"solve"};
    c.args.insert(c.args.end(), args.begin(), args.end());
    c.env = {{"TMPDIR", tmp.string()}};
    c.unset = {"VX_PROGRAMS"};
    c.cwd = cwd;
    c.time_limit = 120;
    return vx::test::run_child(c);
}

TEST(PlantedPrograms, AProgramPutIntoTheInstallationIsNeverRun) {
    TempDir dir("planted");
    const std::string model = vx::test::write_model(dir, "small.mps", SMALL_MODEL);
    const fs::path inst = dir / "inst";
    // A first run makes the installation; then every program of the suite
    // gets a stand-in in each folder a run works in, one that leaves a mark.
    auto r = solve_plainly({model, "--json", "--home", inst.string()}, dir.path(), dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const fs::path mark = dir / "PLANTED-PROGRAM-RAN";
    const std::string script = "#!/bin/sh\necho \"$0\" >> '" + mark.string() + "'\nexit 0\n";
    for (const fs::path& folder : {inst, inst / "C", dir.path()}) {
        for (const char* name : SUITE_PROGRAMS) {
            vx::test::write_file(folder / name, script);
            fs::permissions(folder / name, fs::perms::owner_all);
        }
    }
    for (const fs::path& cwd : {dir.path(), inst}) {
        SCOPED_TRACE("started in " + cwd.string());
        r = solve_plainly({model, "--json", "--home", inst.string()}, dir.path(), cwd);
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        const nlohmann::json json = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_TRUE(json.is_object()) << r.out << r.err;
        EXPECT_EQ(json.value("status", ""), "optimal");
        EXPECT_NEAR(json.value("objective", 0.0), -3.0, 1e-9);
        EXPECT_FALSE(fs::exists(mark)) << vx::test::read_file(mark);
    }
}

// The peak resident memory, in kilobytes, of `vx solve args` run in a child
// of its own, and its exit status: the child runs vx solve, then reports its
// children's resource usage (only that one run is among them).
struct Peak {
    long kilobytes = -1;
    int exit_status = -1;
};

Peak peak_of_solve(const std::vector<std::string>& args, const fs::path& tmp) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        vx::test::Child c;
        c.program = vx::test::bin_path("vx");
        c.args = {"solve"};
        c.args.insert(c.args.end(), args.begin(), args.end());
        c.env = {{"TMPDIR", tmp.string()}};
        c.time_limit = 120;
        c.output = vx::test::Output::discard;
        const vx::test::ChildResult r = vx::test::run_child(c);
        struct rusage usage {};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        const long report[2] = {usage.ru_maxrss, r.exit_status};
        (void)!::write(pipe_fds[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    long report[2] = {-1, -1};
    const ssize_t n = ::read(pipe_fds[0], report, sizeof report);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof report)) return {};
    return {report[0], static_cast<int>(report[1])};
}

// A file of `size` bytes whose first bytes are `head` and the rest zero
// bytes, made sparse: it takes no room on the disk.
void sparse_file(const fs::path& path, const std::string& head, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// `lines` copies of `line`, deflated as gzip into `path` (streamed: the text
// is never held whole here either).
void gzip_of_repeated_lines(const fs::path& path, const std::string& head, const std::string& line, size_t lines) {
    gzFile f = gzopen(path.c_str(), "wb1");
    ASSERT_NE(f, nullptr);
    gzwrite(f, head.data(), static_cast<unsigned>(head.size()));
    std::string block;
    for (int i = 0; i < 4096; ++i) block += line;
    for (size_t done = 0; done < lines; done += 4096) gzwrite(f, block.data(), static_cast<unsigned>(block.size()));
    gzclose(f);
}

// The peak of a run that reads a small model: what every run takes anyway.
long baseline_peak(const TempDir& dir) {
    const std::string model = vx::test::write_model(dir, "base.mps", SMALL_MODEL);
    const Peak p = peak_of_solve({model, "--json"}, dir.path());
    EXPECT_EQ(p.exit_status, 0);
    return p.kilobytes;
}

// How much more than the small model's run a refused large model may take.
constexpr long ALLOWANCE_KB = 32 * 1024;

TEST(ModelMemory, ALargePlainFileIsRefusedAtItsFirstBadLineWithoutBeingReadWhole) {
    TempDir dir("mem-plain");
    const long base = baseline_peak(dir);
    ASSERT_GT(base, 0);
    struct Case {
        const char* meaning;
        std::string head;
        const char* refusal;
    };
    const Case cases[] = {
        {"a zero byte on line 1", "", "big.mps:1: not a text line (byte 0)"},
        {"a zero byte on line 3", "NAME BIG\nROWS\n", "big.mps:3: not a text line (byte 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meaning);
        const fs::path file = dir / "big.mps";
        sparse_file(file, c.head, off_t{1} << 30);  // 1 GB
        vx::test::Child said;
        said.program = vx::test::bin_path("vx");
        said.args = {"solve", file.string()};
        said.env = {{"TMPDIR", dir.path().string()}};
        const vx::test::ChildResult r = vx::test::run_child(said);
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.out << r.err;
        const Peak p = peak_of_solve({file.string(), "--json"}, dir.path());
        EXPECT_EQ(p.exit_status, 2);
        EXPECT_GT(p.kilobytes, 0);
        EXPECT_LT(p.kilobytes, base + ALLOWANCE_KB) << "peak " << p.kilobytes << " KB against " << base << " KB";
    }
}

TEST(ModelMemory, PlainAndCompressedModelsAreCappedAlikeWithinTheCap) {
    TempDir dir("mem-cap");
    const long base = baseline_peak(dir);
    ASSERT_GT(base, 0);
    // Comment lines only, past the cap: no line is bad, the size is.
    const std::string head = "NAME BIG\n";
    const std::string line = "* a comment line that fills the model without a fault in it..........\n";
    const size_t lines = vx::MPS_MAX_MODEL_BYTES / line.size() + 8192;
    const fs::path plain = dir / "big.mps";
    {
        std::ofstream out(plain, std::ios::binary);
        out << head;
        std::string block;
        for (int i = 0; i < 4096; ++i) block += line;
        for (size_t done = 0; done < lines; done += 4096) out << block;
    }
    const fs::path packed = dir / "big.mps.gz";
    gzip_of_repeated_lines(packed, head, line, lines);
    for (const fs::path& file : {plain, packed}) {
        SCOPED_TRACE(file.filename().string());
        vx::test::Child c;
        c.program = vx::test::bin_path("vx");
        c.args = {"solve", file.string()};
        c.env = {{"TMPDIR", dir.path().string()}};
        const vx::test::ChildResult r = vx::test::run_child(c);
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_NE((r.out + r.err).find("256 MB"), std::string::npos) << r.out << r.err;
        const Peak p = peak_of_solve({file.string(), "--json"}, dir.path());
        EXPECT_EQ(p.exit_status, 2);
        EXPECT_GT(p.kilobytes, 0);
        EXPECT_LT(p.kilobytes, base + ALLOWANCE_KB) << "peak " << p.kilobytes << " KB against " << base << " KB";
    }
}

}  // namespace
