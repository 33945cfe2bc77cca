#include "packer/payload_pack.h"

#include "packer/little_endian.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace pack {

const char kFolder[] = "configuration";

namespace {

// The installer's extractor takes entry names up to this many bytes.
const size_t kMaxEntryName = 259;
const uint16_t kMadeByDos20 = 20;  // host 0 (DOS/Windows) in the high byte
const uint32_t kAttrDirectory = 0x10;
const uint32_t kAttrArchive = 0x20;
const uint64_t kTicksPerSecond = 10000000ULL;

struct Civil {
  int year, month, day, hour, minute, second;
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Civil CivilFromUnixSeconds(int64_t seconds) {
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - days * 86400;
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  Civil c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

// The DOS fields hold the calendar time as it stands, with no time zone: the
// extractor turns them into a file time without converting, so a UTC
// calendar time comes back as the same instant.
Stamp StampFromCivil(const Civil& c, uint64_t fileTime) {
  Stamp s;
  s.dosDate = static_cast<uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
  s.dosTime = static_cast<uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
  s.fileTime = fileTime;
  return s;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string Trim(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(begin, end - begin + 1);
}

struct Entry {
  const FolderFile* file = nullptr;  // null for the folder entry
  std::string name;                  // archive name, code page 936
  std::string utf8Name;              // archive name, UTF-8
  Method method = Method::kStored;
  Stamp stamp;
  uint32_t crc = 0;
  uint32_t size = 0;
  std::string data;  // the bytes as stored in the archive
  uint32_t localOffset = 0;
  bool IsFolder() const { return file == nullptr; }
};

class Packer {
 public:
  Packer(const PackLabels& labels, std::vector<std::string>* problems) : labels_(labels), problems_(problems) {}

  void Problem(const std::string& where, const std::string& what) { problems_->push_back(where + ": " + what); }
  void ListProblem(int lineNo, const std::string& what) {
    Problem(labels_.list + ":" + std::to_string(lineNo), what);
  }
  std::string FileLabel(const std::string& name) const { return labels_.folder + labels_.separator + name; }

  // A file entry, or false when its name cannot go into the archive.
  bool MakeFileEntry(const FolderFile& file, Method method, Entry* e) {
    e->file = &file;
    e->method = method;
    e->utf8Name = std::string(kFolder) + "/" + file.name;
    e->name = std::string(kFolder) + "/" + file.cp936Name;
    if (!file.nameFits) {
      Problem(FileLabel(file.name), "the name has a character that code page 936 lacks");
      return false;
    }
    if (e->name.size() > kMaxEntryName) {
      Problem(FileLabel(file.name), "the name is longer than " + std::to_string(kMaxEntryName) +
                                        " bytes in the archive");
      return false;
    }
    return true;
  }

  // The list: "time YYYY-MM-DD HH:MM:SS" first, then one "deflate <name>" or
  // "stored <name>" line per file of the folder, in archive order. Blank
  // lines and lines starting with '#' are skipped.
  bool ReadList(const std::string& listText, const std::vector<FolderFile>& files, std::vector<Entry>* entries,
                Stamp* stamp) {
    std::string text = WithoutByteOrderMark(listText);
    size_t before = problems_->size();
    bool haveTime = false;
    std::vector<bool> listed(files.size(), false);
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
        if (haveTime || !entries->empty()) {
          ListProblem(lineNo, "the time comes once, before the files");
        } else if (!ParseStamp(rest, stamp)) {
          ListProblem(lineNo, "expected time YYYY-MM-DD HH:MM:SS (1980 to 2107, even seconds)");
        }
        haveTime = true;
        continue;
      }
      Method method;
      if (word == "deflate") {
        method = Method::kDeflate;
      } else if (word == "stored") {
        method = Method::kStored;
      } else {
        ListProblem(lineNo, "expected \"time\", \"deflate\" or \"stored\", not \"" + word + "\"");
        continue;
      }
      if (!haveTime) ListProblem(lineNo, "the time line must come before the files");
      if (rest.empty() || rest.find('/') != std::string::npos || rest.find('\\') != std::string::npos) {
        ListProblem(lineNo, std::string("expected a file name inside ") + kFolder + labels_.separator);
        continue;
      }
      size_t at = 0;
      while (at < files.size() && files[at].name != rest) ++at;
      if (at == files.size()) {
        ListProblem(lineNo, std::string(kFolder) + labels_.separator + rest + " does not exist");
        continue;
      }
      if (listed[at]) {
        ListProblem(lineNo, rest + " is listed twice");
        continue;
      }
      listed[at] = true;
      Entry e;
      if (MakeFileEntry(files[at], method, &e)) entries->push_back(std::move(e));
    }
    if (!haveTime) Problem(labels_.list, "no time line");
    for (size_t i = 0; i < files.size(); ++i) {
      if (!listed[i]) Problem(FileLabel(files[i].name), "the file is not in " + labels_.list);
    }
    return problems_->size() == before;
  }

  bool Deflate(const std::string& data, std::string* out) {
    z_stream z = z_stream();
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out->assign(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
    z.avail_out = static_cast<uInt>(out->size());
    bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out->resize(z.total_out);
    deflateEnd(&z);
    return done;
  }

  bool FillData(Entry& e) {
    const std::string& data = e.file->data;
    if (data.size() >= 0xFFFFFFFFu) {
      Problem(FileLabel(e.file->name), "the file is too large for the archive");
      return false;
    }
    e.size = static_cast<uint32_t>(data.size());
    e.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    if (e.method == Method::kStored) {
      e.data = data;
    } else if (!Deflate(data, &e.data)) {
      Problem(FileLabel(e.file->name), "deflate failed");
      return false;
    }
    return true;
  }

 private:
  const PackLabels& labels_;
  std::vector<std::string>* problems_;
};

// Info-ZIP Unicode Path block: version 1, CRC-32 of the stored name, the
// name in UTF-8. Only for names that are not plain ASCII.
std::string UnicodePathBlock(const Entry& e) {
  std::string block;
  if (IsAscii(e.name)) return block;
  Put16(block, 0x7075);
  Put16(block, static_cast<uint32_t>(5 + e.utf8Name.size()));
  block.push_back(1);
  Put32(block, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(e.name.data()), static_cast<uInt>(e.name.size()))));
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

uint16_t VersionNeeded(const Entry& e) { return e.IsFolder() || e.method == Method::kDeflate ? 20 : 10; }

bool FitsOffset(size_t size) { return size < 0xFFFFFFFFu; }

// The fields that the local header and the central record share, from the
// version needed to the extra field's length.
void PutEntryFields(std::string& out, const Entry& e, size_t extraSize) {
  Put16(out, VersionNeeded(e));
  Put16(out, 0);  // general-purpose flags
  Put16(out, static_cast<uint16_t>(e.method));
  Put16(out, e.stamp.dosTime);
  Put16(out, e.stamp.dosDate);
  Put32(out, e.crc);
  Put32(out, static_cast<uint32_t>(e.data.size()));
  Put32(out, e.size);
  Put16(out, static_cast<uint32_t>(e.name.size()));
  Put16(out, static_cast<uint32_t>(extraSize));
}

bool BuildArchive(std::vector<Entry>& entries, std::string* archive) {
  std::string& out = *archive;
  out.clear();
  for (Entry& e : entries) {
    if (!FitsOffset(out.size())) return false;
    e.localOffset = static_cast<uint32_t>(out.size());
    std::string extra = UnicodePathBlock(e);
    Put32(out, 0x04034b50);
    PutEntryFields(out, e, extra.size());
    out += e.name;
    out += extra;
    out += e.data;
  }
  if (!FitsOffset(out.size())) return false;
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  for (const Entry& e : entries) {
    std::string extra = NtfsTimesBlock(e) + UnicodePathBlock(e);
    Put32(out, 0x02014b50);
    Put16(out, kMadeByDos20);
    PutEntryFields(out, e, extra.size());
    Put16(out, 0);  // comment length
    Put16(out, 0);  // disk number
    Put16(out, 0);  // internal attributes
    Put32(out, e.IsFolder() ? kAttrDirectory : kAttrArchive);
    Put32(out, e.localOffset);
    out += e.name;
    out += extra;
  }
  if (!FitsOffset(out.size())) return false;
  uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralOffset;
  Put32(out, 0x06054b50);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // disk of the central directory
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, centralSize);
  Put32(out, centralOffset);
  Put16(out, 0);  // no comment
  return true;
}

}  // namespace

Stamp StampFromFileTime(uint64_t fileTime) {
  int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kFileTimeEpochOffset;
  Civil c = CivilFromUnixSeconds(seconds);
  if (c.year < 1980) {
    c = Civil{1980, 1, 1, 0, 0, 0};
  } else if (c.year > 2107) {
    c = Civil{2107, 12, 31, 23, 59, 58};
  }
  return StampFromCivil(c, fileTime);
}

bool ParseStamp(const std::string& text, Stamp* out) {
  // Digits and separators exactly as written above (no scanf: mingw's
  // brings wide-character locale code into the Windows program).
  static const char kForm[] = "DDDD-DD-DD DD:DD:DD";
  if (text.size() != sizeof kForm - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'D' ? !digit : text[i] != kForm[i]) return false;
  }
  auto number = [&](size_t at, size_t count) {
    int n = 0;
    for (size_t i = at; i < at + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  Civil c{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (c.year < 1980 || c.year > 2107 || c.month < 1 || c.month > 12) return false;
  bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
  int monthDays = kDays[c.month - 1] + (c.month == 2 && leap ? 1 : 0);
  if (c.day < 1 || c.day > monthDays || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 ||
      c.second < 0 || c.second > 59 || c.second % 2 != 0)
    return false;
  int64_t seconds = DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
  *out = StampFromCivil(c, static_cast<uint64_t>(seconds + kFileTimeEpochOffset) * kTicksPerSecond);
  return true;
}

std::string WithoutByteOrderMark(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

bool PackConfiguration(std::vector<FolderFile> files, const Stamp& folderStamp, const std::string* listText,
                       const PackLabels& labels, std::string* archive, std::vector<std::string>* problems) {
  Packer packer(labels, problems);
  size_t before = problems->size();
  if (files.empty()) {
    packer.Problem(labels.folder, "the folder holds no files");
    return false;
  }
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });

  Entry folderEntry;
  folderEntry.name = folderEntry.utf8Name = std::string(kFolder) + "/";
  std::vector<Entry> entries;
  if (listText) {
    Stamp listStamp;
    packer.ReadList(*listText, files, &entries, &listStamp);
    folderEntry.stamp = listStamp;
    for (Entry& e : entries) e.stamp = listStamp;
  } else {
    folderEntry.stamp = folderStamp;
    for (const FolderFile& file : files) {
      Entry e;
      if (!packer.MakeFileEntry(file, Method::kDeflate, &e)) continue;
      e.stamp = file.modified;
      entries.push_back(std::move(e));
    }
  }
  if (entries.size() + 1 >= 0xFFFF) packer.Problem(labels.folder, "too many files for the archive");
  if (problems->size() != before) return false;

  for (Entry& e : entries) packer.FillData(e);
  if (problems->size() != before) return false;
  entries.insert(entries.begin(), std::move(folderEntry));
  if (!BuildArchive(entries, archive)) {
    packer.Problem(labels.folder, "the archive would exceed 4 GiB");
    return false;
  }
  return true;
}

}  // namespace pack
