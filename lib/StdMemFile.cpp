/*
 * Serves byte reads and writes from one memory block, with a single position shared by both
 * directions. Opening either borrows the caller's bytes or allocates a zeroed block, and records
 * the choice in nStep and bOwns, which writing and closing consult later. The position never
 * passes nLength, nor nLength the capacity, so the unsigned subtractions in the read and write
 * paths cannot wrap.
 */
#include "lib/StdMemFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "lib/misc.h"
#include "lib/strsup.h"

const int32_t AStdMemFile::nTypeId = NewTypeId("AStdMemFile");
uint32_t AStdMemFile::DefaultStep = 256;

AStdMemFile::~AStdMemFile() {
  Close();
}

bool AStdMemFile::Open(const char* pszMode, const void* pData, uint32_t nDataLength) {
  if (pBuffer != nullptr || pszMode == nullptr)
    return false;
  const bool bData = pData != nullptr && nDataLength > 0;

  // 'r' is tested first, so a mode such as "r+" or "rw" also gives a view.
  if (strchr(pszMode, 'r') != nullptr) {
    if (!bData)
      return false;
    // A view: the caller's bytes are never written, since step 0 refuses
    // every write.
    pBuffer = const_cast<uint8_t*>(static_cast<const uint8_t*>(pData));
    nPosition = 0;
    nLength = nCapacity = nDataLength;
    nStep = 0;
    bOwns = false;
    return true;
  }
  if (strchr(pszMode, 'w') == nullptr && strchr(pszMode, 'a') == nullptr)
    return false;

  // Room for the data and the 0 byte kept after it, so the first write over
  // copied data never stores past the block.
  if (bData && nDataLength >= static_cast<uint32_t>(INT_MAX))
    return false;
  // Ten bytes of data give a capacity of 11 and a length of 10.
  const uint32_t nSize = bData ? nDataLength + 1 : DefaultStep;
  uint8_t* pNew = static_cast<uint8_t*>(calloc(nSize, 1));
  if (pNew == nullptr)
    return false;
  if (bData)
    memcpy(pNew, pData, nDataLength);

  pBuffer = pNew;
  nCapacity = nSize;
  nLength = bData ? nDataLength : 0;
  // 'w' keeps the copied data: writing "XY" over "abcdef" leaves "XYcdef", still 6 bytes long.
  nPosition = strchr(pszMode, 'a') != nullptr ? nLength : 0;
  nStep = DefaultStep;
  bOwns = true;
  return true;
}

int AStdMemFile::Close() {
  DropPendingTail();
  if (pBuffer != nullptr && bOwns)
    free(pBuffer);
  pBuffer = nullptr;
  nPosition = nLength = nCapacity = nStep = 0;
  bOwns = false;
  return 0;
}

int AStdMemFile::ReadRaw(void* pOut, uint32_t nBytes) {
  if (pBuffer == nullptr)
    return -1;
  uint32_t n = nLength - nPosition;
  if (nBytes < n)
    n = nBytes;
  // A view may be longer than INT_MAX; the rest stays for the next call, since n must fit the int
  // result.
  if (n > INT_MAX)
    n = INT_MAX;
  memcpy(pOut, pBuffer + nPosition, n);
  nPosition += n;
  return static_cast<int>(n);
}

int AStdMemFile::WriteRaw(const void* pIn, uint32_t nBytes) {
  if (pBuffer == nullptr || nStep == 0)
    return -1;
  // Keep every size within an int result, with room for the 0 byte.
  if (nBytes > static_cast<uint32_t>(INT_MAX) - 1 - nPosition)
    return -1;

  int32_t nRoom = static_cast<int32_t>(nCapacity);
  uint8_t* pGrown =
      static_cast<uint8_t*>(GrowArray(pBuffer, static_cast<int32_t>(nPosition + nBytes + 1), nRoom,
                                      1, static_cast<int32_t>(nStep)));
  nCapacity = static_cast<uint32_t>(nRoom);
  if (pGrown == nullptr) {
    // GrowArray has released the old block: the channel is closed.
    pBuffer = nullptr;
    // With pBuffer already null, Close skips the free and just resets the fields.
    Close();
    return -1;
  }
  pBuffer = pGrown;

  uint32_t n = nBytes;
  if (n > nCapacity - nPosition - 1)
    n = nCapacity - nPosition - 1;
  memcpy(pBuffer + nPosition, pIn, n);
  nPosition += n;
  // Overwriting in the middle leaves nLength alone, and the 0 byte goes at nLength rather than at
  // the position, so later data survives.
  if (nPosition > nLength)
    nLength = nPosition;
  pBuffer[nLength] = 0;
  return static_cast<int>(n);
}

int AStdMemFile::Seek(int32_t nOffset, int nWhence) {
  if (pBuffer == nullptr)
    return -1;
  int64_t nBase = 0;
  switch (nWhence) {
  case 0:
    nBase = 0;
    break;
  case 1:
    nBase = nPosition;
    break;
  case 2:
    nBase = nLength;
    break;
  default:
    QM_ASSERT(false);
  }
  // The 64-bit sum cannot overflow, and a negative result stays visible. At length 10, offset -3
  // from whence 2 gives 7; offset 1 gives 11 and is refused.
  const int64_t nNew = nBase + nOffset;
  if (nNew < 0 || nNew > nLength)
    return -1;
  nPosition = static_cast<uint32_t>(nNew);
  return 0;
}

int AStdMemFile::Tell() {
  return pBuffer ? static_cast<int>(nPosition) : -1;
}
int AStdMemFile::IsEOF() {
  // True as soon as the position reaches the length, without a failed read first; 0 when closed.
  return pBuffer != nullptr && nPosition >= nLength;
}
int AStdMemFile::Flush() {
  return pBuffer ? 0 : -1;
}
void AStdMemFile::Rewind() {
  nPosition = 0;
}

AString AStdMemFile::GetText() const {
  if (pBuffer == nullptr)
    return AString();
  // The bytes "ab", 0, "cd" give the text "ab".
  const void* pZero = memchr(pBuffer, 0, nLength);
  const uint32_t n =
      pZero ? static_cast<uint32_t>(static_cast<const uint8_t*>(pZero) - pBuffer) : nLength;
  AString Text;
  // A view has no terminator of its own: never let the copy look past n.
  Text.Assign(reinterpret_cast<const char*>(pBuffer), static_cast<int>(n), false);
  return Text;
}
