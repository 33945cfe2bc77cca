// zippack: packs the `configuration` folder of a scheme into the ZIP archive
// that its installer carries (the form is described in packer/payload_pack.h).
//
//   zippack [--list <payload.list>] --root <folder> --out <archive.zip>
//
// The packing itself is shared with scheme-maker.exe; this program reads the
// folder with the POSIX file functions and converts names with iconv.
#include <dirent.h>
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "packer/payload_pack.h"

namespace {

// UTF-8 to code page 936; false when the input is not UTF-8 or a character
// has no code in code page 936.
bool ToCodePage936(const std::string& utf8, std::string* out) {
  iconv_t cd = iconv_open("CP936", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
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

uint64_t FileTimeOf(const struct stat& st) {
  return static_cast<uint64_t>(st.st_mtim.tv_sec + pack::kFileTimeEpochOffset) * 10000000ULL +
         static_cast<uint64_t>(st.st_mtim.tv_nsec / 100);
}

bool ReadFile(const std::string& path, std::string* data, std::vector<std::string>* problems) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    problems->push_back(path + ": cannot open: " + strerror(errno));
    return false;
  }
  data->clear();
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) data->append(block, n);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) problems->push_back(path + ": cannot read");
  return !failed;
}

// The files of the folder. The archive has no deeper folders, so a subfolder
// is refused rather than left out silently.
void ReadFolder(const std::string& folder, std::vector<pack::FolderFile>* files, std::vector<std::string>* problems) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    problems->push_back(folder + ": cannot open the folder: " + strerror(errno));
    return;
  }
  while (const dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      problems->push_back(path + ": cannot read: " + strerror(errno));
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      problems->push_back(path + ": a folder; the archive holds files directly in " + pack::kFolder + "/ only");
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      problems->push_back(path + ": not a regular file");
      continue;
    }
    pack::FolderFile file;
    file.name = name;
    file.nameFits = ToCodePage936(name, &file.cp936Name);
    file.modified = pack::StampFromFileTime(FileTimeOf(st));
    if (ReadFile(path, &file.data, problems)) files->push_back(std::move(file));
  }
  closedir(dir);
}

// Written beside the target and renamed, so a failed run never leaves a
// half-written archive that a build would take as up to date.
bool WriteArchive(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".part";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    return false;
  }
  return true;
}

void Usage() {
  fputs("usage: zippack [--list <payload.list>] --root <folder> --out <archive.zip>\n"
        "Packs <folder>/configuration into a ZIP archive with code page 936 names.\n",
        stderr);
  exit(2);
}

int Refuse(const std::vector<std::string>& problems) {
  for (const std::string& p : problems) fprintf(stderr, "zippack: %s\n", p.c_str());
  return 1;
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

  std::vector<std::string> problems;
  std::string folder = root + "/" + pack::kFolder;
  struct stat folderStat;
  if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
    problems.push_back(folder + ": not a folder");
    return Refuse(problems);
  }
  std::vector<pack::FolderFile> files;
  ReadFolder(folder, &files, &problems);
  std::string listText;
  if (!listPath.empty()) ReadFile(listPath, &listText, &problems);
  if (!problems.empty()) return Refuse(problems);

  std::string archive;
  pack::PackLabels labels{folder, listPath};
  if (!pack::PackConfiguration(std::move(files), pack::StampFromFileTime(FileTimeOf(folderStat)),
                               listPath.empty() ? nullptr : &listText, labels, &archive, &problems))
    return Refuse(problems);
  if (!WriteArchive(outPath, archive)) {
    problems.push_back(outPath + ": cannot write");
    return Refuse(problems);
  }
  return 0;
}
