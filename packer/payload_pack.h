// Packing a scheme's `configuration` folder into the ZIP archive that its
// installer carries. The same code runs in the build's zippack (Linux) and in
// scheme-maker.exe (Windows); each program reads the folder with its own file
// functions and hands the files over as FolderFile values.
//
// The archive holds the folder entry "configuration/" first, then the files.
// Names are stored in code page 936 (bit 11 clear); a name with non-ASCII
// characters also carries a Unicode-path block (0x7075) in its local header
// and central record; every central record carries an NTFS-times block
// (0x000A). Same inputs give the same bytes.
//
// With a payload.list, the list gives the time stamped on every entry and
// every file with its method, in archive order (format in variants/README.md).
// Without one, the files follow in byte order of their UTF-8 names, all
// deflated, each with its own modification time.
//
// Every text here is UTF-8; problems are collected, not printed, so that a
// program can report all of them at once.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace pack {

extern const char kFolder[];  // "configuration"

// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;

enum class Method : uint16_t { kStored = 0, kDeflate = 8 };

struct Stamp {
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint64_t fileTime = 0;  // 100 ns units since 1601-01-01, UTC
};

// A modification time (a FILETIME value, UTC). DOS can only hold 1980 to
// 2107, so the DOS fields of times outside that range are clamped there (the
// NTFS times stay exact); DOS seconds go in steps of two.
Stamp StampFromFileTime(uint64_t fileTime);
// "YYYY-MM-DD HH:MM:SS" (every digit written), UTC, a real date from 1980
// to 2107 with even seconds (DOS time has 2-second steps, and the NTFS times must say the same).
bool ParseStamp(const std::string& text, Stamp* out);

// One file of the configuration folder, as its program read it.
struct FolderFile {
  std::string name;       // the name inside configuration/, UTF-8
  std::string cp936Name;  // the same name in code page 936
  bool nameFits = true;   // false: code page 936 lacks a character of the name
  Stamp modified;
  std::string data;
};

// Where the messages say a problem lies: how the folder and the list are
// named to the user (full paths, or whatever the program was given).
struct PackLabels {
  std::string folder;  // the configuration folder
  std::string list;    // the payload.list
  char separator = '/';  // between the folder and a file's name
};

// The archive of the files (in any order) and the folder's own time. With
// listText (the bytes of a payload.list; a UTF-8 byte-order mark is skipped)
// the list decides order, methods and time. False, with every problem found
// appended to problems, when the files and the list make no valid archive.
bool PackConfiguration(std::vector<FolderFile> files, const Stamp& folderStamp, const std::string* listText,
                       const PackLabels& labels, std::string* archive, std::vector<std::string>* problems);

// The text without a leading UTF-8 byte-order mark.
std::string WithoutByteOrderMark(const std::string& text);

}  // namespace pack
