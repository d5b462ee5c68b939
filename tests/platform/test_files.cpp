// Host files: records of fixed length, CR LF text files, presence, delete,
// the registry that closes every file, the run-time error numbers, and the
// absolute read of sector 0.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/sector.h"
#include "tests/support/errors.h"

namespace fs = std::filesystem;

namespace {

using vx::test::error_number_of;

struct Files : ::testing::Test {
    fs::path c;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vxfiles-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        c = tmpl;
        fs::create_directory(c / "SUB");
        ::setenv("VX_DRIVE_C", c.c_str(), 1);
    }
    void TearDown() override {
        vx::close_all_files();
        fs::remove_all(c);
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(c / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string get(const std::string& name) {
        std::ifstream in(c / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(Files, PresenceIsAFileThatOpensForReadingAndItsSize) {
    put("EMPTY", "");
    put("FULL", "abc");
    uint64_t size = 99;
    EXPECT_FALSE(vx::file_size_of("C:\\MISSING", size));
    EXPECT_EQ(size, 99u);
    ASSERT_TRUE(vx::file_size_of("C:\\EMPTY", size));
    EXPECT_EQ(size, 0u);  // present to open, but holds no data
    ASSERT_TRUE(vx::file_size_of("c:\\full", size));
    EXPECT_EQ(size, 3u);
    EXPECT_FALSE(vx::file_size_of("C:\\SUB", size));        // a directory is no file
    EXPECT_FALSE(vx::file_size_of("E:\\FULL", size));       // absent drive
    EXPECT_FALSE(vx::file_size_of("C:\\..\\FULL", size));   // refused name
    EXPECT_TRUE(vx::file_exists("C:\\FULL"));
    EXPECT_FALSE(vx::file_exists("C:\\MISSING"));
}

TEST_F(Files, DeleteRemovesAndAMissingFileIsError53) {
    put("GONE", "x");
    vx::delete_file("C:\\gone");
    EXPECT_FALSE(fs::exists(c / "GONE"));
    EXPECT_EQ(error_number_of([] { vx::delete_file("C:\\GONE"); }), 53);
    EXPECT_EQ(error_number_of([] { vx::delete_if_present("C:\\GONE"); }), 0);
    EXPECT_EQ(error_number_of([] { vx::delete_file("C:\\NODIR\\GONE"); }), 53);
}

TEST_F(Files, OpeningErrorsCarryTheirNumbers) {
    vx::RecordFile r;
    EXPECT_EQ(error_number_of([&] { r.open_read("C:\\MISSING", 34); }), 53);
    EXPECT_EQ(error_number_of([&] { r.open("C:\\NODIR\\X.DAT", 34); }), 76);
    EXPECT_EQ(error_number_of([&] { r.open("C:\\SUB", 34); }), 75);
    EXPECT_EQ(error_number_of([&] { r.open("C:\\X.DAT", 0); }), 5);
    vx::TextWriter w;
    EXPECT_EQ(error_number_of([&] { w.create("C:\\NODIR\\X.TXT"); }), 76);
    EXPECT_EQ(error_number_of([&] { w.create("E:\\X.TXT"); }), 76);
    vx::TextReader t;
    EXPECT_EQ(error_number_of([&] { t.open("C:\\MISSING.TXT"); }), 53);
    EXPECT_EQ(error_number_of([] { vx::read_whole_file("C:\\SUB"); }), 75);
    EXPECT_FALSE(fs::exists(c / "NODIR"));
}

TEST_F(Files, RecordsAreNumberedFromOneAndAGapReadsAsZeros) {
    vx::RecordFile f;
    f.open("C:\\VX.SWP", 4);
    f.write_record(1, bytes_of("AAAA"));
    f.write_record(3, bytes_of("CCCCCC"));  // cut to the record length
    f.write_record(4, bytes_of("D"));        // filled with zero bytes
    EXPECT_EQ(f.record_count(), 4);
    EXPECT_EQ(f.read_record(2), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(f.read_record(3), bytes_of("CCCC"));
    f.close();
    EXPECT_EQ(get("VX.SWP"), std::string("AAAA\0\0\0\0CCCCD\0\0\0", 16));
}

TEST_F(Files, AShortLastRecordAndRecordsBeyondTheEnd) {
    put("REC.DAT", std::string("0123456789") + "abc");  // record 2 of 10 bytes holds only 3
    vx::RecordFile f;
    f.open_read("C:\\REC.DAT", 10);
    EXPECT_EQ(f.record_count(), 2);
    std::vector<uint8_t> rec(10, 0xEE);
    EXPECT_TRUE(f.read_record(2, rec));
    EXPECT_EQ(rec, bytes_of(std::string("abc\0\0\0\0\0\0\0", 10)));
    std::fill(rec.begin(), rec.end(), 0xEE);
    EXPECT_FALSE(f.read_record(3, rec));
    EXPECT_EQ(rec, std::vector<uint8_t>(10, 0));
    EXPECT_FALSE(f.read_record(1000, rec));
    EXPECT_EQ(error_number_of([&] { f.read_record(0, rec); }), 5);
    EXPECT_EQ(error_number_of([&] { f.write_record(-1, rec); }), 5);
    // Opened for reading only: writing fails and the file stays as it was.
    EXPECT_NE(error_number_of([&] { f.write_record(1, rec); }), 0);
    f.close();
    EXPECT_EQ(get("REC.DAT"), "0123456789abc");
}

TEST_F(Files, OpeningForRandomAccessCreatesAndKeepsTheContents) {
    put("KEEP.DAT", "ABCDEFGH");
    vx::RecordFile f;
    f.open("C:\\KEEP.DAT", 4);
    f.write_record(2, bytes_of("efgh"));
    f.open("C:\\NEW.DAT", 4);  // reopening closes the first one
    EXPECT_EQ(vx::open_file_count(), 1);
    f.close();
    EXPECT_EQ(get("KEEP.DAT"), "ABCDefgh");
    EXPECT_TRUE(fs::exists(c / "NEW.DAT"));
}

TEST_F(Files, TextWriterWritesCrLfLinesAndCreateReplaces) {
    put("VX.SC3", "an old and much longer report\r\n");
    vx::TextWriter w;
    w.create("C:\\VX.SC3");
    w.write_line("first");
    w.write("se");
    w.write_line("cond");
    w.write_line("");
    w.close();
    EXPECT_EQ(get("VX.SC3"), "first\r\nsecond\r\n\r\n");
    w.append("C:\\VX.SC3");
    w.write_line("third");
    w.close();
    EXPECT_EQ(get("VX.SC3"), "first\r\nsecond\r\n\r\nthird\r\n");
    w.append("C:\\FRESH.TXT");  // append creates a missing file
    w.write_line("x");
    w.close();
    EXPECT_EQ(get("FRESH.TXT"), "x\r\n");
}

TEST_F(Files, TextReaderSplitsLinesAtCrLfOrLf) {
    put("IN.TXT", "one\r\ntwo\nthree\r\n\r\nlast");
    vx::TextReader r;
    r.open("C:\\IN.TXT");
    std::vector<std::string> lines;
    while (auto line = r.read_line()) lines.push_back(*line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", "last"}));
    EXPECT_TRUE(r.at_end());
    EXPECT_FALSE(r.read_line());
}

TEST_F(Files, TextReaderCanStopAtThe1AhByte) {
    put("IN.TXT", "one\r\n\x1A\r\nafter\r\n");
    vx::TextReader whole;
    whole.open("C:\\IN.TXT");
    EXPECT_EQ(whole.contents(), "one\r\n\x1A\r\nafter\r\n");
    vx::TextReader cut;
    cut.open("C:\\IN.TXT", true);
    EXPECT_EQ(cut.read_line(), "one");
    EXPECT_FALSE(cut.read_line());
}

TEST_F(Files, CloseAllFilesClosesEveryFileOfTheLayer) {
    vx::RecordFile r;
    r.open("C:\\A.DAT", 8);
    vx::TextWriter t;
    t.create("C:\\B.TXT");
    vx::BinaryFile b;
    ASSERT_TRUE(b.open("C:\\C.BIN", true));
    vx::BinaryFile missing;
    EXPECT_FALSE(missing.open("C:\\NOT.BIN", false));
    EXPECT_EQ(vx::open_file_count(), 3);
    vx::close_all_files();
    EXPECT_EQ(vx::open_file_count(), 0);
    EXPECT_FALSE(r.is_open());
    EXPECT_FALSE(t.is_open());
    EXPECT_FALSE(b.is_open());
    EXPECT_EQ(error_number_of([&] { t.write_line("late"); }), 52);
    EXPECT_EQ(error_number_of([&] { r.read_record(1); }), 52);
}

TEST_F(Files, AMovedFileStaysInTheRegistry) {
    vx::TextWriter a;
    a.create("C:\\A.TXT");
    vx::TextWriter b(std::move(a));
    EXPECT_EQ(vx::open_file_count(), 1);
    vx::close_all_files();
    EXPECT_FALSE(b.is_open());
}

TEST_F(Files, APipeInTheWayIsNoFileAndNeverWaitedFor) {
    ASSERT_EQ(::mkfifo((c / "PIPE").c_str(), 0600), 0);
    uint64_t size = 0;
    EXPECT_FALSE(vx::file_size_of("C:\\PIPE", size));
    vx::RecordFile r;
    EXPECT_EQ(error_number_of([&] { r.open_read("C:\\PIPE", 34); }), 75);
    EXPECT_EQ(error_number_of([] { vx::read_whole_file("C:\\PIPE"); }), 75);
    vx::TextWriter w;
    EXPECT_EQ(error_number_of([&] { w.create("C:\\PIPE"); }), 75);
    EXPECT_EQ(vx::open_file_count(), 0);
}

TEST(ErrorNumbers, FollowTheHostsReasons) {
    const std::pair<int, int> cases[] = {
        {ENOENT, 53}, {ENOTDIR, 76}, {ENOSPC, 61}, {EACCES, 75}, {EROFS, 75},
        {EISDIR, 75}, {ENAMETOOLONG, 64}, {EBADF, 52}, {EIO, 57},
    };
    for (const auto& [err, number] : cases) EXPECT_EQ(vx::error_number_for_errno(err), number) << err;
}

TEST_F(Files, SectorZeroIsTheFirstHalfOfTheServiceImage) {
    std::string image(1024, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
    image[0x200] = '\xFD';
    EXPECT_FALSE(vx::read_service_image(2));  // missing
    put("VXSVC.IMG", image.substr(0, 1023));
    EXPECT_FALSE(vx::read_service_image(2));  // short
    EXPECT_FALSE(vx::read_sector0(2));
    put("VXSVC.IMG", image);
    const auto got = vx::read_service_image(2);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), image);
    const auto sector = vx::read_sector0(2);
    ASSERT_TRUE(sector);
    EXPECT_EQ(std::string(sector->begin(), sector->end()), image.substr(0, 512));
    EXPECT_FALSE(vx::read_service_image(4));  // E: is absent
    EXPECT_EQ(vx::open_file_count(), 0);
}


// The service image is read many times by each program: a change to its file
// between two reads, however soon after the first and whatever its size, is
// what the second read gives.
struct ImageChange {
    const char* name;
    bool settled;  // read again after the file system's clock has moved on
    enum { in_place, replaced, link, removed, shortened } how;
    bool readable;  // the read after the change gives the new image
};

const ImageChange image_changes[] = {
    {"rewritten_in_place_at_once", false, ImageChange::in_place, true},
    {"rewritten_in_place_later", true, ImageChange::in_place, true},
    {"replaced_by_a_new_file", true, ImageChange::replaced, true},
    {"replaced_by_a_link", true, ImageChange::link, false},
    {"removed", true, ImageChange::removed, false},
    {"shortened", false, ImageChange::shortened, false},
};

class ServiceImageChange : public Files, public ::testing::WithParamInterface<ImageChange> {};

TEST_P(ServiceImageChange, IsWhatTheNextReadGives) {
    const ImageChange& change = GetParam();
    std::string first(1024, '\0');
    std::string second(1024, '\0');
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<char>(i * 7);
        second[i] = static_cast<char>(i * 7 + (i == 0x1F0 ? 1 : 0));  // one byte differs
    }
    put("VXSVC.IMG", first);
    auto got = vx::read_service_image(2);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), first);
    if (change.settled) {
        ::usleep(30000);
        got = vx::read_service_image(2);
        ASSERT_TRUE(got);
        EXPECT_EQ(std::string(got->begin(), got->end()), first);
    }
    switch (change.how) {
    case ImageChange::in_place: {
        std::fstream f(c / "VXSVC.IMG", std::ios::binary | std::ios::in | std::ios::out);
        f.write(second.data(), static_cast<std::streamsize>(second.size()));
        break;
    }
    case ImageChange::replaced:
        put("NEW.IMG", second);
        fs::rename(c / "NEW.IMG", c / "VXSVC.IMG");
        break;
    case ImageChange::link:
        put("OTHER.IMG", second);
        fs::remove(c / "VXSVC.IMG");
        fs::create_symlink(c / "OTHER.IMG", c / "VXSVC.IMG");
        break;
    case ImageChange::removed: fs::remove(c / "VXSVC.IMG"); break;
    case ImageChange::shortened: fs::resize_file(c / "VXSVC.IMG", 1000); break;
    }
    got = vx::read_service_image(2);
    ASSERT_EQ(got.has_value(), change.readable);
    if (got) {
        EXPECT_EQ(std::string(got->begin(), got->end()), second);
    }
    EXPECT_EQ(vx::open_file_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, ServiceImageChange, ::testing::ValuesIn(image_changes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Files gather small writes in memory: whoever looks at the file by any road
// finds every byte written so far.
TEST_F(Files, GatheredRecordsAreThereForEveryReaderOfTheFile) {
    vx::RecordFile out;
    out.open("C:\\GATHER.DAT", 6);
    for (int n = 1; n <= 3; ++n) out.write_record(n, bytes_of(std::string(6, static_cast<char>('a' + n - 1))));
    // The same object reads and counts them.
    EXPECT_EQ(out.record_count(), 3);
    std::vector<uint8_t> rec(6);
    ASSERT_TRUE(out.read_record(2, rec));
    EXPECT_EQ(rec, bytes_of("bbbbbb"));
    // Another object opened by name, and a whole-file read.
    out.write_record(4, bytes_of("dddddd"));
    vx::RecordFile in;
    in.open_read("C:\\GATHER.DAT", 6);
    EXPECT_EQ(in.record_count(), 4);
    out.write_record(2, bytes_of("BBBBBB"));  // back inside what was gathered
    out.write_record(9, bytes_of("iiiiii"));  // beyond: what lies between reads as zero
    ASSERT_TRUE(in.read_record(2, rec));
    EXPECT_EQ(rec, bytes_of("BBBBBB"));
    EXPECT_EQ(vx::read_whole_file("C:\\GATHER.DAT"),
              "aaaaaaBBBBBBccccccdddddd" + std::string(24, '\0') + "iiiiii");
    out.write_record(10, bytes_of("jjjjjj"));
    out.close();
    EXPECT_EQ(get("GATHER.DAT").size(), 60u);
    EXPECT_EQ(get("GATHER.DAT").substr(48), "iiiiiijjjjjj");
}

// Records read one after another come from a window read ahead; a write or
// cut of the file through any object, or an open that empties it, is what the
// next read finds.
TEST_F(Files, RecordsReadAheadFollowEveryChangeOfTheFile) {
    vx::RecordFile out;
    out.open("C:\\AHEAD.DAT", 6);
    for (int n = 1; n <= 3000; ++n) out.write_record(n, bytes_of(std::to_string(100000 + n)));
    vx::RecordFile in;
    in.open_read("C:\\AHEAD.DAT", 6);
    std::vector<uint8_t> rec(6);
    for (int n = 1; n <= 3000; ++n) {
        ASSERT_TRUE(in.read_record(n, rec));
        ASSERT_EQ(rec, bytes_of(std::to_string(100000 + n)));
    }
    EXPECT_FALSE(in.read_record(3001, rec));
    ASSERT_TRUE(in.read_record(2, rec));
    out.write_record(3, bytes_of("cccccc"));   // inside the window of the other object
    out.write_record(3001, bytes_of("zzzzzz"));  // beyond the end it had read to
    ASSERT_TRUE(in.read_record(3, rec));
    EXPECT_EQ(rec, bytes_of("cccccc"));
    ASSERT_TRUE(in.read_record(3001, rec));
    EXPECT_EQ(rec, bytes_of("zzzzzz"));
    // The object's own write, then its own read.
    ASSERT_TRUE(out.read_record(4, rec));
    out.write_record(5, bytes_of("eeeeee"));
    ASSERT_TRUE(out.read_record(5, rec));
    EXPECT_EQ(rec, bytes_of("eeeeee"));
    // A cut, and an open that empties the file.
    ASSERT_TRUE(in.read_record(10, rec));
    out.truncate(6 * 10);
    EXPECT_FALSE(in.read_record(11, rec));
    ASSERT_TRUE(in.read_record(10, rec));
    vx::TextWriter empty;
    empty.create("C:\\AHEAD.DAT");
    EXPECT_FALSE(in.read_record(1, rec));
    EXPECT_EQ(in.record_count(), 0);
}

TEST_F(Files, GatheredLinesReachTheFileAtTheCloseOfEveryFile) {
    vx::TextWriter a;
    vx::TextWriter b;
    a.create("C:\\A.TXT");
    b.create("C:\\B.TXT");
    for (int i = 0; i < 1000; ++i) a.write_line("line " + std::to_string(i));
    b.write_line("one");
    a.cut_at(7);
    a.write("x");
    vx::close_all_files();
    EXPECT_EQ(get("A.TXT"), "line 0\rx");
    EXPECT_EQ(get("B.TXT"), "one\r\n");
    EXPECT_EQ(vx::open_file_count(), 0);
}

// A write the disk cannot take fails where the gathered bytes go to the file:
// at the close, with the run-time error of the write, and the file is closed.
TEST_F(Files, AGatheredWriteThatFailsIsTheErrorOfTheClose) {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit small = old;
    small.rlim_cur = 100;  // the file may not grow past 100 bytes
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    vx::RecordFile f;
    f.open("C:\\LIMIT.DAT", 6);
    int at_write = 0;
    for (int n = 1; n <= 30 && at_write == 0; ++n)
        at_write = error_number_of([&] { f.write_record(n, bytes_of("123456")); });
    const int at_close = error_number_of([&] { f.close(); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(at_write, 0);  // gathered, not yet written
    EXPECT_EQ(at_close, vx::error_number_for_errno(EFBIG));
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(vx::open_file_count(), 0);
    EXPECT_EQ(get("LIMIT.DAT").size(), 100u);  // as much as the disk took
    EXPECT_EQ(error_number_of([&] { f.close(); }), 0);  // raised once
}

// A file opened for reading only refuses the write at once.
TEST_F(Files, AFileForReadingOnlyRefusesTheWriteAtOnce) {
    put("RO.TXT", "abc");
    vx::BinaryFile f;
    f.open_read("C:\\RO.TXT");
    EXPECT_NE(error_number_of([&] { f.write_at(0, bytes_of("x")); }), 0);
    f.close();
    EXPECT_EQ(get("RO.TXT"), "abc");
}

}  // namespace

namespace {

// A record written before others that are gathered, and one left out between
// them: the one left out keeps what the file held.
TEST_F(Files, GatheredRecordsLeaveTheRecordsNotWrittenAsTheyWere) {
    put("KEEP.DAT", "111111222222333333");
    vx::RecordFile f;
    f.open("C:\\KEEP.DAT", 6);
    f.write_record(3, bytes_of("cccccc"));
    f.write_record(1, bytes_of("aaaaaa"));
    f.close();
    EXPECT_EQ(get("KEEP.DAT"), "aaaaaa222222cccccc");
}

}  // namespace
