#include "installer/undo/kept_configuration.h"

#include "host/files/file_calls.h"
#include "host/files/file_tree.h"
#include "host/files/path_levels.h"
#include "host/text/path_chars.h"
#include "installer/retry.h"
#include "installer/undo/restorer.h"
#include "installer/undo/sibling_folders.h"

namespace {

constexpr char kKeptSuffix[] = ".before-";
constexpr int kMaxSchemeBytes = 40;
constexpr int kMaxKeptNumber = 99;
constexpr uint32_t kRetryBudgetMs = 3000;
// Room for the kept folders of one profile while the oldest are picked.
constexpr int kMaxListed = 64;

bool IsRefusedInNames(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
         c == '|' || c == '?' || c == '*';
}

Text SafeSchemePart(TextRef scheme) {
  char part[kMaxSchemeBytes + 1];
  int length = 0;
  for (int at = 0; scheme.p && scheme.p[at];) {
    int size = PathCharLength(scheme.p, at);
    if (length + size > kMaxSchemeBytes) break;
    if (size == 2) {
      // Both bytes of a double-byte character stay: its second byte may be
      // '\' or '|', which is no separator inside the character.
      part[length++] = scheme.p[at];
      part[length++] = scheme.p[at + 1];
    } else {
      char c = scheme.p[at];
      part[length++] = IsRefusedInNames(static_cast<unsigned char>(c)) ? '_' : c;
    }
    at += size;
  }
  return Text(part, static_cast<size_t>(length));
}

bool IsDigits(const char* p, int count) {
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

// The kept name's stamp "-yyyymmdd-hhmm" ends at `end`.
bool IsStampEndingAt(const char* name, int end) {
  if (end < 14) return false;
  const char* p = name + end - 14;
  return p[0] == '-' && IsDigits(p + 1, 8) && p[9] == '-' && IsDigits(p + 10, 4);
}

// "yyyymmddhhmmNN" from a kept name's end ("-yyyymmdd-hhmm", or with "-N"
// after it); empty for a name that this program did not make, which is
// never removed.
Text AgeKey(const char* name) {
  int length = TextLength(name);
  int end = length;
  int number = 1;
  for (int digits = 1; digits <= 2; ++digits) {
    int dash = length - digits - 1;
    if (dash >= 0 && name[dash] == '-' && IsDigits(name + dash + 1, digits) &&
        IsStampEndingAt(name, dash)) {
      end = dash;
      number = 0;
      for (int i = dash + 1; i < length; ++i) number = number * 10 + (name[i] - '0');
      break;
    }
  }
  if (!IsStampEndingAt(name, end)) return Text();
  char key[16];
  wsprintfA(key, "%.8s%.4s%02d", name + end - 13, name + end - 4, number);
  return Text(key);
}

}  // namespace

void RemoveOldestKept(TextRef folder, TextRef keptNow) {
  Text names[kMaxListed];
  Text keys[kMaxListed];
  int count = 0;
  int total = 1;  // keptNow
  Text keptNowLowered = ToLowerText(keptNow);
  ForEachSiblingFolder(folder, kKeptSuffix, [&](const Text& path, const char* name) {
    Text key = AgeKey(name);
    if (key.IsEmpty() || CompareText(ToLowerText(path), keptNowLowered) == 0) return;
    ++total;
    if (count == kMaxListed) return;
    names[count] = path;
    keys[count] = static_cast<Text&&>(key);
    ++count;
  });
  while (total > kMaxKeptConfigurations && count > 0) {
    int oldest = 0;
    for (int i = 1; i < count; ++i) {
      if (CompareText(keys[i], keys[oldest]) < 0) oldest = i;
    }
    // The entry that would restore it could only fail now.
    ForgetUndoOf(ParentFolder(folder), names[oldest]);
    DeleteTreeEntirely(names[oldest]);
    names[oldest] = static_cast<Text&&>(names[count - 1]);
    keys[oldest] = static_cast<Text&&>(keys[count - 1]);
    --count;
    --total;
  }
}

Text KeptConfigurationName(TextRef folder, TextRef scheme, const SYSTEMTIME& time, int n) {
  Text part = SafeSchemePart(scheme);
  char stamp[40];
  wsprintfA(stamp, "%04u%02u%02u-%02u%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
            time.wMinute);
  if (n > 1) wsprintfA(stamp + TextLength(stamp), "-%d", n);
  Text named = part.IsEmpty() ? Text(stamp) : JoinText(part, "-", stamp);
  return JoinText(folder, kKeptSuffix, named);
}

Text MoveToKeptName(TextRef aside, TextRef folder, TextRef scheme, const SYSTEMTIME& time) {
  Text kept;
  for (int n = 1; n <= kMaxKeptNumber && kept.IsEmpty(); ++n) {
    Text candidate = KeptConfigurationName(folder, scheme, time, n);
    if (!PathExists(candidate)) kept = candidate;
  }
  RetryBudget budget(kRetryBudgetMs);
  if (kept.IsEmpty() || !budget.Run([&] { return MoveEntry(aside, kept); })) return Text();
  return kept;
}

Text KeepReplacedConfiguration(TextRef aside, TextRef folder, TextRef scheme,
                               const SYSTEMTIME& time) {
  Text kept = MoveToKeptName(aside, folder, scheme, time);
  if (kept.IsEmpty()) return Text(aside.p);
  RemoveOldestKept(folder, kept);
  return kept;
}

bool KeptStampOf(TextRef kept, SYSTEMTIME* time) {
  const char* name = kept.p ? kept.p + LastBackslash(kept) + 1 : "";
  Text prefix = JoinText("configuration", kKeptSuffix);
  int prefixLength = TextLength(prefix);
  if (CompareText(ToLowerText(LeftText(name, prefixLength)), prefix) != 0) return false;
  Text key = AgeKey(name);
  if (key.IsEmpty()) return false;
  auto number = [&](int at, int count) {
    WORD value = 0;
    for (int i = 0; i < count; ++i) value = static_cast<WORD>(value * 10 + (key.Str()[at + i] - '0'));
    return value;
  };
  SYSTEMTIME stamp = {};
  stamp.wYear = number(0, 4);
  stamp.wMonth = number(4, 2);
  stamp.wDay = number(6, 2);
  stamp.wHour = number(8, 2);
  stamp.wMinute = number(10, 2);
  if (time) *time = stamp;
  return true;
}

Text KeptFolderNames(TextRef folder) {
  Text names("\n");
  ForEachSiblingFolder(folder, kKeptSuffix, [&](const Text&, const char* name) {
    names = JoinText(names, name, "\n");
  });
  return names;
}

Text KeptFolderMadeSince(TextRef folder, TextRef scheme, TextRef before) {
  Text part = SafeSchemePart(scheme);
  Text namePrefix = ToLowerText(JoinText(folder.p + LastBackslash(folder) + 1, kKeptSuffix,
                                         part.IsEmpty() ? Text("") : JoinText(part, "-")));
  Text newest;
  Text newestKey;
  ForEachSiblingFolder(folder, kKeptSuffix, [&](const Text& path, const char* name) {
    Text key = AgeKey(name);
    int prefixLength = TextLength(namePrefix);
    if (key.IsEmpty() || CompareText(ToLowerText(LeftText(name, prefixLength)), namePrefix) != 0) return;
    // The scheme's part is followed by the stamp alone (and its number).
    const char* rest = name + prefixLength;
    int restLength = TextLength(rest);
    if (!IsStampEndingAt(rest - 1, 14) ||
        !(restLength == 13 || (rest[13] == '-' && restLength <= 16 && IsDigits(rest + 14, restLength - 14)))) {
      return;
    }
    if (FindText(before, JoinText("\n", name, "\n"), false) > 0) return;
    if (!newest.IsEmpty() && CompareText(key, newestKey) < 0) return;
    newest = path;
    newestKey = static_cast<Text&&>(key);
  });
  return newest;
}
