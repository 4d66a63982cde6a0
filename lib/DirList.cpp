#include "lib/DirList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "lib/Regex.h"
#include "lib/StringRecords.h"

const int32_t AFileNode::nTypeId = NewTypeId("AFileNode");

namespace {

constexpr unsigned StatxFields =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;

// A file time as milliseconds since 1980-01-01 00:00 local time; times before
// that are held at the epoch.
ADateTime LocalFileTime(int64_t nSeconds, uint32_t nNanoseconds) {
  const time_t t = static_cast<time_t>(nSeconds);
  struct tm tmLocal;
  if (!localtime_r(&t, &tmLocal))
    return ADateTime(0u, 0u);
  const int64_t nLocalSeconds = nSeconds + tmLocal.tm_gmtoff - ADateTime::SecondsFrom1970;
  const int64_t nMs = nLocalSeconds * 1000 + nNanoseconds / 1000000u;
  return ADateTime(static_cast<uint64_t>(nMs < 0 ? 0 : nMs));
}

ADateTime LocalFileTime(const struct statx_timestamp& ts) {
  return LocalFileTime(ts.tv_sec, ts.tv_nsec);
}

// The status of the entry at path, following a symbolic link; a dangling link
// is described as the link itself.  bLink tells whether path is a link.
bool StatEntry(const char* pszPath, struct statx& st, bool& bLink) {
  if (statx(AT_FDCWD, pszPath, AT_SYMLINK_NOFOLLOW, StatxFields, &st) != 0)
    return false;
  bLink = S_ISLNK(st.stx_mode);
  if (bLink) {
    struct statx target;
    if (statx(AT_FDCWD, pszPath, 0, StatxFields, &target) == 0)
      st = target;
  }
  return true;
}

// The path of an entry named by the system, for the calls that take a path:
// an empty folder is the current directory.
const char* SystemPath(const AString& path) {
  return path.nLength ? path.pText : ".";
}

bool HasWildcards(const AString& text) {
  return strpbrk(text.pText, "*?") != nullptr;
}

// A compiled file-name pattern and whether it matches every name.
struct NamePattern {
  explicit NamePattern(const AString& pattern)
      : compiled(RegexCompileFilePattern(pattern)), bMatchAll(RegexIsMatchAll(compiled)) {}

  bool Matches(const AString& name) const {
    return bMatchAll || RegexTest(name, compiled, true, '\\');
  }

  AString compiled;
  bool bMatchAll;
};

bool StopRequested(ScanStopFlag pStop) {
  return pStop != nullptr && pStop->bStop;
}

struct NameCollector {
  AList* pList;
  uint16_t nMask;
  uint16_t nValue;
  const NamePattern* pPattern;
  ScanStopFlag pStop;
};

bool CollectName(const AFileInfo& info, void* pContext) {
  const NameCollector& c = *static_cast<NameCollector*>(pContext);
  if (StopRequested(c.pStop))
    return false;
  if ((info.attributes & c.nMask) == c.nValue && c.pPattern->Matches(info.path.FileName()))
    c.pList->AddSorted(new AString(info.path), CompareStringNodesNoCase, nullptr);
  return true;
}

struct FileCollector {
  AList* pList;
  FileSortFlags nFlags;
  uint16_t nRequired;
  uint16_t nExcluded;
  const NamePattern* pPattern;
  ScanStopFlag pStop;
};

bool CollectFile(const AFileInfo& info, void* pContext) {
  FileCollector& c = *static_cast<FileCollector*>(pContext);
  if (StopRequested(c.pStop))
    return false;
  if ((info.attributes & c.nRequired) == c.nRequired && (info.attributes & c.nExcluded) == 0 &&
      c.pPattern->Matches(info.path.FileName()))
    c.pList->AddSorted(new AFileNode(info), GetFileSortFunction(c.nFlags), &c.nFlags);
  return true;
}

bool TakeFirst(const AFileInfo& info, void* pContext) {
  *static_cast<AFileInfo*>(pContext) = info;
  return false;
}

// The shared first steps of the comparisons.  Answers false when the nodes
// are not both entries (they then compare equal); otherwise sets the key sign
// and, when directories stand apart and exactly one of the two is one,
// nGroup to -1 (the first node is the directory) or +1.
struct SortContext {
  const AFileInfo* pA{nullptr};
  const AFileInfo* pB{nullptr};
  int nSign{1};
  int nGroup{0};
};

bool PrepareCompare(const AListNode* pNode, const AListNode* pOther, void* pFlags,
                    SortContext& ctx) {
  const AFileNode* pA = NodeCast<AFileNode>(pNode);
  const AFileNode* pB = NodeCast<AFileNode>(pOther);
  if (!pA || !pB)
    return false;
  ctx.pA = &pA->Info;
  ctx.pB = &pB->Info;
  const FileSortFlags nFlags = pFlags ? *static_cast<const FileSortFlags*>(pFlags) : 0u;
  ctx.nSign = (nFlags & FILE_SORT_REVERSE) ? -1 : 1;
  const bool bApart = (nFlags & FILE_SORT_MIXED) == 0;
  if (bApart && ctx.pA->IsDirectory() != ctx.pB->IsDirectory())
    ctx.nGroup = ctx.pA->IsDirectory() ? -1 : 1;
  return true;
}

int CompareNames(const SortContext& ctx) {
  return ctx.nSign * AsciiCompareNoCase(ctx.pA->name.pText, ctx.pB->name.pText);
}

// The text after the last '.' of a name; empty when there is none or the
// name's only '.' starts it.
const char* NameExtension(const AString& name) {
  const char* pDot = strrchr(name.pText, '.');
  return pDot && pDot != name.pText ? pDot + 1 : "";
}

} // namespace

AFileNode::AFileNode(const AString& path) {
  if (!GetFileInfo(path, &Info)) {
    Info = AFileInfo();
    Info.created.Now(false);
    Info.accessed = Info.created;
    Info.modified = Info.created;
  }
}

AString GetWorkingDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()))
      return AString(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20))
      return AString();
    buffer.resize(buffer.size() * 2);
  }
}

bool SetWorkingDirectory(const AString& path) {
  return path.nLength && chdir(path.pText) == 0;
}

void FillFileInfo(const AString& folder, const char* pszName, const struct statx& st,
                  AFileInfo& info) {
  info.path = CatPath(folder, AString(pszName), AString(), 0);
  info.name = info.path.FileName();
  // A folder's own size is the file system's business (4096 on ext4): list it as 0, so that a
  // size order with folders mixed in is the same on every file system.
  info.size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
  info.modified = LocalFileTime(st.stx_mtime);
  info.accessed = LocalFileTime(st.stx_atime);
  // Where the file system keeps no birth time, the status change is the
  // nearest thing to a creation time.
  info.created = LocalFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);

  const bool bReadOnly = (st.stx_mode & 0222) == 0 || access(SystemPath(info.path), W_OK) != 0;
  info.attributes = bReadOnly ? FILE_ATTR_READONLY_PERMISSIONS : FILE_ATTR_PERMISSIONS;
  const char* pszLast = strrchr(info.path.pText, '/');
  if ((pszLast ? pszLast[1] : info.path.pText[0]) == '.')
    info.attributes |= FILE_ATTR_HIDDEN;
  if (S_ISDIR(st.stx_mode))
    info.attributes |= FILE_ATTR_DIRECTORY;
}

namespace {

// GetFileInfo of the path exactly as written, without pattern matching.
bool GetExactFileInfo(const AString& path, AFileInfo* pInfo) {
  if (!path.nLength || path.pText[path.nLength - 1] == '/' || path.pText[path.nLength - 1] == '\\')
    return false;
  struct statx st;
  bool bLink = false;
  if (!StatEntry(path.pText, st, bLink))
    return false;
  if (pInfo)
    FillFileInfo(path.DirectoryName(), path.FileName().pText, st, *pInfo);
  return true;
}

} // namespace

bool GetFileInfo(const AString& path, AFileInfo* pInfo) {
  if (GetExactFileInfo(path, pInfo))
    return true;
  // A pattern in the last component names the first entry that matches it.
  const AString name = path.FileName();
  if (!HasWildcards(name) || path.pText[path.nLength - 1] == '/')
    return false;
  AFileInfo first;
  if (ScanDirectory(path.DirectoryName(), name, 0, TakeFirst, &first))
    return false;
  if (pInfo)
    *pInfo = first;
  return true;
}

bool ScanDirectory(const AString& folder, const AString& pattern, int depth, FileVisitor visitor,
                   void* pContext) {
  const NamePattern names(pattern);
  DIR* pDir = opendir(SystemPath(folder));
  if (!pDir)
    return true;
  bool bGoOn = true;
  while (bGoOn) {
    errno = 0;
    const struct dirent* pEntry = readdir(pDir);
    if (!pEntry)
      break;
    if (strcmp(pEntry->d_name, ".") == 0 || strcmp(pEntry->d_name, "..") == 0)
      continue;
    const AString entryPath = CatPath(folder, AString(pEntry->d_name), AString(), 0);
    struct statx st;
    bool bLink = false;
    // An entry that vanished since the folder was read is passed over.
    if (!StatEntry(SystemPath(entryPath), st, bLink))
      continue;
    AFileInfo info;
    FillFileInfo(folder, pEntry->d_name, st, info);

    const bool bSelected = names.Matches(info.name);
    if (bSelected && !visitor(info, pContext)) {
      bGoOn = false;
      break;
    }
    // Links to folders are listed but not walked: a cycle of links would
    // otherwise never end.
    if (depth == 0 || !info.IsDirectory() || bLink)
      continue;
    if (!bSelected && !visitor(info, pContext)) {
      bGoOn = false;
      break;
    }
    if (!ScanDirectory(info.path, pattern, depth - 1, visitor, pContext))
      bGoOn = false;
  }
  closedir(pDir);
  return bGoOn;
}

bool ScanPath(const AString& folderAndPattern, int depth, FileVisitor visitor, void* pContext) {
  return ScanDirectory(folderAndPattern.DirectoryName(), folderAndPattern.FileName(), depth,
                       visitor, pContext);
}

bool CollectFileNames(const AString& folder, const AString& pattern, int depth, AList& list,
                      uint16_t mask, uint16_t value, ScanStopFlag pStop) {
  const NamePattern names(pattern);
  NameCollector collector{&list, mask, value, &names, pStop};
  return ScanDirectory(folder, AString("*"), depth, CollectName, &collector);
}

bool CollectFiles(const AString& folder, const AString& pattern, int depth, AList& list,
                  FileSortFlags flags, uint16_t required, uint16_t excluded, ScanStopFlag pStop) {
  const NamePattern names(pattern);
  FileCollector collector{&list, flags, required, excluded, &names, pStop};
  return ScanDirectory(folder, AString("*"), depth, CollectFile, &collector);
}

ListCompareFn GetFileSortFunction(FileSortFlags flags) {
  switch (flags & FILE_SORT_ORDER_MASK) {
  case FILE_SORT_FOLDER:
    return CompareFileFolders;
  case FILE_SORT_EXTENSION:
    return CompareFileExtensions;
  case FILE_SORT_DATE:
    return CompareFileDates;
  case FILE_SORT_SIZE:
    return CompareFileSizes;
  default:
    return CompareFileNames;
  }
}

int CompareFileNames(const AListNode* pNode, const AListNode* pOther, void* pFlags) {
  SortContext ctx;
  if (!PrepareCompare(pNode, pOther, pFlags, ctx))
    return 0;
  return ctx.nGroup ? ctx.nGroup : CompareNames(ctx);
}

int CompareFileFolders(const AListNode* pNode, const AListNode* pOther, void* pFlags) {
  SortContext ctx;
  if (!PrepareCompare(pNode, pOther, pFlags, ctx))
    return 0;
  if (ctx.nGroup)
    return ctx.nGroup;
  const int n =
      AsciiCompareNoCase(ctx.pA->path.DirectoryName().pText, ctx.pB->path.DirectoryName().pText);
  return n ? ctx.nSign * n : CompareNames(ctx);
}

int CompareFileExtensions(const AListNode* pNode, const AListNode* pOther, void* pFlags) {
  SortContext ctx;
  if (!PrepareCompare(pNode, pOther, pFlags, ctx))
    return 0;
  if (ctx.nGroup)
    return ctx.nGroup;
  const int n = AsciiCompareNoCase(NameExtension(ctx.pA->name), NameExtension(ctx.pB->name));
  return n ? ctx.nSign * n : CompareNames(ctx);
}

int CompareFileDates(const AListNode* pNode, const AListNode* pOther, void* pFlags) {
  SortContext ctx;
  if (!PrepareCompare(pNode, pOther, pFlags, ctx))
    return 0;
  // Newest first, and directories after files.
  if (ctx.nGroup)
    return -ctx.nGroup;
  if (ctx.pA->modified == ctx.pB->modified)
    return -CompareNames(ctx);
  return -(ctx.nSign * (ctx.pA->modified.IsBefore(ctx.pB->modified) ? -1 : 1));
}

int CompareFileSizes(const AListNode* pNode, const AListNode* pOther, void* pFlags) {
  SortContext ctx;
  if (!PrepareCompare(pNode, pOther, pFlags, ctx))
    return 0;
  if (ctx.nGroup)
    return ctx.nGroup;
  if (ctx.pA->size == ctx.pB->size)
    return CompareNames(ctx);
  return ctx.nSign * (ctx.pA->size < ctx.pB->size ? -1 : 1);
}

bool ForEachFileNode(AList& list, FileNodeVisitor visitor, void* pContext) {
  bool bAnswer = true;
  for (AListNode* p = list.GetFirst(); p && bAnswer; p = p->pNext) {
    if (const AFileNode* pFile = NodeCast<AFileNode>(p))
      bAnswer = visitor(*pFile, pContext);
  }
  return bAnswer;
}

bool ForEachPathInfo(AList& list, FileVisitor visitor, void* pContext) {
  bool bAnswer = true;
  for (AListNode* p = list.GetFirst(); p && bAnswer; p = p->pNext) {
    const AString* pPath = NodeCast<AString>(p);
    if (!pPath)
      continue;
    AFileInfo info;
    bAnswer = GetFileInfo(*pPath, &info) && visitor(info, pContext);
  }
  return bAnswer;
}

bool CreateDirectories(const AString& path) {
  const AString parent = path.DirectoryName();
  if (parent.nLength && !(parent == "/") && !GetExactFileInfo(parent, nullptr) &&
      !CreateDirectories(parent))
    return false;
  if (!path.FileName().nLength)
    return true;
  AFileInfo info;
  if (GetExactFileInfo(path, &info))
    return info.IsDirectory();
  if (mkdir(path.pText, 0777) == 0)
    return true;
  // Someone else may have made it meanwhile.
  return errno == EEXIST && GetExactFileInfo(path, &info) && info.IsDirectory();
}
