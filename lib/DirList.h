#pragma once

// The library's view of the file system: the current directory, the
// information of one entry, directory entry nodes, walks over a folder (and,
// to a chosen depth, its subfolders) filtered by a file-name pattern, two
// collectors that turn a walk into a sorted list, and the creation of a
// directory with its missing parents.
//
// Entry information on Linux: the directory bit for directories; hidden for
// names beginning with '.'; read-only when the user may not write the entry,
// or when its mode has no write bit at all; times are local times from stat
// (created is the birth time where the file system keeps one, else the
// status-change time).  Symbolic links are followed for the information but
// never descended into, so a link cycle cannot trap a walk.

#include <cstdint>

#include "lib/DateTime.h"
#include "lib/ListNode.h"
#include "lib/strsup.h"

struct statx;

// Bits of the attribute word.
constexpr uint16_t FILE_ATTR_PERMISSIONS = 0x01FF; // read, write, execute for three classes
constexpr uint16_t FILE_ATTR_READONLY_PERMISSIONS = 0x016D; // the same without write bits
constexpr uint16_t FILE_ATTR_HIDDEN = 0x2000;
constexpr uint16_t FILE_ATTR_SYSTEM = 0x4000;
constexpr uint16_t FILE_ATTR_DIRECTORY = 0x8000;

// The information of one directory entry.
struct AFileInfo {
  AString path; // the folder it was found in joined with its name
  AString name; // the last component of path
  uint64_t size{0};
  ADateTime created{0u, 0u};
  ADateTime accessed{0u, 0u};
  ADateTime modified{0u, 0u};
  uint16_t attributes{0};

  bool IsDirectory() const { return (attributes & FILE_ATTR_DIRECTORY) != 0; }
};

// A directory entry as a list node.  Lists of entries are sorted with an
// explicit comparison (GetFileSortFunction); the node's own Compare answers 0.
class AFileNode : public AListNode {
public:
  static const int32_t nTypeId;

  explicit AFileNode(const AFileInfo& info) : Info(info) {}
  // Looks the path up; a path that names nothing leaves an empty path and
  // name, size and attributes 0 and the times at the current local time.
  explicit AFileNode(const AString& path);

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || AListNode::IsType(nId); }

  AFileInfo Info;
};

// Called for each entry of a walk; false stops the walk.
typedef bool (*FileVisitor)(const AFileInfo& info, void* pContext);
// Called for each AFileNode of a list; false stops the walk.
typedef bool (*FileNodeVisitor)(const AFileNode& node, void* pContext);

// Sort flags of CollectFiles: the order in bits 0-3, then two modifiers.
typedef uint32_t FileSortFlags;
constexpr FileSortFlags FILE_SORT_NAME = 0;
constexpr FileSortFlags FILE_SORT_FOLDER = 1;
constexpr FileSortFlags FILE_SORT_EXTENSION = 2;
constexpr FileSortFlags FILE_SORT_DATE = 3; // newest first
constexpr FileSortFlags FILE_SORT_SIZE = 4;
constexpr FileSortFlags FILE_SORT_ORDER_MASK = 0x000F; // orders 5-15 act as 0
constexpr FileSortFlags FILE_SORT_REVERSE = 0x1000;    // reverses the key, not the grouping
constexpr FileSortFlags FILE_SORT_MIXED = 0x2000;      // directories do not stand apart

// A caller's stop switch for the collectors: while bStop is set the walk ends.
struct ScanStopRecord {
  bool bStop{false};
};
typedef const ScanStopRecord* ScanStopFlag;

// The process's current directory; empty when it cannot be read.
AString GetWorkingDirectory();
// True when the current directory became path.
bool SetWorkingDirectory(const AString& path);

// True when path names an existing entry; fills pInfo when given (its path is
// the folder part of the given path joined with the entry's name).  False for
// a path that ends in a separator.  When the last component holds '*' or '?'
// and names nothing as it stands, the first entry of the folder that matches
// it as a file-name pattern is answered.
bool GetFileInfo(const AString& path, AFileInfo* pInfo = nullptr);
// Fills info for the entry pszName of folder from its status.
void FillFileInfo(const AString& folder, const char* pszName, const struct statx& st,
                  AFileInfo& info);

// Gives every entry of folder whose name matches pattern (case-sensitive; "*"
// matches all) to the visitor, in the order the file system delivers them.
// With depth not 0 every subfolder is also given (when the pattern did not
// select it) and walked with depth - 1, depth first; a negative depth has no
// limit.  Answers false when a visitor stopped the walk; a folder that cannot
// be read is walked as empty.
bool ScanDirectory(const AString& folder, const AString& pattern, int depth, FileVisitor visitor,
                   void* pContext);
// ScanDirectory of the folder part and the pattern part of one text.
bool ScanPath(const AString& folderAndPattern, int depth, FileVisitor visitor, void* pContext);

// Adds one AString node (the full path) per entry whose attributes & mask
// equal value and whose name matches pattern, sorted ascending ignoring case
// (equal names in the order found).  Answers false when the stop flag ended
// the walk.
bool CollectFileNames(const AString& folder, const AString& pattern, int depth, AList& list,
                      uint16_t mask, uint16_t value, ScanStopFlag pStop = nullptr);
// Adds one AFileNode per entry that has every bit of required and none of
// excluded and whose name matches pattern, sorted by the flags.
bool CollectFiles(const AString& folder, const AString& pattern, int depth, AList& list,
                  FileSortFlags flags, uint16_t required, uint16_t excluded,
                  ScanStopFlag pStop = nullptr);

// The comparison CollectFiles uses for the flags.  The comparisons take a
// pointer to the FileSortFlags (or null) as context; a node that is not an
// AFileNode compares as equal to everything.
ListCompareFn GetFileSortFunction(FileSortFlags flags);
int CompareFileNames(const AListNode* pNode, const AListNode* pOther, void* pFlags);
int CompareFileFolders(const AListNode* pNode, const AListNode* pOther, void* pFlags);
int CompareFileExtensions(const AListNode* pNode, const AListNode* pOther, void* pFlags);
int CompareFileDates(const AListNode* pNode, const AListNode* pOther, void* pFlags);
int CompareFileSizes(const AListNode* pNode, const AListNode* pOther, void* pFlags);

// Gives each AFileNode of the list to the visitor (other nodes count as
// answered true) until one answers false; answers the last answer, true for
// an empty list.
bool ForEachFileNode(AList& list, FileNodeVisitor visitor, void* pContext);
// Takes each AString node of the list as a path and gives its information to
// the visitor; a path that names nothing answers false and ends the walk.
bool ForEachPathInfo(AList& list, FileVisitor visitor, void* pContext);

// Creates path and its missing parents.  True when path is a directory
// afterwards (or its last component is empty); false when a directory cannot
// be created or the path, or one of its parents, exists as something else.
bool CreateDirectories(const AString& path);
