// Files of the system: random-access files of fixed-length records, byte files
// read and written at offsets, and sequential text files (CR LF lines).
//
// Every file takes a DOS name (see dos_path.h) and is a thin wrapper over POSIX
// calls; each failure raises the run-time error of its kind. Every open file is
// listed in one registry, so that close_all_files() can close them all before a
// program hands over (the files' own objects then find themselves closed).
//
// Small writes that follow one another in a record file or a text file opened
// for writing are gathered in memory and reach the file in one call: before the file is read,
// measured, cut or closed, before any file is opened, deleted or renamed by
// name, and before another program starts. A failure of that call raises the
// run-time error of the write; an injected fault (file_faults.h) still fails
// the write call itself.
//
// A record file keeps a window of the bytes that follow its last read from the
// file, so that records read one after another cost one call between them. Any
// write or cut of the file, through this object or another one open on the same
// file, and an open that empties the file, drop the window of every object of
// the file; the next read fills it again from the file, after the gathered
// writes of that file have reached it. An injected read fault still counts
// every read of a record, whether the window or the file answers it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// An open host file descriptor, closed by its destructor or by close_all_files().
class HostFile {
public:
    HostFile() = default;
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;

    bool is_open() const { return fd_ >= 0; }
    // Closes the file; what it still held in memory is written first (a failure
    // raises after the file is closed).
    void close();
    // Writes what the file still holds in memory.
    void flush() const;
    const std::string& name() const { return name_; }

    // Low-level access at a byte offset. read_at returns the bytes read (fewer at
    // the end of the file); write_at writes all or raises an error.
    size_t read_at(uint64_t offset, std::span<uint8_t> out) const;
    void write_at(uint64_t offset, std::span<const uint8_t> bytes);
    uint64_t size() const;
    void truncate(uint64_t length);
    // The file's length as the open found it (after an emptying open, 0).
    uint64_t opened_size() const { return opened_size_; }

protected:
    enum class Mode { read, read_write, read_write_create, create_truncate };
    void open_file(std::string_view dos_name, Mode mode);
    // From now until the close, small writes that follow one another are
    // gathered (record and text files; a byte file writes at once).
    void gather_writes() { gather_ = true; }
    // From now until the close, reads are answered from a window read ahead.
    void read_ahead() { read_ahead_ = true; }
    int fd() const;

private:
    friend void close_all_files();
    friend void flush_files();
    void write_through(uint64_t offset, std::span<const uint8_t> bytes) const;
    int fd_ = -1;
    uint64_t opened_size_ = 0;
    std::string name_;
    // Bytes written but not yet in the file, from pending_offset_ on; only
    // those marked in written_ were written (the others are left as they are).
    mutable std::vector<uint8_t> pending_;
    mutable std::vector<uint8_t> written_;
    mutable uint64_t pending_offset_ = 0;
    bool gather_ = false;
    // The host file's identity: objects open on one file share their bytes.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    void flush_same_file() const;
    // Bytes of the file from ahead_offset_ on, as the file held them at the
    // read that filled them (valid only while ahead_valid_); ahead_to_end_ when
    // the file ended inside the window.
    bool read_ahead_ = false;
    mutable bool ahead_valid_ = false;
    mutable bool ahead_to_end_ = false;
    mutable uint64_t ahead_offset_ = 0;
    mutable std::vector<uint8_t> ahead_;
    size_t read_through(uint64_t offset, std::span<uint8_t> out) const;
    size_t read_from_window(uint64_t offset, std::span<uint8_t> out) const;
    void drop_window() const;
    void drop_same_file_windows() const;
};

// A file of bytes at offsets (the matrix store file, the service image).
class BinaryFile : public HostFile {
public:
    // Opens for reading and writing; `create` makes a missing file. Returns false
    // when the file does not exist and create is false; other failures raise.
    bool open(std::string_view dos_name, bool create);
    void open_read(std::string_view dos_name);
};

// Random access with records of a fixed length, numbered from 1.
class RecordFile : public HostFile {
public:
    // Opens for reading and writing, creating the file when it is missing (the
    // BASIC random-access OPEN).
    void open(std::string_view dos_name, size_t record_length);
    // Opens an existing file for reading only; error 53 when it is missing.
    void open_read(std::string_view dos_name, size_t record_length);
    // Reads record n (from 1). A record beyond the end, or the missing part of a
    // short last record, reads as zero bytes; returns false when nothing was there.
    bool read_record(int n, std::span<uint8_t> out) const;
    std::vector<uint8_t> read_record(int n) const;
    void write_record(int n, std::span<const uint8_t> bytes);
    int record_count() const;
    size_t record_length() const { return length_; }

private:
    size_t length_ = 0;
};

// A sequential text file, written line by line with CR LF.
class TextWriter : public HostFile {
public:
    void create(std::string_view dos_name);  // replaces any old file
    void append(std::string_view dos_name);  // creates when missing
    void write(std::string_view bytes);
    void write_line(std::string_view line) { write(line); write("\r\n"); }
    // Cuts the file to its first `length` bytes; writing goes on from there.
    void cut_at(uint64_t length) { truncate(length); position_ = length; }

private:
    uint64_t position_ = 0;
};

// A sequential text file read whole at open; lines end at LF (a CR before it is
// dropped). With `stop_at_end_byte` the file ends at its first 1Ah byte.
class TextReader {
public:
    void open(std::string_view dos_name, bool stop_at_end_byte = false);  // error 53 when missing
    bool at_end() const { return pos_ >= data_.size(); }
    int peek() const { return at_end() ? -1 : static_cast<unsigned char>(data_[pos_]); }
    int get() { return at_end() ? -1 : static_cast<unsigned char>(data_[pos_++]); }
    // The next line without its CR LF, or nothing at the end of the file.
    std::optional<std::string> read_line();
    const std::string& contents() const { return data_; }

private:
    std::string data_;
    size_t pos_ = 0;
};

// The lines of a text held in memory, by the same rule as read_line: each
// ends at LF, a CR before it is dropped, and a last line without LF counts.
std::vector<std::string> text_lines(std::string_view text);

// True when the file can be opened for reading; `size` gets its length.
bool file_size_of(std::string_view dos_name, uint64_t& size);
bool file_exists(std::string_view dos_name);
// Deletes a file; error 53 when it does not exist.
void delete_file(std::string_view dos_name);
// Deletes a file when it exists; never raises for a missing file.
void delete_if_present(std::string_view dos_name);
// Gives file `from` the name `to` in one step, replacing a file of that name
// (both in the same directory); error 53 when `from` does not exist.
void rename_file(std::string_view from, std::string_view to);
// Reads a whole file (error 53 when missing).
std::string read_whole_file(std::string_view dos_name);
// When the file exists as file_size_of finds it and holds at most `limit`
// bytes, reads it whole into `data` as read_whole_file does (its injected
// faults and its errors) and returns true; false, with nothing read, when it
// does not or holds more.
bool read_file_up_to(std::string_view dos_name, uint64_t limit, std::string& data);

// Closes every file opened through this layer (each one's gathered writes
// first; the first failure raises once all are closed).
void close_all_files();
// Writes what every open file still holds in memory.
void flush_files();
// Number of files open through this layer (for the hand-off checks).
int open_file_count();

}  // namespace vx
