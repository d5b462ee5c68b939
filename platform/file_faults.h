// Injected file faults: a test's way to make the n-th open, read or write of
// this layer fail with a chosen run-time error, so that every program's road
// from a failed file operation to its error trap can be run for real.
//
// The setting VX_FAULT holds one or more faults separated by commas:
//
//     [PROGRAM/]OPERATION:N[+]:ERROR[:FILE]
//
//   PROGRAM    only in this program of the suite (VX-GEN, VX-OPT, ...); the
//              setting passes along the chain, each program counts anew
//   OPERATION  open, read or write
//   N          the N-th such operation of the program fails (from 1); with
//              "+" that one and every later one (a disk that stays full)
//   ERROR      the run-time error number raised (61 disk full, 57 device I/O
//              error, 53 file not found, ...), 1 to 255
//   FILE       only operations on this file: its name without drive and
//              directory (VX.MAT), or an extension (.ML); case does not matter
//
// "write:3:61" makes the third write of every program fail with error 61;
// "VX-GEN/write:1+:61:.MT" fills the disk at the generator's first write of a
// plan matrix file. Opens count every open of a file by name (a whole-file
// read is one open and one read); reads and writes count every call that
// transfers bytes at an offset (a record, a page, a line of text). A setting
// that does not read as above is named on standard error once and injects
// nothing. Presence checks (file_exists) are never faulted: a missing file
// is made by removing it.
#pragma once

#include <string_view>

namespace vx {

enum class FileOperation { open, read, write };

// Raises the injected run-time error when this operation on `dos_name` is one
// that VX_FAULT names; otherwise does nothing.
void check_file_fault(FileOperation operation, std::string_view dos_name);

// Reads VX_FAULT again and starts every count from 0 (for tests that change
// the setting inside one process).
void reset_file_faults();

}  // namespace vx
