// zippack: packs the `configuration` folder of a scheme into the ZIP archive
// that its installer carries.
//
//   zippack [--list <payload.list>] --root <folder> --out <archive.zip>
//
// The archive holds the folder entry "configuration/" first, then the files
// of <folder>/configuration. Names are stored in code page 936 (bit 11
// clear); a name with non-ASCII characters also carries a Unicode-path block
// (0x7075) in its local header and central record; every central record
// carries an NTFS-times block (0x000A). Same inputs give the same bytes.
//
// With --list, the list gives the time stamped on every entry and every file
// with its method, in archive order (format in variants/README.md). Without
// it, the files follow in byte order of their names, all deflated, each with
// its own modification time.
#include <dirent.h>
#include <errno.h>
#include <iconv.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kFolder[] = "configuration";
// The installer's extractor takes entry names up to this many bytes.
const size_t kMaxEntryName = 259;
// Seconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
const int64_t kFileTimeEpochOffset = 11644473600LL;

const uint16_t kMadeByDos20 = 20;  // host 0 (DOS/Windows) in the high byte
const uint32_t kAttrDirectory = 0x10;
const uint32_t kAttrArchive = 0x20;

enum class Method : uint16_t { kStored = 0, kDeflate = 8 };

struct Stamp {
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint64_t fileTime = 0;  // 100 ns units since 1601-01-01, UTC
};

struct Entry {
  std::string diskName;  // as on disk (UTF-8); empty for the folder entry
  std::string name;      // archive name, code page 936
  std::string utf8Name;  // archive name, UTF-8
  bool isFolder = false;
  Method method = Method::kStored;
  Stamp stamp;
  uint32_t crc = 0;
  uint32_t size = 0;
  std::string data;  // the bytes as stored in the archive
  uint32_t localOffset = 0;
};

[[noreturn]] void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fputs("zippack: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(1);
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// UTF-8 to code page 936; false when the input is not UTF-8 or a character
// has no code in code page 936.
bool ToCodePage936(const std::string& utf8, std::string* out) {
  iconv_t cd = iconv_open("CP936", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail("iconv cannot convert UTF-8 to CP936");
  std::string result(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* outPtr = &result[0];
  size_t outLeft = result.size();
  bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return false;
  result.resize(result.size() - outLeft);
  *out = result;
  return true;
}

// The DOS fields hold the calendar time as it stands, with no time zone: the
// extractor turns them into a file time without converting, so a UTC
// calendar time comes back as the same instant.
Stamp StampFromCalendar(const struct tm& t, uint64_t fileTime) {
  Stamp s;
  s.dosDate = static_cast<uint16_t>(((t.tm_year + 1900 - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  s.dosTime = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  s.fileTime = fileTime;
  return s;
}

uint64_t FileTimeFromUnix(int64_t seconds, long nanoseconds) {
  return static_cast<uint64_t>(seconds + kFileTimeEpochOffset) * 10000000ULL +
         static_cast<uint64_t>(nanoseconds / 100);
}

// A file's modification time; DOS can only hold 1980 to 2107, so times
// outside that range are clamped there (the NTFS times stay exact).
Stamp StampFromModificationTime(const struct stat& st) {
  time_t seconds = st.st_mtim.tv_sec;
  struct tm t;
  if (!gmtime_r(&seconds, &t)) Fail("modification time out of range");
  if (t.tm_year + 1900 < 1980) {
    t = tm();
    t.tm_year = 80;
    t.tm_mday = 1;
  } else if (t.tm_year + 1900 > 2107) {
    t = tm();
    t.tm_year = 207;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
  }
  return StampFromCalendar(t, FileTimeFromUnix(seconds, st.st_mtim.tv_nsec));
}

// "YYYY-MM-DD HH:MM:SS", UTC, even seconds (DOS time has 2-second steps,
// and the NTFS times must say the same).
bool ParseStamp(const std::string& text, Stamp* out) {
  struct tm t = tm();
  int year, month, day, hour, minute, second;
  char tail;
  if (sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    return false;
  if (year < 1980 || year > 2107 || second % 2 != 0) return false;
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  time_t seconds = timegm(&t);
  struct tm check;
  if (!gmtime_r(&seconds, &check)) return false;
  // timegm normalises out-of-range fields; a real date comes back unchanged.
  if (check.tm_year != year - 1900 || check.tm_mon != month - 1 || check.tm_mday != day ||
      check.tm_hour != hour || check.tm_min != minute || check.tm_sec != second)
    return false;
  *out = StampFromCalendar(check, FileTimeFromUnix(seconds, 0));
  return true;
}

std::string ReadFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) Fail("cannot open %s: %s", path.c_str(), strerror(errno));
  std::string data;
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) data.append(block, n);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) Fail("cannot read %s", path.c_str());
  return data;
}

// The files of the folder, in byte order of their names. The archive has no
// deeper folders, so a subfolder is refused rather than left out silently.
std::vector<std::string> ListFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) Fail("cannot open the folder %s: %s", folder.c_str(), strerror(errno));
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string path = folder + "/" + name;
    if (stat(path.c_str(), &st) != 0) Fail("cannot read %s: %s", path.c_str(), strerror(errno));
    if (S_ISDIR(st.st_mode)) Fail("%s is a folder: the archive holds files directly in %s/ only", path.c_str(), kFolder);
    if (!S_ISREG(st.st_mode)) Fail("%s is not a regular file", path.c_str());
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

Entry MakeFileEntry(const std::string& diskName, Method method) {
  Entry e;
  e.diskName = diskName;
  e.method = method;
  e.utf8Name = std::string(kFolder) + "/" + diskName;
  if (!ToCodePage936(e.utf8Name, &e.name))
    Fail("the name \"%s\" cannot be written in code page 936", e.utf8Name.c_str());
  if (e.name.size() > kMaxEntryName)
    Fail("the name \"%s\" is longer than %zu bytes", e.utf8Name.c_str(), kMaxEntryName);
  return e;
}

std::string Trim(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

// The list: "time YYYY-MM-DD HH:MM:SS" first, then one "deflate <name>" or
// "stored <name>" line per file of the folder, in archive order. Blank lines
// and lines starting with '#' are skipped.
std::vector<Entry> ReadList(const std::string& listPath, const std::vector<std::string>& onDisk, Stamp* stamp) {
  std::string text = ReadFile(listPath);
  std::vector<Entry> entries;
  bool haveTime = false;
  size_t lineStart = 0;
  for (int lineNo = 1; lineStart < text.size(); ++lineNo) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = Trim(text.substr(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
    if (word == "time") {
      if (haveTime || !entries.empty()) Fail("%s:%d: the time comes once, before the files", listPath.c_str(), lineNo);
      if (!ParseStamp(rest, stamp))
        Fail("%s:%d: expected time YYYY-MM-DD HH:MM:SS (1980 to 2107, even seconds)", listPath.c_str(), lineNo);
      haveTime = true;
      continue;
    }
    Method method;
    if (word == "deflate") {
      method = Method::kDeflate;
    } else if (word == "stored") {
      method = Method::kStored;
    } else {
      Fail("%s:%d: expected \"time\", \"deflate\" or \"stored\", not \"%s\"", listPath.c_str(), lineNo, word.c_str());
    }
    if (!haveTime) Fail("%s:%d: the time line must come before the files", listPath.c_str(), lineNo);
    if (rest.empty() || rest.find('/') != std::string::npos || rest.find('\\') != std::string::npos)
      Fail("%s:%d: expected a file name inside %s/", listPath.c_str(), lineNo, kFolder);
    if (!std::binary_search(onDisk.begin(), onDisk.end(), rest))
      Fail("%s:%d: %s/%s does not exist", listPath.c_str(), lineNo, kFolder, rest.c_str());
    for (const Entry& e : entries)
      if (e.diskName == rest) Fail("%s:%d: %s is listed twice", listPath.c_str(), lineNo, rest.c_str());
    entries.push_back(MakeFileEntry(rest, method));
  }
  if (!haveTime) Fail("%s: no time line", listPath.c_str());
  for (const std::string& name : onDisk) {
    bool listed = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.diskName == name; });
    if (!listed) Fail("%s/%s is not in %s", kFolder, name.c_str(), listPath.c_str());
  }
  return entries;
}

std::string Deflate(const std::string& data) {
  z_stream z = z_stream();
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail("deflateInit2 failed");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) Fail("deflate failed");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// Info-ZIP Unicode Path block: version 1, CRC-32 of the stored name, the
// name in UTF-8. Only for names that are not plain ASCII.
std::string UnicodePathBlock(const Entry& e) {
  std::string block;
  if (IsAscii(e.name)) return block;
  Put16(block, 0x7075);
  Put16(block, static_cast<uint32_t>(5 + e.utf8Name.size()));
  block.push_back(1);
  Put32(block, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.name.data()),
                                           static_cast<uInt>(e.name.size()))));
  block += e.utf8Name;
  return block;
}

// NTFS block: 4 reserved bytes, then attribute 1 with the modification,
// access and creation times.
std::string NtfsTimesBlock(const Entry& e) {
  std::string block;
  Put16(block, 0x000A);
  Put16(block, 32);
  Put32(block, 0);
  Put16(block, 0x0001);
  Put16(block, 24);
  Put64(block, e.stamp.fileTime);
  Put64(block, e.stamp.fileTime);
  Put64(block, e.stamp.fileTime);
  return block;
}

uint16_t VersionNeeded(const Entry& e) {
  return e.isFolder || e.method == Method::kDeflate ? 20 : 10;
}

void CheckOffset(size_t size) {
  if (size >= 0xFFFFFFFFu) Fail("the archive would exceed 4 GiB");
}

std::string BuildArchive(std::vector<Entry>& entries) {
  if (entries.size() >= 0xFFFF) Fail("too many files");
  std::string out;
  for (Entry& e : entries) {
    CheckOffset(out.size());
    e.localOffset = static_cast<uint32_t>(out.size());
    std::string extra = UnicodePathBlock(e);
    Put32(out, 0x04034b50);
    Put16(out, VersionNeeded(e));
    Put16(out, 0);  // general-purpose flags
    Put16(out, static_cast<uint16_t>(e.method));
    Put16(out, e.stamp.dosTime);
    Put16(out, e.stamp.dosDate);
    Put32(out, e.crc);
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put32(out, e.size);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(extra.size()));
    out += e.name;
    out += extra;
    out += e.data;
  }
  CheckOffset(out.size());
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  for (const Entry& e : entries) {
    std::string extra = NtfsTimesBlock(e) + UnicodePathBlock(e);
    Put32(out, 0x02014b50);
    Put16(out, kMadeByDos20);
    Put16(out, VersionNeeded(e));
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(e.method));
    Put16(out, e.stamp.dosTime);
    Put16(out, e.stamp.dosDate);
    Put32(out, e.crc);
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put32(out, e.size);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(extra.size()));
    Put16(out, 0);  // comment length
    Put16(out, 0);  // disk number
    Put16(out, 0);  // internal attributes
    Put32(out, e.isFolder ? kAttrDirectory : kAttrArchive);
    Put32(out, e.localOffset);
    out += e.name;
    out += extra;
  }
  CheckOffset(out.size());
  uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralOffset;
  Put32(out, 0x06054b50);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // disk of the central directory
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, centralSize);
  Put32(out, centralOffset);
  Put16(out, 0);  // no comment
  return out;
}

// Written beside the target and renamed, so a failed run never leaves a
// half-written archive that a build would take as up to date.
void WriteArchive(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".part";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) Fail("cannot create %s: %s", temp.c_str(), strerror(errno));
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    Fail("cannot write %s", path.c_str());
  }
}

void Usage() {
  fputs("usage: zippack [--list <payload.list>] --root <folder> --out <archive.zip>\n"
        "Packs <folder>/configuration into a ZIP archive with code page 936 names.\n",
        stderr);
  exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::string listPath, root, outPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 < argc && arg == "--list") {
      listPath = argv[++i];
    } else if (i + 1 < argc && arg == "--root") {
      root = argv[++i];
    } else if (i + 1 < argc && arg == "--out") {
      outPath = argv[++i];
    } else {
      Usage();
    }
  }
  if (root.empty() || outPath.empty()) Usage();

  std::string folder = root + "/" + kFolder;
  struct stat folderStat;
  if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
    Fail("%s is not a folder", folder.c_str());
  std::vector<std::string> onDisk = ListFolder(folder);

  Entry folderEntry;
  folderEntry.isFolder = true;
  folderEntry.name = folderEntry.utf8Name = std::string(kFolder) + "/";
  std::vector<Entry> files;
  if (!listPath.empty()) {
    Stamp listStamp;
    files = ReadList(listPath, onDisk, &listStamp);
    folderEntry.stamp = listStamp;
    for (Entry& e : files) e.stamp = listStamp;
  } else {
    folderEntry.stamp = StampFromModificationTime(folderStat);
    for (const std::string& name : onDisk) {
      files.push_back(MakeFileEntry(name, Method::kDeflate));
      struct stat st;
      if (stat((folder + "/" + name).c_str(), &st) != 0) Fail("cannot read %s/%s", folder.c_str(), name.c_str());
      files.back().stamp = StampFromModificationTime(st);
    }
  }

  std::vector<Entry> entries;
  entries.push_back(folderEntry);
  for (Entry& e : files) {
    std::string data = ReadFile(folder + "/" + e.diskName);
    if (data.size() >= 0xFFFFFFFFu) Fail("%s is too large for this archive form", e.diskName.c_str());
    e.size = static_cast<uint32_t>(data.size());
    e.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    e.data = e.method == Method::kDeflate ? Deflate(data) : data;
    if (e.data.size() >= 0xFFFFFFFFu) Fail("%s is too large for this archive form", e.diskName.c_str());
    entries.push_back(std::move(e));
  }
  WriteArchive(outPath, BuildArchive(entries));
  return 0;
}
