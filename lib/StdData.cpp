#include "lib/StdData.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "lib/misc.h"

const int32_t AStdData::nTypeId = NewTypeId("AStdData");

// Constant-initialised from the compiler's byte order, so no start-up code
// runs before the table is usable.
const bool SwapNeeded[4] = {
    false,
    true,
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__,
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
};

namespace {

// Items of this size or more are moved as they are, whatever the mode.
constexpr uint32_t kMaxSwapItem = 16;

// How many of nItems items of nItemSize bytes one raw call may move: results
// are ints, so a transfer never exceeds INT_MAX bytes.
uint32_t ItemsThatFit(uint32_t nItemSize, uint32_t nItems) {
  const uint32_t nMax = static_cast<uint32_t>(INT_MAX) / nItemSize;
  return nItems < nMax ? nItems : nMax;
}

} // namespace

AStdData::~AStdData() {
  DropPendingTail();
}

int AStdData::Close() {
  return -1;
}
bool AStdData::IsOpen() const {
  return false;
}
int AStdData::BytesAvailable() {
  return IsOpen() ? INT_MAX : -1;
}
int AStdData::BytesPending() {
  return IsOpen() ? 0 : -1;
}

int AStdData::ReadItems(void* pBuffer, uint32_t nItemSize, uint32_t nItems, uint32_t swap) {
  // The swap mode is checked once the read has been made (the bytes it took are gone when
  // the check fails); a call that reads nothing is checked at once.
  if (nItemSize == 0 || nItems == 0) {
    QM_ASSERT(swap < NUMBEROF(SwapNeeded));
    return 0;
  }
  nItems = ItemsThatFit(nItemSize, nItems);

  // A channel that knows its queue is asked only for the whole items in it,
  // so an item that is still arriving stays unread until it is complete.
  if (nItemSize > 1) {
    const int nAvailable = BytesAvailable();
    if (nAvailable >= 0 && nAvailable < INT_MAX) {
      const uint32_t nWhole = static_cast<uint32_t>(nAvailable) / nItemSize;
      if (nWhole == 0) {
        QM_ASSERT(swap < NUMBEROF(SwapNeeded));
        return 0;
      }
      if (nWhole < nItems)
        nItems = nWhole;
    }
  }

  uint8_t* pBytes = static_cast<uint8_t*>(pBuffer);
  const int nRead = ReadRaw(pBytes, nItemSize * nItems);
  QM_ASSERT(swap < NUMBEROF(SwapNeeded));
  if (nRead <= 0)
    return nRead;

  uint32_t nDone = static_cast<uint32_t>(nRead) / nItemSize;
  const uint32_t nPart = static_cast<uint32_t>(nRead) % nItemSize;
  if (nPart != 0 && CompletePartialRead(pBytes + nDone * nItemSize, nItemSize, nPart) > 0)
    nDone++;

  if (nDone > 0 && nItemSize < kMaxSwapItem && SwapNeeded[swap])
    SwapItems(pBytes, nItemSize, nDone);
  return static_cast<int>(nDone);
}

// Part of an item came in.  Wait for the rest while the channel keeps
// delivering; otherwise give the part back where the channel can seek, so
// that the next read starts at the item's first byte.  Answers 1 when the
// item is whole.
int AStdData::CompletePartialRead(uint8_t* pItem, uint32_t nItemSize, uint32_t nHave) {
  while (nHave < nItemSize) {
    const int n = ReadRaw(pItem + nHave, nItemSize - nHave);
    if (n <= 0)
      break;
    nHave += static_cast<uint32_t>(n);
  }
  if (nHave == nItemSize)
    return 1;
  if (Seek(-static_cast<int32_t>(nHave), 1) == 0)
    return 0;
  DebugPrint("Channel ended inside an item: %u of %u bytes dropped\n", nHave, nItemSize);
  return 0;
}

int AStdData::WriteItems(const void* pBuffer, uint32_t nItemSize, uint32_t nItems, uint32_t swap) {
  QM_ASSERT(swap < NUMBEROF(SwapNeeded));
  if (nItemSize == 0 || nItems == 0)
    return 0;
  nItems = ItemsThatFit(nItemSize, nItems);
  const uint32_t nBytes = nItemSize * nItems;

  const uint8_t* pOut = static_cast<const uint8_t*>(pBuffer);
  uint8_t* pCopy = nullptr;
  if (nItemSize < kMaxSwapItem && SwapNeeded[swap]) {
    pCopy = static_cast<uint8_t*>(malloc(nBytes));
    if (pCopy == nullptr)
      return -1;
    memcpy(pCopy, pBuffer, nBytes);
    SwapItems(pCopy, nItemSize, nItems);
    pOut = pCopy;
  }

  int nResult = WriteOut(pOut, nBytes);
  if (nResult > 0) {
    const uint32_t nWritten = static_cast<uint32_t>(nResult);
    uint32_t nDone = nWritten / nItemSize;
    const uint32_t nPart = nWritten % nItemSize;
    if (nPart != 0)
      nDone += CompleteTornItem(pOut + nDone * nItemSize, nItemSize, nPart);
    nResult = static_cast<int>(nDone);
  }
  free(pCopy);
  return nResult;
}

// The channel took only the first nDone bytes of an item.  Push the rest
// while the channel keeps taking bytes; what it will not take now is kept and
// sent ahead of the next output, so the item is neither cut nor sent twice.
// Answers 1: the item counts as written.
int AStdData::CompleteTornItem(const uint8_t* pItem, uint32_t nItemSize, uint32_t nDone) {
  while (nDone < nItemSize) {
    const int n = WriteRaw(pItem + nDone, nItemSize - nDone);
    if (n <= 0)
      break;
    nDone += static_cast<uint32_t>(n);
  }
  if (nDone == nItemSize)
    return 1;
  const uint32_t nRest = nItemSize - nDone;
  uint8_t* pKeep = static_cast<uint8_t*>(malloc(nRest));
  if (pKeep == nullptr) {
    DebugPrint("Channel took %u of %u bytes of an item; the rest is lost\n", nDone, nItemSize);
    return 0;
  }
  memcpy(pKeep, pItem + nDone, nRest);
  pTail = pKeep;
  nTail = nRest;
  return 1;
}

bool AStdData::SendPendingTail() {
  while (nTail > 0) {
    const int n = WriteRaw(pTail, nTail);
    if (n <= 0)
      return false;
    nTail -= static_cast<uint32_t>(n);
    memmove(pTail, pTail + n, nTail);
  }
  DropPendingTail();
  return true;
}

void AStdData::DropPendingTail() {
  free(pTail);
  pTail = nullptr;
  nTail = 0;
}

// Every write of the base goes through here, so the rest of a torn item
// always leaves before newer bytes.  A channel that still will not take the
// rest answers 0: nothing new was written.
int AStdData::WriteOut(const void* pBuffer, uint32_t nBytes) {
  if (pTail != nullptr && !SendPendingTail())
    return IsOpen() ? 0 : -1;
  return WriteRaw(pBuffer, nBytes);
}

uint32_t AStdData::ReadFully(void* pBuffer, uint32_t nBytes) {
  uint8_t* p = static_cast<uint8_t*>(pBuffer);
  uint32_t nHave = 0;
  while (nHave < nBytes) {
    const int n = ReadBytes(p + nHave, nBytes - nHave);
    if (n <= 0)
      break;
    nHave += static_cast<uint32_t>(n);
  }
  return nHave;
}

bool AStdData::WriteFully(const void* pBuffer, uint32_t nBytes) {
  const uint8_t* p = static_cast<const uint8_t*>(pBuffer);
  while (nBytes > 0) {
    const int n = WriteBytes(p, nBytes);
    if (n <= 0)
      return false;
    p += n;
    nBytes -= static_cast<uint32_t>(n);
  }
  return true;
}

int AStdData::Printf(const char* pszFormat, ...) {
  va_list va;
  va_start(va, pszFormat);
  const int n = VPrintf(pszFormat, va);
  va_end(va);
  return n;
}

int AStdData::VPrintf(const char* pszFormat, va_list va) {
  char* pText = nullptr;
  int n = FormatAlloc(&pText, pszFormat, va);
  if (n > 0)
    n = WriteOut(pText, static_cast<uint32_t>(n));
  free(pText);
  return n;
}

int AStdData::PutC(int c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return WriteOut(&b, 1) == 1 ? b : -1;
}

int AStdData::GetC() {
  uint8_t b = 0;
  return ReadRaw(&b, 1) == 1 ? b : -1;
}

int AStdData::PutS(const char* pszText) {
  if (pszText == nullptr)
    return -1;
  return WriteOut(pszText, static_cast<uint32_t>(strlen(pszText)));
}

char* AStdData::GetS(char* pBuffer, int nSize) {
  if (pBuffer == nullptr)
    return nullptr;
  if (nSize - 1 <= 0) {
    if (nSize == 1)
      pBuffer[0] = 0;
    return nullptr;
  }
  int nStored = 0;
  while (nStored < nSize - 1) {
    const int c = GetC();
    if (c < 0 || c == '\n')
      break;
    pBuffer[nStored++] = static_cast<char>(c);
  }
  pBuffer[nStored] = 0;
  return nStored > 0 ? pBuffer : nullptr;
}

int AStdData::Tell() {
  return -1;
}

int AStdData::Seek(int32_t nOffset, int nWhence) {
  if (nWhence != 1 || nOffset < 0)
    return -1;
  uint8_t aScratch[4096];
  uint32_t nLeft = static_cast<uint32_t>(nOffset);
  while (nLeft > 0) {
    const uint32_t nPiece =
        nLeft < sizeof(aScratch) ? nLeft : static_cast<uint32_t>(sizeof(aScratch));
    const int n = ReadRaw(aScratch, nPiece);
    // A channel with nothing to give right now ends the skip instead of
    // spinning until more arrives.
    if (n <= 0)
      return -1;
    nLeft -= static_cast<uint32_t>(n);
  }
  return 0;
}

int AStdData::Flush() {
  return -1;
}
void AStdData::Rewind() {}
int AStdData::IsEOF() {
  return 0;
}
int AStdData::IsError() {
  return 0;
}
int AStdData::SetBuffer(char*, int, size_t) {
  return -1;
}
int AStdData::SetBinary(bool) {
  return -1;
}
int AStdData::ReadRaw(void*, uint32_t) {
  return -1;
}
int AStdData::WriteRaw(const void*, uint32_t) {
  return -1;
}
