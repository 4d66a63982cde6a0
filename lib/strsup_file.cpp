// AString: whole texts to and from files, and a text written to a channel.

#include "lib/strsup.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "lib/StdFile.h"
#include "lib/misc.h"

namespace {

bool WriteAllTo(FILE* pStream, const char* pData, size_t nBytes) {
  return pStream != nullptr && fwrite(pData, 1, nBytes, pStream) == nBytes;
}

// A mode that writes the file from scratch replaces it safely; modes that
// keep what is there (append, update) or must not replace it (exclusive
// create) write in place.
bool ReplacesWholeFile(const char* pszMode) {
  return pszMode[0] == 'w' && strchr(pszMode, '+') == nullptr && strchr(pszMode, 'x') == nullptr;
}

// Bytes read per step once the file's reported size is used up (files whose
// size is not known in advance, or that grow while they are read).
constexpr int kReadStep = 65536;

} // namespace

bool AString::SaveToFile(const char* pszPath, const char* pszMode) const {
  if (pszPath == nullptr || pszMode == nullptr)
    return false;
  if (ReplacesWholeFile(pszMode)) {
    if (WriteFileSafely(pszPath, pText, static_cast<size_t>(nLength)))
      return true;
    DebugPrint("Failed to save file '%s': %s\n", pszPath, strerror(errno));
    return false;
  }

  // Appending to a FIFO would wait in the open for a reader.
  struct stat st;
  if (stat(pszPath, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    DebugPrint("Failed to save file '%s': %s\n", pszPath, strerror(EINVAL));
    return false;
  }
  AStdFile File;
  if (!File.Open(pszPath, pszMode))
    return false;
  bool bOk = File.WriteFully(pText, static_cast<uint32_t>(nLength));
  bOk = File.Flush() == 0 && bOk;
  bOk = File.Close() == 0 && bOk;
  if (!bOk)
    DebugPrint("Failed to save file '%s': %s\n", pszPath, strerror(errno));
  return bOk;
}

bool AString::LoadFile(const char* pszPath, bool bAppend) {
  // Only a regular file is read whole: a FIFO or a terminal would wait for a
  // writer, or never end.
  std::unique_ptr<FILE, int (*)(FILE*)> pStream(OpenRegularFileToRead(pszPath), fclose);
  AStdFile File;
  if (pStream == nullptr || !File.Attach(pStream.get()))
    return false;

  int nSize = 0;
  if (File.Seek(0, 2) == 0)
    nSize = File.Tell();
  if (nSize < 0)
    nSize = 0;
  File.Rewind();

  const int nKept = bAppend ? nLength : 0;
  int64_t nWanted = int64_t(nKept) + (nSize > 0 ? nSize : kReadStep) + 1;
  if (nWanted > INT32_MAX)
    nWanted = INT32_MAX;
  int nCapacity = static_cast<int>(nWanted);
  char* pNew = new (std::nothrow) char[nCapacity];
  if (pNew == nullptr) {
    DebugPrint("Failed to allocate string memory for file '%s'\n", pszPath);
    return false;
  }
  memcpy(pNew, pText, static_cast<size_t>(nKept));

  int nUsed = nKept;
  for (;;) {
    const int n =
        File.ReadItems(pNew + nUsed, 1, static_cast<uint32_t>(nCapacity - 1 - nUsed), SWAP_NATIVE);
    if (n > 0)
      nUsed += n;
    if (n <= 0 || nUsed < nCapacity - 1)
      break;
    // The buffer is full: the file may hold more than its size told.
    const int c = File.GetC();
    if (c < 0 || nCapacity > INT32_MAX - kReadStep)
      break;
    char* pBigger = new (std::nothrow) char[nCapacity + kReadStep];
    if (pBigger == nullptr) {
      DebugPrint("Failed to allocate string memory for file '%s'\n", pszPath);
      delete[] pNew;
      return false;
    }
    memcpy(pBigger, pNew, static_cast<size_t>(nUsed));
    delete[] pNew;
    pNew = pBigger;
    pNew[nUsed++] = static_cast<char>(c);
    nCapacity += kReadStep;
  }
  if (File.IsError()) {
    DebugPrint("Failed to read file '%s'\n", pszPath);
    delete[] pNew;
    return false;
  }
  File.Close();

  pNew[nUsed] = 0;
  const bool bOk = Assign(pNew, -1);
  delete[] pNew;
  return bOk;
}

AString AString::FromFile(const char* pszPath) {
  AString Text;
  Text.LoadFile(pszPath, false);
  return Text;
}

// The text and its terminator, written whole however long it is.
bool AString::WriteTo(AStdData& Channel) const {
  return Channel.WriteFully(pText, static_cast<uint32_t>(nLength) + 1);
}

bool AString::WriteLine(AStdData& Channel) const {
  return Channel.WriteFully(pText, static_cast<uint32_t>(nLength)) && Channel.WriteFully("\n", 1);
}

bool AString::WriteTo(FILE* pStream) const {
  return WriteAllTo(pStream, pText, static_cast<size_t>(nLength) + 1);
}

bool AString::WriteLine(FILE* pStream) const {
  return WriteAllTo(pStream, pText, static_cast<size_t>(nLength)) && WriteAllTo(pStream, "\n", 1);
}
