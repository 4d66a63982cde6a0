#pragma once

// Key=value settings files held in memory as ordered lines, written back a
// while after they change; the program's two stores (global, beside the
// program, and per user, in the home directory); the application directory;
// the user documents folder.
//
// File format: one entry per line, LF line ends (CR and NUL bytes are dropped
// when reading).  A line whose first character is '#' or ';' is a comment,
// kept verbatim in its place.  A key line is "key=value": the key is all
// before the first '=' (which stands at position 1 or later), nothing is
// trimmed.  Values are written escaped (backslash, quotes, LF, CR, tab and
// backspace) and in double quotes when they hold a space; reading removes the
// quotes and resolves the escapes, so a value reads back exactly as it was
// set.  Every other line is dropped when the file is loaded.
//
// Writing is safe: the lines go to a temporary file beside the target, which
// is flushed to disk and renamed over it.  A write that fails leaves the old
// file untouched, writes one diagnostic line and keeps the store unsaved, to
// be tried again later.

#include <cstdint>

#include "lib/ListNode.h"
#include "lib/StringRecords.h"
#include "lib/strsup.h"

class SettingsFile {
public:
  // The write-back test saves at the latest this long after the last load or
  // save, and waits this long before retrying a write that failed.
  static constexpr uint32_t MaxUnsavedMs = 60000u;

  // The file dir/name.conf.
  SettingsFile(const AString& dir, const AString& name, uint32_t nDelayMs);
  SettingsFile(const AString& dir, const char* pszName, uint32_t nDelayMs)
      : SettingsFile(dir, AString(pszName), nDelayMs) {}
  // bUseHome false: name.conf in the current directory.  bUseHome true:
  // name.conf in the per-user settings directory when one is set, else in
  // $HOME, else in the home directory of the user's password entry; with no
  // home at all the store has no path and is never written.
  SettingsFile(const AString& name, bool bUseHome, uint32_t nDelayMs);
  // Saves pending changes.
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Replaces the lines with those of the file (none when it is missing or
  // unreadable); the store is clean afterwards.
  void Load();

  // The value of the last key line with this key (exact, case-sensitive), or
  // def when there is none.  The answer may be def itself: copy it before def
  // goes away.  Never writes.
  const AString& Get(const AString& key, const AString& def) const;
  // The number the value of the key holds, when it is a finite number within
  // [dMin, dMax]; else dDefault, as for a missing key.  A value that is there
  // but unusable (empty, no number, "nan", "inf", out of the range) falls back
  // with a diagnostic, so that a hand-edited file cannot leave a camera at
  // infinity or an animation that never moves.  Never writes.
  double GetNumber(const AString& key, double dDefault, double dMin, double dMax) const;
  // Sets the value of the last line with this key, or appends a new line, and
  // runs the write-back test.  A key that the file format cannot hold (empty,
  // with '=', CR or LF, or starting with '#' or ';') is refused with a
  // diagnostic and changes nothing.
  void Set(const AString& key, const AString& value);
  // Deletes the last line with this key, then runs the write-back test.
  void Remove(const AString& key);
  // The last key line with this key, or null.
  AStringPair* FindEntry(const AString& key) const;

  // Writes the file when the store holds unsaved changes and has a path.
  // Answers false when a write was needed and failed.
  bool Save();
  // The write-back test: saves an unsaved store when nWriteDelay ms have
  // passed since the last change, or MaxUnsavedMs since the last load or save.
  void FlushIfDue();
  // How long from nNow until FlushIfDue would write (0: it would now); false when it never
  // will without another change (nothing unsaved, or no path).
  bool NextFlushIn(uint32_t nNow, uint32_t& nInMs) const;

  const AString& GetPath() const { return Path; }
  const AList& GetEntries() const { return Entries; }
  bool IsDirty() const { return dirty; }
  // True from a failed save until the next one that works.
  bool HasWriteFailed() const { return bWriteFailed; }
  uint32_t GetChangeTick() const { return nChangeTick; }
  uint32_t GetWriteTick() const { return nWriteTick; }
  uint32_t GetWriteDelay() const { return nWriteDelay; }

private:
  void MarkChanged();

  AString Path;
  AList Entries;
  uint32_t nChangeTick{0};
  uint32_t nWriteTick{0};
  uint32_t nWriteDelay{0};
  bool dirty{false};
  // Set by a failed save until the next successful one; nFailTick paces the
  // retries of the write-back test.
  bool bWriteFailed{false};
  uint32_t nFailTick{0};
};

// The global store, "Quillmar Monitor.conf" in the application directory.
// Ends the process with status 1 when the application directory is not set.
SettingsFile& GetGlobalSettings();
// The per-user store, "Quillmar Monitor.conf" in the home directory.
SettingsFile& GetUserSettings();
// Writes the per-user store now, whatever its write delay, and the global store too once the
// application directory is set (before that there is none to write).  For a program that is
// about to end without its usual close.
void SaveSettingsNow();

// The application directory: empty until set.
const AString& GetApplicationDirectory();
// Stores path (made absolute) as the application directory and makes it the
// current directory; answers whether changing the current directory worked.
bool SetApplicationDirectory(const AString& path);
// The current directory the process had before SetApplicationDirectory first changed it; the
// current directory when that has not happened yet, or empty when it cannot be read.
const AString& GetStartingDirectory();
// A relative file name that names an existing entry in the starting directory, made absolute
// there; any other name (absolute, empty, or found only elsewhere) comes back unchanged, so
// that it is looked up in the current directory as before.
AString FromStartingDirectory(const AString& path);
// The directory of the running executable (from /proc/self/exe), or empty.
AString GetExecutableDirectory();

// A directory that replaces the home directory for per-user stores made from
// now on; empty (the default) means the home directory.
void SetUserSettingsDirectory(const AString& path);
const AString& GetUserSettingsDirectory();

// $HOME, else the home directory of the user's password entry, else empty.
AString GetHomeDirectory();

// The folder for recordings and logs, found on first use: the documents folder
// the desktop names (DesktopDocumentsDirectory) when it exists, else the first of
// "Documents", "My Documents" and "Quillmar Monitor" under the home directory
// that exists as a directory, else "Quillmar Monitor" created there, else the
// home directory itself.  Each folder looked for and not found writes a
// "'%s' doesn't exist!" line to the diagnostics.
const AString& GetUserDocumentsDirectory();
// The same search with base as the home directory, without remembering the answer.
AString FindUserDocumentsDirectory(const AString& base);
// The documents folder the desktop names for the home directory base: the last
// XDG_DOCUMENTS_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (when that is an
// absolute path) or else base/.config, with "$HOME" standing for base.  Empty
// when there is no such file or line, or when the line names the home
// directory itself, which is how the desktop turns the folder off.  Whether the
// folder exists is not looked at.  The file is read only when it is a regular file
// of at most 64 KiB (a real one holds a few hundred bytes): a FIFO, a device or a
// larger file names no folder, with one line in the diagnostics, and is never
// waited on nor read to its end.
AString DesktopDocumentsDirectory(const AString& base);
// The folder that the nBytes bytes of a user-dirs.dirs file at pText name, as
// DesktopDocumentsDirectory reads them, with "$HOME" standing for home.
AString DocumentsFolderInUserDirs(const char* pText, size_t nBytes, const AString& home);
