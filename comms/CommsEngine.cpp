#include "comms/CommsEngine.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "comms/CommsReceiver.h"
#include "comms/DeviceStateMachine.h"
#include "comms/CommsSettings.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/SocketSet.h"
#include "lib/StdSerial.h"
#include "lib/StdSocket.h"
#include "lib/misc.h"

namespace {

void DestroyQueueItem(void* pItem, void* pContext) {
  (void)pContext;
  SendQueueItem::Destroy(static_cast<SendQueueItem*>(pItem));
}

// The low n bits set; all 32 for 32 or more.
uint32_t LowBits(uint32_t n) {
  return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

} // namespace

uint32_t ClampSetting(int64_t nValue, uint32_t nMin, uint32_t nMax) {
  if (nValue < int64_t(nMin))
    return nMin;
  if (nValue > int64_t(nMax))
    return nMax;
  return uint32_t(nValue);
}

// ---- Construction and lifecycle ---------------------------------------------------------

CommsEngine::CommsEngine(CommsReceiver* pReceiverIn, uint32_t nEngineNumberIn)
    : pReceiver(pReceiverIn), nEngineNumber(nEngineNumberIn) {
  ReadSettings();
  nPolynomial = bStandalone ? ReceiverPolynomial : PanelPolynomial;
  for (uint32_t i = 0; i < 256; i++) {
    uint8_t nCrc = uint8_t(i);
    for (int nBit = 0; nBit < 8; nBit++)
      nCrc = (nCrc & 0x80) ? uint8_t((nCrc << 1) ^ nPolynomial) : uint8_t(nCrc << 1);
    crcTable[i] = nCrc;
  }
  for (uint32_t i = 0; i < 256; i++) {
    crcShift[0][i] = uint8_t(i);
    for (uint32_t m = 1; m <= CrcShiftMax; m++)
      crcShift[m][i] = crcTable[crcShift[m - 1][i]];
  }

  channel.SetOption("serialbaud", intptr_t(ReadSettingInt64(CommsSettings::SerialBaud)));
  channel.SetOption("serialmode", 3);
  channel.SetOption("serialflow", 0);
  channel.SetOption("tcpport", 10001);

  rxBuffer = new (std::nothrow) uint8_t[RxCapacity];
  // Without a buffer the engine still runs; it just never takes a byte in.
  nRxCapacity = rxBuffer != nullptr ? RxCapacity : 0;
  sendQueue.SetDestructor(DestroyQueueItem);
  txRate.Reset();
  rxRate.Reset();
  Reset();
  ResetClock();
}

CommsEngine::~CommsEngine() {
  Close();
  sendQueue.Clear();
  delete[] rxBuffer;
  rxBuffer = nullptr;
  nRxCapacity = 0;
}

void CommsEngine::ReadSettings() {
  // The rows hold each number to its range.
  nSerialTimeout = static_cast<uint32_t>(ReadSettingInt64(CommsSettings::SerialTimeout));
  nTcpTimeout = static_cast<uint32_t>(ReadSettingInt64(CommsSettings::TcpTimeout));
  nRulesInterval = static_cast<uint32_t>(ReadSettingInt64(CommsSettings::RulesUpdateRate));
  bDebugIo = ReadSettingInt64(CommsSettings::DebugIo) != 0;
  bDebugStatus = ReadSettingInt64(CommsSettings::DebugStatus) != 0;
  bDebugBroadcasts = ReadSettingInt64(CommsSettings::DebugBroadcasts) != 0;
  bStandalone = ReadSettingInt64(CommsSettings::StandaloneGlobal) != 0 ||
                ReadSettingInt64(CommsSettings::StandaloneUser) != 0;
  nIndexOffset = bStandalone ? 1 : 0;
}

AString CommsEngine::CommandLineUri(const AString& Uri) {
  AString Scheme;
  AString Rest;
  AStdUri::SplitUri(Uri.pText, Scheme, Rest);
  if (Scheme.nLength != 0 && Scheme != "log")
    return Uri;
  const AString File = FromStartingDirectory(Rest);
  if (File == Rest)
    return Uri;
  // The scheme is kept as it was written, in its own letter case.
  return Scheme.nLength == 0 ? File : AString(Uri.pText, Uri.nLength - Rest.nLength) + File;
}

bool CommsEngine::Connect(const AString& Uri, bool bSingleStepIn) {
  if (channel.IsOpen() || IsPlaying())
    return false;
  bSingleStep = false;
  nPlaybackOpenError = 0;
  nChannelOpenError = 0;
  AString Scheme;
  AString Rest;
  AStdUri::SplitUri(Uri.pText, Scheme, Rest);
  if (Scheme.nLength == 0 || Scheme == "log") {
    bPlaybackLinePartial = false;
    // Only a regular file is played: a FIFO would hold the open until a writer came, and a
    // device such as /dev/zero never ends.
    errno = 0;
    if (playbackFile.OpenRegularToRead(Rest.pText))
      bSingleStep = bSingleStepIn;
    else
      nPlaybackOpenError = errno != 0 ? errno : EINVAL;
  } else if (!channel.Open(Uri.pText, true)) {
    nChannelOpenError = channel.GetOpenError();
    DebugPrint("Failed to connect to %s\n", Uri.pText);
  }
  AStdData* pDelegate = channel.GetDelegate();
  bConnectPending = pDelegate != nullptr && pDelegate->IsType(AStdSocket::nTypeId) &&
                    static_cast<AStdSocket*>(pDelegate)->IsConnecting();
  nConnectionGeneration++;
  ClearReceiveBuffer();
  for (uint8_t& nKnown : factoryKnown)
    nKnown = 0;
  rulesSaidNotApplicable.clear();
  Reset();
  ResetClock();
  nDevicePollMask = nValidMask;
  nSystemPoll = 1;
  bJustConnected = true;
  if (bConnectPending) {
    DebugPrint("Connecting to %s\n", Uri.pText);
    return true;
  }
  if (!IsConnected() && !IsPlaying())
    return false;
  BeginConnection();
  return true;
}

void CommsEngine::BeginConnection() {
  ResetClock();
  nLastMessageTick = GetTickCount();
  const AString RecFile = ReadSetting(CommsSettings::RecordingFile);
  // A recording that cannot be opened (or is the file being played) leaves the engine
  // without one.
  if (RecFile.nLength > 0 && !recordingFile.IsOpen())
    StartRecording(RecFile);
}

bool CommsEngine::FollowConnect() {
  AStdData* pDelegate = channel.GetDelegate();
  auto* pSocket = pDelegate != nullptr && pDelegate->IsType(AStdSocket::nTypeId)
                      ? static_cast<AStdSocket*>(pDelegate)
                      : nullptr;
  if (pSocket != nullptr) {
    // Polls the socket set, which moves the connect on (or gives it up at its time-out).
    pSocket->BytesAvailable();
    if (pSocket->IsConnecting())
      return true;
  }
  bConnectPending = false;
  const bool bMade = pSocket != nullptr && !pSocket->IsPeerClosed();
  const uint32_t nGeneration = nConnectionGeneration;
  if (bMade) {
    DebugPrint("Connection made\n");
    BeginConnection();
  } else {
    // Closed quietly: the engine was never connected, so its owner's panel is as it was.
    nChannelOpenError = pSocket != nullptr ? pSocket->GetConnectError() : 0;
    if (nChannelOpenError == 0)
      nChannelOpenError = ECONNABORTED;
    DebugPrint("Failed to connect: %s\n", strerror(nChannelOpenError));
    channel.Close();
    nConnectionGeneration++;
    ClearReceiveBuffer();
    Reset();
    ResetClock();
  }
  if (pReceiver != nullptr)
    pReceiver->OnConnectFinished(this, bMade);
  return bConnectPending || ConnectionChangedSince(nGeneration);
}

void CommsEngine::Close() {
  if (bClosing)
    return;
  bClosing = true;
  nConnectionGeneration++;
  bConnectPending = false;
  channel.Close();
  playbackFile.Close();
  recordingFile.Close();
  ClearReceiveBuffer();
  Reset();
  ResetClock();
  panelInfo.Copy(PanelInfo());
  NotifyPanelInfo();
  bClosing = false;
}

void CommsEngine::ClearReceiveBuffer() {
  // Bytes of an old connection must never be read as the start of a new one's.
  nRxCount = 0;
  nParseHead = 0;
  bAmidNoise = false;
}

void CommsEngine::Reset() {
  ClearQueue();
  txRate.Reset();
  rxRate.Reset();
  nLastTick = GetTickCount();
  nLastMessageTick = nLastTick;
  roundTrip.Fill(0);
  nRoundTripMax = 0;
  bVersionAsked = bZoneListAsked = bExpanderPending = bJustConnected = false;
  bBroadcastActive = bPanelBroadcastPending = false;
  pBroadcastItem = nullptr;
  nBroadcastDoneTick = 0;
  nRulesCountdown = 0;
  currentLine.Clear();
  panelInfo.Copy(PanelInfo(panelInfo.bExtended));
  panelInfo.nDeviceSlots = MaxDeviceSlots;
  nValidMask = nDevicePollMask = 0xFFFFFFFFu;
  nKeyfobPollMask = 0;
  nSystemPoll = 1;
  for (auto& Row : ruleRows)
    for (uint32_t& nWord : Row)
      nWord = 0;
}

void CommsEngine::ResetClock() {
  engineClock = ADateTime();
  lineClock = engineClock;
  recordClock = engineClock;
  nRateRemainder = 0;
  nLastTick = GetTickCount();
  nPlaybackRate = 1000;
}

// ---- The tick ------------------------------------------------------------------------------

// The wall clock can be set while connected (by hand, or by time synchronisation after a
// long time off the network).  A recording's line times are the differences between record
// times, so a jump would be written into the next line as hours that never passed (played
// back, the playback would stand still that long) or as no time at all.  When the wall clock
// has moved more than MaxWallClockDriftMs away from the tick count since the last tick, the
// record clock is moved with it, and the recording goes on measuring the time that passed.
void CommsEngine::FollowWallClockJump(const ADateTime& Now, uint32_t nElapsed) {
  const uint64_t nExpected = engineClock.GetTotalMilliseconds() + nElapsed;
  const uint64_t nNow = Now.GetTotalMilliseconds();
  const uint64_t nAhead = nNow > nExpected ? nNow - nExpected : 0;
  const uint64_t nBehind = nExpected > nNow ? nExpected - nNow : 0;
  if (nAhead <= MaxWallClockDriftMs && nBehind <= MaxWallClockDriftMs)
    return;
  DebugPrint("The wall clock was set %s by %llu s; recording times go on from the new time\n",
             nAhead > 0 ? "forward" : "back",
             static_cast<unsigned long long>((nAhead + nBehind) / 1000));
  if (nAhead > 0) {
    recordClock.AddMilliseconds(nAhead);
  } else {
    const uint64_t nRecord = recordClock.GetTotalMilliseconds();
    recordClock.SetTotalMilliseconds(nRecord > nBehind ? nRecord - nBehind : 0);
  }
}

void CommsEngine::Tick() {
  const uint32_t now = GetTickCount();
  const uint32_t nElapsed = now - nLastTick;
  nLastTick = now;
  // Nothing is sent, read or timed while the connection is being made.
  if (bConnectPending && FollowConnect())
    return;

  if (IsPlaying()) {
    const uint64_t x = uint64_t(nElapsed) * nPlaybackRate + nRateRemainder;
    nRateRemainder = uint32_t(x % 1000);
    engineClock.AddMilliseconds(x / 1000);
  } else {
    const ADateTime Now;
    if (IsConnected())
      FollowWallClockJump(Now, nElapsed);
    engineClock = Now;
  }

  ProcessPlaybackAndPoll();
  if (IsConnected())
    PollConnection();

  if (nElapsed > nRulesCountdown) {
    nRulesCountdown = 0;
  } else {
    nRulesCountdown -= nElapsed;
    if (nRulesCountdown != 0)
      return;
  }
  if (!bBroadcastActive && IsConnected())
    ApplyDeviceRules(true);
}

uint32_t CommsEngine::QuietFor(uint32_t nNow) const {
  if (!IsConnected() || IsPlaying() || nRxCount > 0 || bBroadcastActive)
    return 0;
  uint32_t nQuiet = TicksLeft(nNow, nLastMessageTick, SilenceLimit());
  const auto Take = [&nQuiet](uint32_t nLeft) { nQuiet = nLeft < nQuiet ? nLeft : nQuiet; };

  // The send queue's head goes at once when it was never tried, else once its resend delay
  // is over; only an empty queue lets the poll cycle queue anything.
  if (const SendQueueItem* pHead = QueueHead()) {
    Take(pHead->bAttempted ? TicksLeft(nNow, pHead->nSendTick, pHead->nResendDelay) : 0);
  } else if (!bVersionAsked) {
    Take(0);
  } else if ((panelInfo.bExtended && !bZoneListAsked) || bExpanderPending) {
    Take(TicksLeft(nNow, nLastPollTick, PollPacingMs));
  } else {
    if (nSystemPoll != 0 || (nDevicePollMask & LowBits(UsableSlots())) != 0 || nKeyfobPollMask != 0)
      Take(0);
    else
      Take(TicksLeft(nNow, nLastPollTick, PollPacingMs));
  }

  // The rules run on their own beat, counted down by the ticks from the last one.
  if (pReceiver != nullptr && rules.GetFirst() != nullptr)
    Take(TicksLeft(nNow, nLastTick, nRulesCountdown));
  return nQuiet;
}

bool CommsEngine::AppendWakeDescriptors(std::vector<int>& Descriptors) const {
  AStdData* pDelegate = channel.GetDelegate();
  if (pDelegate == nullptr || !pDelegate->IsOpen())
    return false;
  if (pDelegate->IsType(AStdSocket::nTypeId)) {
    const auto* pSocket = static_cast<const AStdSocket*>(pDelegate);
    if (pSocket->BytesHeld() > 0 || pSocket->IsPeerClosed() || pSocket->IsConnecting() ||
        pSocket->GetSet() == nullptr)
      return false;
    return pSocket->GetSet()->AppendReadWatch(Descriptors);
  }
  if (pDelegate->IsType(AStdSerial::nTypeId)) {
    Descriptors.push_back(static_cast<const AStdSerial*>(pDelegate)->GetHandle());
    return true;
  }
  return false;
}

uint32_t CommsEngine::UsableSlots() const {
  return panelInfo.nDeviceSlots < MaxDeviceSlots ? panelInfo.nDeviceSlots : MaxDeviceSlots;
}

uint32_t CommsEngine::SilenceLimit() const {
  const AStdData* pDelegate = channel.GetDelegate();
  const bool bSerial = pDelegate != nullptr && pDelegate->IsType(AStdSerial::nTypeId);
  return bSerial ? nSerialTimeout : nTcpTimeout * nTimeoutMultiplier;
}

void CommsEngine::PollConnection() {
  const uint32_t nCountBefore = nRxCount;
  const uint32_t nGeneration = nConnectionGeneration;
  AStdData* pDelegate = channel.GetDelegate();
  if (pDelegate == nullptr) {
    if (bDebugIo)
      DebugPrint("Disconnecting because bytesavailable returned %d\n", -1);
    if (pReceiver != nullptr)
      pReceiver->OnConnectionLost(this);
  } else {
    const int nAvailable = pDelegate->BytesAvailable();
    if (nAvailable > 0) {
      const uint32_t nRoom = nRxCapacity - nRxCount;
      const uint32_t nWant = uint32_t(nAvailable) < nRoom ? uint32_t(nAvailable) : nRoom;
      const int nRead = nWant > 0 ? pDelegate->ReadItems(rxBuffer + nRxCount, 1, nWant, 0) : 0;
      if (nRead > 0) {
        OnBytesReceived(rxBuffer + nRxCount, uint32_t(nRead));
      } else if (nRead < 0) {
        if (bDebugIo)
          DebugPrint("Disconnecting because readbytes returned %d\n", nRead);
        if (pReceiver != nullptr)
          pReceiver->OnConnectionLost(this);
      }
    } else if (nAvailable < 0) {
      if (bDebugIo)
        DebugPrint("Disconnecting because bytesavailable returned %d\n", nAvailable);
      if (pReceiver != nullptr)
        pReceiver->OnConnectionLost(this);
    }
  }
  if (!IsConnected() || ConnectionChangedSince(nGeneration))
    return;

  txRate.Add(0);
  rxRate.Add(0);

  // New bytes are parsed at once.  A partial message left at the front is looked at again
  // once its waiting time has run out even when no byte comes, so that a lone letter
  // followed by silence cannot hold the buffer up.
  const uint32_t now = GetTickCount();
  if (nRxCount != nCountBefore || (nRxCount > 0 && now - nLastDataTick > WaitForRestMs))
    ParseReceived();
  if (!IsConnected() || ConnectionChangedSince(nGeneration))
    return;

  const uint32_t nLimit = SilenceLimit();
  // The parse reads the clock again for the messages it takes, which may be a millisecond
  // later than now: the silence is measured from a fresh reading, or it would wrap round to
  // some 49 days and end a working connection.
  const uint32_t nSilence = GetTickCount() - nLastMessageTick;
  if (nSilence >= nLimit) {
    if (bDebugIo)
      DebugPrint("%s: Disconnecting because last data received %lus ago\n",
                 ADateTime().Format("%Y-%M-%D %h:%m:%s.%S").pText,
                 static_cast<unsigned long>(nSilence / 1000));
    if (pReceiver != nullptr)
      pReceiver->OnConnectionLost(this);
  }
}

void CommsEngine::ProcessPlaybackAndPoll() {
  ProcessPlayback();
  if (!IsConnected())
    return;
  if (sendQueue.IsEmpty()) {
    const uint32_t now = GetTickCount();
    if (!bVersionAsked) {
      static const uint8_t aVersion[] = {'V'};
      QueueMessage(aVersion, 1, 1, 1);
      bVersionAsked = true;
    } else if (panelInfo.bExtended && !bZoneListAsked) {
      if (now - nLastPollTick >= PollPacingMs) {
        RequestZoneList();
        nLastPollTick = now;
      }
    } else if (bExpanderPending) {
      if (now - nLastPollTick >= PollPacingMs) {
        const uint8_t aExpander[] = {'e', uint8_t(panelInfo.nSelectedExpander)};
        QueueMessage(aExpander, 2, 2, 2);
        nLastPollTick = now;
      }
    } else {
      if (nSystemPoll != 0) {
        static const uint8_t aSystem[] = {'Y'};
        QueueMessage(aSystem, 1, 1, 5);
      }
      if (now - nLastPollTick >= PollPacingMs) {
        static const uint8_t aChanges[] = {'C'};
        QueueMessage(aChanges, 1, 1, 5);
      }
      const uint32_t nSlots = UsableSlots();
      for (uint32_t i = 0; i < nSlots; i++) {
        if (nDevicePollMask & (1u << i)) {
          const uint8_t aPoll[] = {'S', uint8_t(i + 1)};
          QueueMessage(aPoll, 2, 2, 5);
        }
      }
      for (uint32_t n = 0; n < 16; n++) {
        if (nKeyfobPollMask & (1u << n)) {
          const uint8_t aPoll[] = {'S', uint8_t(49 + n)};
          QueueMessage(aPoll, 2, 2, 5);
        }
      }
    }
  }
  SendNext();
}

// ---- Panel and units -----------------------------------------------------------------------

bool CommsEngine::SelectExpander(unsigned n) {
  if (!panelInfo.bExtended || n >= panelInfo.nExpanders)
    return false;
  ADateTime Now;
  const uint64_t nNow = Now.GetTotalMilliseconds();
  const uint64_t nRecord = recordClock.GetTotalMilliseconds();
  const uint64_t nElapsed = nNow > nRecord ? nNow - nRecord : 0;
  panelInfo.nSelectedExpander = n;
  const uint32_t nGeneration = nConnectionGeneration;
  if (pReceiver != nullptr) {
    pReceiver->OnExpanderSelected(this, n);
    // The receiver may choose another expander here; keep what it chose within the table.
    if (panelInfo.nSelectedExpander >= MaxExpanders)
      panelInfo.nSelectedExpander = 0;
  }
  if (recordingFile.IsOpen())
    WriteRecording(AString::Formatify("%0.1f expander %u\n", double(nElapsed) / 1000.0,
                                      panelInfo.nSelectedExpander));
  recordClock = Now;
  if (IsConnected() && !ConnectionChangedSince(nGeneration)) {
    ClearQueue();
    bExpanderPending = true;
    nLastPollTick = GetTickCount();
  } else {
    NotifyPanelInfo();
  }
  return true;
}

bool CommsEngine::IsValidUnit(unsigned nUnit) const {
  if (nUnit == 0)
    return true;
  if (nUnit <= UsableSlots())
    return true;
  return panelInfo.bExtended && nUnit >= 49 && nUnit <= 64;
}

void CommsEngine::SetDeviceSlots(unsigned n) {
  if (n > MaxDeviceSlots)
    n = MaxDeviceSlots;
  panelInfo.nDeviceSlots = n;
  nValidMask = nDevicePollMask = LowBits(n);
  nSystemPoll = 1;
}

UnitStatus* CommsEngine::CloneUnitStatus(unsigned nUnit) {
  if (pReceiver == nullptr)
    return nullptr;
  UnitStatus* pStatus = pReceiver->GetUnitStatus(this, nUnit);
  return pStatus != nullptr ? pStatus->Clone() : nullptr;
}

void CommsEngine::NotifyPanelInfo() {
  AString Lines;
  panelInfo.Format(Lines, recordClock);
  panelInfo.bChanged = false;
  WriteRecording(Lines);
  if (bDebugStatus) {
    const char* pszLine = Lines.pText;
    while (*pszLine != '\0') {
      const char* pszEnd = pszLine;
      while (*pszEnd != '\0' && *pszEnd != '\n')
        pszEnd++;
      DebugPrint("Status change: %s\n", AString(pszLine, int(pszEnd - pszLine)).pText);
      pszLine = *pszEnd == '\n' ? pszEnd + 1 : pszEnd;
    }
  }
  if (pReceiver != nullptr)
    pReceiver->OnPanelInfo(this, &panelInfo);
}

// The unit number a record stands for: 0 the system, else its index byte.
static unsigned UnitNumberOf(const UnitStatus& Status) {
  return Status.IsSystem() ? 0u : unsigned(Status.GetIndex());
}

void CommsEngine::AttachStateMachine(UnitStatus* pStatus, unsigned nUnit) {
  StateMachineRegistry& Registry = StateMachineRegistry::Get();
  uint8_t& nKnown = factoryKnown[pStatus->GetDeviceType()];
  if (nKnown == 0)
    nKnown = Registry.HasFactoryFor(*pStatus) ? 2 : 1;
  if (nKnown != 2)
    return;
  DeviceStateMachine* pMachine = Registry.Find(*pStatus);
  if (pMachine == nullptr)
    pMachine = Registry.CreateInstance(nEngineNumber * 32 + nUnit, *pStatus);
  pStatus->SetStateMachine(pMachine);
}

bool CommsEngine::HandleStatus(UnitStatus* pStatus) {
  if (pStatus == nullptr)
    return false;
  const unsigned nUnit = UnitNumberOf(*pStatus);
  if (nUnit == 0)
    nSystemPoll = 0;
  else if (nUnit <= 32)
    nDevicePollMask &= ~(1u << (nUnit - 1));
  else if (nUnit >= 49 && nUnit <= 64)
    nKeyfobPollMask = uint16_t(nKeyfobPollMask & ~(1u << (nUnit - 49)));

  // The old record is copied only when a recording or the status trace compares with it.
  const UnitStatus* pOld = pReceiver != nullptr ? pReceiver->GetUnitStatus(this, nUnit) : nullptr;
  if (pOld == nullptr)
    DebugPrint("No old status for device %u\n", nUnit);
  UnitStatus* pPrevious =
      pOld != nullptr && (recordingFile.IsOpen() || bDebugStatus) ? pOld->Clone() : nullptr;

  AttachStateMachine(pStatus, nUnit);

  const bool bKeep = pReceiver != nullptr && pReceiver->OnStatus(this, pStatus);

  if (pStatus->IsSystem()) {
    bPanelBroadcastPending = pStatus->payload[SystemBroadcastActiveByte] != 0;
    if (bDebugBroadcasts)
      DebugPrint("Broadcast %u requested %u msg %u\n", unsigned(bPanelBroadcastPending),
                 unsigned(bBroadcastActive), unsigned(pBroadcastItem != nullptr));
    if (bBroadcastActive && pBroadcastItem == nullptr && !bPanelBroadcastPending) {
      bBroadcastActive = false;
      nBroadcastDoneTick = GetTickCount();
      if (bDebugBroadcasts)
        DebugPrint("Broadcast completed\n");
    }
  }

  if ((recordingFile.IsOpen() || bDebugStatus) && pPrevious != nullptr) {
    const AString Line = UnitStatus::FormatLine(recordClock, pPrevious, *pStatus);
    if (bDebugStatus)
      DebugPrint("Status change: '%s'\n", Line.pText);
    WriteRecording(Line + "\n");
  }

  if (!bBroadcastActive && IsConnected())
    ApplyDeviceRules(true);

  if (pPrevious != nullptr) {
    pPrevious->ReleaseStateMachine();
    delete pPrevious;
  }
  if (!bKeep) {
    pStatus->ReleaseStateMachine();
    delete pStatus;
  }
  return bKeep;
}
