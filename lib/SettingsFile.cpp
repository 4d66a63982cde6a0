#include "lib/SettingsFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/DirList.h"
#include "lib/EvalNumber.h"
#include "lib/StdFile.h"
#include "lib/misc.h"

namespace {

const char* const ProgramTitle = "Quillmar Monitor";
constexpr uint32_t ProgramWriteDelayMs = 5000u;
// user-dirs.dirs is read no further than this.
constexpr size_t UserDirsMaxBytes = 64 * 1024;

bool IsCommentLine(const AString& line) {
  return line.pText[0] == '#' || line.pText[0] == ';';
}

// A key the file format can carry: read back, it is the same key.
bool IsStorableKey(const AString& key) {
  return key.nLength > 0 && !IsCommentLine(key) && !strpbrk(key.pText, "=\r\n");
}

AString& ApplicationDirectory() {
  static AString dir;
  return dir;
}

// Taken once, before the first change of the current directory.
AString& StartingDirectory() {
  static AString dir = GetWorkingDirectory();
  return dir;
}

AString& UserSettingsDirectory() {
  static AString dir;
  return dir;
}

// One line of the file as a stored line, or null when the line is dropped.
AStringPair* ParseLine(const AString& line) {
  if (!line.nLength)
    return nullptr;
  if (IsCommentLine(line))
    return new AStringPair(line, AString());
  const char* pEquals = strchr(line.pText, '=');
  if (!pEquals || pEquals == line.pText)
    return nullptr;
  const int nKey = static_cast<int>(pEquals - line.pText);
  return new AStringPair(line.Left(nKey), line.Mid(nKey + 1).DeQuotify(false).Unescape());
}

} // namespace

SettingsFile::SettingsFile(const AString& dir, const AString& name, uint32_t nDelayMs)
    : Path(CatPath(dir, name + ".conf", AString(), 0)), nWriteDelay(nDelayMs) {
  Load();
}

SettingsFile::SettingsFile(const AString& name, bool bUseHome, uint32_t nDelayMs)
    : nWriteDelay(nDelayMs) {
  const AString fileName = name + ".conf";
  if (!bUseHome) {
    Path = fileName;
  } else {
    const AString home =
        UserSettingsDirectory().nLength ? UserSettingsDirectory() : GetHomeDirectory();
    // Without a home the store stays in memory: it never borrows another
    // store's file.
    if (home.nLength)
      Path = CatPath(home, fileName, AString(), 0);
    else
      DebugPrint("No home directory: user settings '%s' will not be saved\n", fileName.pText);
  }
  Load();
}

SettingsFile::~SettingsFile() {
  Save();
}

void SettingsFile::Load() {
  Entries.DeleteAll();
  if (Path.nLength) {
    // A settings path that names a FIFO or a device is refused, never waited on.
    FILE* pFile = OpenRegularFileToRead(Path.pText);
    if (pFile) {
      std::string line;
      for (;;) {
        const int c = fgetc(pFile);
        if (c == EOF || c == '\n') {
          if (AStringPair* pLine = ParseLine(AString(line.c_str())))
            Entries.Append(pLine);
          line.clear();
          if (c == EOF)
            break;
          continue;
        }
        if (c != '\r' && c != 0)
          line += static_cast<char>(c);
      }
      fclose(pFile);
    }
  }
  dirty = false;
  bWriteFailed = false;
  nWriteTick = GetTickCount();
}

AStringPair* SettingsFile::FindEntry(const AString& key) const {
  for (AListNode* p = Entries.GetLast(); p; p = p->pPrev) {
    AStringPair* pLine = NodeCast<AStringPair>(p);
    if (!pLine || !pLine->String1.nLength || IsCommentLine(pLine->String1))
      continue;
    if (pLine->String1 == key)
      return pLine;
  }
  return nullptr;
}

const AString& SettingsFile::Get(const AString& key, const AString& def) const {
  const AStringPair* pLine = FindEntry(key);
  return pLine ? pLine->String2 : def;
}

double SettingsFile::GetNumber(const AString& key, double dDefault, double dMin,
                               double dMax) const {
  const AStringPair* pEntry = FindEntry(key);
  if (pEntry == nullptr)
    return dDefault;
  const AString& Text = pEntry->String2;
  AValue Value;
  Value.Parse(Text.pText, true, nullptr, nullptr);
  const double d = Value.GetDouble();
  // Written so that not-a-number falls back too.
  if (Value.nKind != AValue::kindNone && d >= dMin && d <= dMax)
    return d;
  DebugPrint("Setting '%s' is '%s', no number from %g to %g: using %g\n", key.pText, Text.pText,
             dMin, dMax, dDefault);
  return dDefault;
}

void SettingsFile::MarkChanged() {
  nChangeTick = GetTickCount();
  dirty = true;
}

void SettingsFile::Set(const AString& key, const AString& value) {
  if (!IsStorableKey(key)) {
    DebugPrint("Settings key '%s' can't be stored in '%s'\n", key.pText, Path.pText);
    return;
  }
  AStringPair* pLine = FindEntry(key);
  if (!pLine) {
    pLine = new AStringPair(key, AString());
    Entries.Append(pLine);
    MarkChanged();
  }
  if (!(pLine->String2 == value)) {
    pLine->String2 = value;
    MarkChanged();
  }
  if (dirty)
    FlushIfDue();
}

void SettingsFile::Remove(const AString& key) {
  AStringPair* pLine = FindEntry(key);
  if (pLine) {
    Entries.Delete(pLine);
    MarkChanged();
  }
  if (dirty)
    FlushIfDue();
}

void SettingsFile::FlushIfDue() {
  if (!dirty)
    return;
  const uint32_t nNow = GetTickCount();
  if (bWriteFailed && nNow - nFailTick < MaxUnsavedMs)
    return;
  if (nNow - nChangeTick >= nWriteDelay || nNow - nWriteTick >= MaxUnsavedMs)
    Save();
}

bool SettingsFile::NextFlushIn(uint32_t nNow, uint32_t& nInMs) const {
  if (!dirty || !Path.nLength)
    return false;
  nInMs = std::min(TicksLeft(nNow, nChangeTick, nWriteDelay),
                   TicksLeft(nNow, nWriteTick, MaxUnsavedMs));
  if (bWriteFailed)
    nInMs = std::max(nInMs, TicksLeft(nNow, nFailTick, MaxUnsavedMs));
  return true;
}

bool SettingsFile::Save() {
  if (!dirty || !Path.nLength)
    return true;
  std::string text;
  for (AListNode* p = Entries.GetFirst(); p; p = p->pNext) {
    const AStringPair* pLine = NodeCast<AStringPair>(p);
    if (!pLine)
      continue;
    text += pLine->String1.pText;
    if (pLine->String1.nLength && !IsCommentLine(pLine->String1)) {
      text += '=';
      text += pLine->String2.Escape().Quotify(true, false).pText;
    }
    text += '\n';
  }
  // The old file stays whole until the new one is complete.
  if (!WriteFileSafely(Path.pText, text.data(), text.size())) {
    DebugPrint("Settings file '%s' not saved: %s\n", Path.pText, strerror(errno));
    bWriteFailed = true;
    nFailTick = GetTickCount();
    return false;
  }
  dirty = false;
  bWriteFailed = false;
  nWriteTick = GetTickCount();
  return true;
}

SettingsFile& GetGlobalSettings() {
  static bool bChecked = false;
  if (!bChecked) {
    if (!ApplicationDirectory().nLength) {
      DebugPrint("Error: GetApplicationDirectory() called before application directory set!\n");
      exit(1);
    }
    bChecked = true;
  }
  // The path is absolute, so a later change of the current directory can't
  // move the store.
  static SettingsFile store(ApplicationDirectory(), AString(ProgramTitle), ProgramWriteDelayMs);
  return store;
}

SettingsFile& GetUserSettings() {
  static SettingsFile store(AString(ProgramTitle), true, ProgramWriteDelayMs);
  return store;
}

void SaveSettingsNow() {
  GetUserSettings().Save();
  if (ApplicationDirectory().nLength)
    GetGlobalSettings().Save();
}

const AString& GetApplicationDirectory() {
  return ApplicationDirectory();
}

bool SetApplicationDirectory(const AString& path) {
  StartingDirectory();
  const bool bRelative = path.nLength && path.pText[0] != '/';
  ApplicationDirectory() = bRelative ? CatPath(GetWorkingDirectory(), path, AString(), 0) : path;
  return SetWorkingDirectory(ApplicationDirectory());
}

const AString& GetStartingDirectory() {
  return StartingDirectory();
}

AString FromStartingDirectory(const AString& path) {
  const AString& Start = StartingDirectory();
  if (path.nLength == 0 || path.pText[0] == '/' || Start.nLength == 0)
    return path;
  const AString Full = CatPath(Start, path, AString(), 0);
  struct stat Info {};
  if (stat(Full.pText, &Info) != 0)
    return path;
  return Full;
}

AString GetExecutableDirectory() {
  char szPath[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
  if (n <= 0)
    return AString();
  szPath[n] = 0;
  return AString(szPath).DirectoryName();
}

void SetUserSettingsDirectory(const AString& path) {
  UserSettingsDirectory() = path;
}

const AString& GetUserSettingsDirectory() {
  return UserSettingsDirectory();
}

AString GetHomeDirectory() {
  const char* pszHome = getenv("HOME");
  if (pszHome && *pszHome)
    return AString(pszHome);
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* pEntry = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &pEntry) == 0 && pEntry &&
      pEntry->pw_dir)
    return AString(pEntry->pw_dir);
  return AString();
}

namespace {

// One line of user-dirs.dirs, written by the desktop's own tool in a small piece of shell:
//   XDG_DOCUMENTS_DIR="$HOME/Dokumente"    or    XDG_DOCUMENTS_DIR="/srv/papers"
// The value is in double quotes, begins with "$HOME" (the home folder) or "/", and escapes a
// quote, a backslash, a dollar sign or a backtick with a backslash.  Answers false for a line
// that is about another folder or is not of this form.
bool ReadDocumentsLine(const std::string& sLine, const AString& home, std::string& sFolder) {
  static const char Key[] = "XDG_DOCUMENTS_DIR";
  size_t i = sLine.find_first_not_of(" \t");
  if (i == std::string::npos || sLine.compare(i, sizeof(Key) - 1, Key) != 0)
    return false;
  i = sLine.find_first_not_of(" \t", i + sizeof(Key) - 1);
  if (i == std::string::npos || sLine[i] != '=')
    return false;
  i = sLine.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || sLine[i] != '"')
    return false;
  i++;
  std::string sValue;
  if (sLine.compare(i, 5, "$HOME") == 0 && (sLine[i + 5] == '/' || sLine[i + 5] == '"')) {
    sValue = home.pText;
    i += 5;
  } else if (sLine[i] != '/') {
    return false;
  }
  for (; i < sLine.size() && sLine[i] != '"'; i++) {
    if (sLine[i] == '\\' && i + 1 < sLine.size())
      i++;
    sValue += sLine[i];
  }
  if (i >= sLine.size())
    return false; // no closing quote
  // No shell text holds a NUL; a path cut at one would name another folder.
  if (sValue.find('\0') != std::string::npos)
    return false;
  while (sValue.size() > 1 && sValue.back() == '/')
    sValue.pop_back();
  sFolder = sValue;
  return true;
}

} // namespace

AString DocumentsFolderInUserDirs(const char* pText, size_t nBytes, const AString& home) {
  std::string sFolder;
  std::string sLine;
  for (size_t i = 0; i <= nBytes; i++) {
    if (i < nBytes && pText[i] != '\n' && pText[i] != '\r') {
      sLine += pText[i];
      continue;
    }
    // The last line about the folder holds, as it would in the shell.
    ReadDocumentsLine(sLine, home, sFolder);
    sLine.clear();
  }
  // The desktop turns a folder off by naming the home folder itself.
  std::string sHome(home.pText);
  while (sHome.size() > 1 && sHome.back() == '/')
    sHome.pop_back();
  return sFolder == sHome ? AString() : AString(sFolder.c_str());
}

AString DesktopDocumentsDirectory(const AString& base) {
  const char* pszConfig = getenv("XDG_CONFIG_HOME");
  const AString config = pszConfig != nullptr && pszConfig[0] == '/'
                             ? AString(pszConfig)
                             : CatPath(base, AString(".config"), AString(), 0);
  const AString path = CatPath(config, AString("user-dirs.dirs"), AString(), 0);
  // The desktop's tool writes a few hundred bytes.  The file is in the user's folders, so it
  // may be anything: a FIFO or a device (refused, never waited on) or a file no tool wrote,
  // which is read no further than its bound.  Any of them names no folder.
  std::vector<unsigned char> Bytes;
  switch (ReadRegularFile(path.pText, Bytes, UserDirsMaxBytes)) {
  case WholeFileRead::NotOpened:
    return AString();
  case WholeFileRead::Failed:
    if (Bytes.size() > UserDirsMaxBytes)
      DebugPrint("Not reading '%s': it holds more than %u bytes\n", path.pText,
                 static_cast<unsigned>(UserDirsMaxBytes));
    else
      DebugPrint("Failed to read '%s': %s\n", path.pText, strerror(errno));
    return AString();
  case WholeFileRead::Read:
    break;
  }
  return DocumentsFolderInUserDirs(reinterpret_cast<const char*>(Bytes.data()), Bytes.size(), base);
}

AString FindUserDocumentsDirectory(const AString& base) {
  const AString desktop = DesktopDocumentsDirectory(base);
  if (desktop.nLength) {
    AFileInfo info;
    if (GetFileInfo(desktop, &info) && info.IsDirectory())
      return desktop;
    DebugPrint("'%s' doesn't exist!\n", desktop.pText);
  }
  static const char* const Candidates[] = {"Documents", "My Documents", ProgramTitle};
  for (const char* pszCandidate : Candidates) {
    const AString path = CatPath(base, AString(pszCandidate), AString(), 0);
    AFileInfo info;
    if (GetFileInfo(path, &info) && info.IsDirectory())
      return path;
    DebugPrint("'%s' doesn't exist!\n", path.pText);
  }
  // Only the program's own folder is made: a home that is missing (a mistyped HOME, a network
  // home not mounted yet) is not created in its place.
  AFileInfo baseInfo;
  if (!GetFileInfo(base, &baseInfo) || !baseInfo.IsDirectory())
    return base;
  const AString own = CatPath(base, AString(ProgramTitle), AString(), 0);
  return CreateDirectories(own) ? own : base;
}

const AString& GetUserDocumentsDirectory() {
  static AString folder;
  if (!folder.nLength)
    folder = FindUserDocumentsDirectory(GetHomeDirectory());
  return folder;
}
