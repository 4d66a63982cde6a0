// The send queue and every outgoing message.
//
// The queue is strictly serial: only its head is ever written, and a head that awaits a
// reply stays at the head, written again each resend delay, until a reply acknowledges it
// (the parser's reply matching) or its tries are used up.
//
//   letter  bytes before the CRC        match  tries
//   'L'     'L', unit byte              0      5     learn
//   'D'     'D', unit byte              0      5     delete
//   'M'     'M', unit byte, mode        2      5     set mode
//   'A'     'A', unit byte, value       2      5     set attributes
//   'G'     'G'                         0      5     broadcast
//   'W'     'W', value                  2      5     walk test
//   'T'     'T', value                  1      5
//   'z'     'z'                         1      5     zone list
//   'V'     'V'                         1      1     version
//   'e'     'e', expander               2      2     expander state
//   'Y'     'Y'                         1      5     system status
//   'C'     'C'                         1      5     changes
//   'S'     'S', unit 1-32 or 49-64     2      5     unit status
//
// The unit byte of a unit command is unit - 1 + the index offset: a panel numbers devices
// from 0 in these commands, a stand-alone receiver from 1.

#include <cstdlib>
#include <cstring>
#include <new>

#include "comms/CommsEngine.h"
#include "lib/misc.h"

SendQueueItem* SendQueueItem::Create(uint32_t nLength) {
  void* pBlock = std::calloc(1, sizeof(SendQueueItem) + nLength);
  if (pBlock == nullptr)
    return nullptr;
  return new (pBlock) SendQueueItem{};
}

void SendQueueItem::Destroy(SendQueueItem* pItem) {
  std::free(pItem);
}

SendQueueItem* CommsEngine::QueueMessage(const uint8_t* pBytes, uint32_t nCount, uint8_t nMatch,
                                         uint8_t nTries) {
  return QueueMessageWithDelay(pBytes, nCount, nMatch, nTries, DefaultResendDelayMs);
}

SendQueueItem* CommsEngine::QueueMessageWithDelay(const uint8_t* pBytes, uint32_t nCount,
                                                  uint8_t nMatch, uint8_t nTries, uint32_t nDelay) {
  if (!IsConnected())
    return nullptr;
  // The message and its checksum must fit the one-byte length.
  if (pBytes == nullptr || nCount == 0 || nCount > 254)
    return nullptr;
  SendQueueItem* pItem = SendQueueItem::Create(nCount + 1);
  if (pItem == nullptr)
    return nullptr;
  const uint32_t nMultiplier = ClampSetting(nTimeoutMultiplier, MinMultiplier, MaxMultiplier);
  pItem->nResendDelay =
      ClampSetting(int64_t(nDelay) * nMultiplier, MinResendDelayMs, MaxResendDelayMs);
  pItem->nMatch = nMatch <= nCount + 1 ? nMatch : uint8_t(nCount + 1);
  pItem->nLength = uint8_t(nCount + 1);
  pItem->nTries = nTries;
  pItem->bSent = false;
  std::memcpy(pItem->Bytes(), pBytes, nCount);
  pItem->Bytes()[nCount] = Crc8(pBytes, nCount);
  if (sendQueue.Append(pItem) < 0) {
    SendQueueItem::Destroy(pItem);
    return nullptr;
  }
  return pItem;
}

void CommsEngine::ForgetBroadcastItem(const SendQueueItem* pItem) {
  if (pItem == nullptr || pItem != pBroadcastItem)
    return;
  if (bDebugBroadcasts)
    DebugPrint("Broadcast message has been handled\n");
  pBroadcastItem = nullptr;
}

void CommsEngine::RemoveHead() {
  SendQueueItem* pHead = static_cast<SendQueueItem*>(sendQueue.PopFront());
  ForgetBroadcastItem(pHead);
  SendQueueItem::Destroy(pHead);
}

void CommsEngine::ClearQueue() {
  while (!sendQueue.IsEmpty())
    RemoveHead();
}

void CommsEngine::SendNext() {
  if (!IsConnected() || sendQueue.IsEmpty())
    return;
  SendQueueItem* pHead = QueueHead();
  const uint32_t now = GetTickCount();
  // A fresh item, never tried, goes at once.
  if (pHead->bAttempted && now - pHead->nSendTick < pHead->nResendDelay)
    return;
  if (pHead->nTries == 0) {
    // A version request that was never answered (or whose reply was damaged) is asked again:
    // without it the engine would go on reading an extended panel with the plain framing,
    // and no reply would ever parse.
    if (pHead->bSent && pHead->Bytes()[0] == 'V')
      bVersionAsked = false;
    RemoveHead();
    return;
  }
  const uint8_t nTriesBefore = pHead->nTries;
  pHead->bAttempted = true;
  const int nWritten = channel.WriteItems(pHead->Bytes(), 1, pHead->nLength, 0);
  // A short write leaves the panel with part of a message: it counts as a failed try and the
  // whole message goes again after the resend delay.
  if (nWritten < int(pHead->nLength)) {
    pHead->nSendTick = now;
    pHead->nTries--;
    return;
  }
  txRate.Add(pHead->nLength);
  if (bDebugIo) {
    AString Tail;
    Tail.Printf(" (%u)", unsigned(nTriesBefore));
    AString Line = FormatTraffic("Sent", pHead->Bytes(), pHead->nLength, Tail.pText);
    Line.AppendF(" (%u messages in queue)\n", unsigned(sendQueue.Count()));
    DebugPrint("%s", Line.pText);
  }
  if (pHead->nMatch != 0) {
    pHead->nSendTick = now;
    pHead->nTries--;
    pHead->bSent = true;
    return;
  }
  RemoveHead();
}

SendQueueItem* CommsEngine::QueueUnitCommand(uint8_t cLetter, unsigned nUnit,
                                             const uint8_t* pValue) {
  if (nUnit == 0 || nUnit > panelInfo.nDeviceSlots || nUnit > MaxDeviceSlots || panelInfo.bExtended)
    return nullptr;
  const uint8_t aMessage[] = {cLetter, uint8_t(nUnit - 1 + nIndexOffset),
                              pValue != nullptr ? *pValue : uint8_t(0)};
  if (pValue == nullptr)
    return QueueMessage(aMessage, 2, 0, 5);
  return QueueMessage(aMessage, 3, 2, 5);
}

SendQueueItem* CommsEngine::QueueSimple(uint8_t cLetter, const uint8_t* pValue, uint8_t nMatch,
                                        uint8_t nTries) {
  const uint8_t aMessage[] = {cLetter, pValue != nullptr ? *pValue : uint8_t(0)};
  return QueueMessage(aMessage, pValue != nullptr ? 2 : 1, nMatch, nTries);
}

SendQueueItem* CommsEngine::SendLearn(unsigned nUnit) {
  return QueueUnitCommand('L', nUnit, nullptr);
}

SendQueueItem* CommsEngine::SendDelete(unsigned nUnit) {
  return QueueUnitCommand('D', nUnit, nullptr);
}

SendQueueItem* CommsEngine::SendSetMode(unsigned nUnit, uint8_t nMode) {
  return QueueUnitCommand('M', nUnit, &nMode);
}

SendQueueItem* CommsEngine::SendSetAttributes(unsigned nUnit, uint8_t nValue) {
  return QueueUnitCommand('A', nUnit, &nValue);
}

SendQueueItem* CommsEngine::SendWalkTest(uint8_t nValue) {
  return QueueSimple('W', &nValue, 2, 5);
}

SendQueueItem* CommsEngine::SendCommandT(uint8_t nValue) {
  return QueueSimple('T', &nValue, 1, 5);
}

SendQueueItem* CommsEngine::RequestZoneList() {
  bZoneListAsked = true;
  return QueueSimple('z', nullptr, 1, 5);
}

SendQueueItem* CommsEngine::StartBroadcast() {
  if (IsConnected()) {
    SendQueueItem* pItem = QueueSimple('G', nullptr, 0, 5);
    if (pItem != nullptr) {
      pBroadcastItem = pItem;
      bBroadcastActive = true;
      if (bDebugBroadcasts)
        DebugPrint("Starting broadcast...\n");
    }
  }
  return QueueSimple('Y', nullptr, 1, 5);
}
