#pragma once

// CommsEngine: talks to the intruder-alarm panel or a stand-alone wireless receiver.
//
// It owns the connection (a URI channel) or, instead, a playback file of recorded traffic;
// polls the panel for the status of every unit, parses what comes back, sends commands
// through a strictly serial send queue with resends, writes the recording and reports
// everything to its owner through CommsReceiver.  It has no thread, timer or event source:
// everything happens inside calls made by its owner, above all Tick, which the owner calls
// from its periodic timer.
//
// The class is spread over several files by concern:
//   CommsEngine.cpp    construction, connect and close, the tick, polling, expander
//                      selection and status handling
//   CommsProtocol.cpp  framing, CRC-8 and the message parser
//   CommsSendQueue.cpp the send queue and every outgoing command
//   CommsPlayback.cpp  recording and playback
//   CommsRules.cpp     the device rules
//
// Fields are public so that the owner can read the engine's state between ticks (connected,
// panel information, clocks, meters); only the engine writes them.
//
// Every tick is the system's wrapping 32-bit millisecond count, compared by unsigned
// differences.

#include <cstdint>
#include <vector>

#include "comms/PanelInfo.h"
#include "comms/TrafficMeters.h"
#include "lib/DataList.h"
#include "lib/DateTime.h"
#include "lib/ListNode.h"
#include "lib/StdFile.h"
#include "lib/StdUri.h"
#include "lib/strsup.h"

class CommsReceiver;
class UnitStatus;

// One outgoing message: a header and the message bytes in one block, owned by the send
// queue.  Create and Destroy are the only way to make and free one.
struct SendQueueItem {
  // A block for nLength message bytes, all fields 0; null when it cannot be allocated.
  static SendQueueItem* Create(uint32_t nLength);
  static void Destroy(SendQueueItem* pItem);

  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }

  // Tick of the last write attempt; 0 until the first.
  uint32_t nSendTick;
  // Minimum time between two write attempts.
  uint32_t nResendDelay;
  // Leading message bytes a reply must repeat to acknowledge the item; 0 = no reply awaited.
  uint8_t nMatch;
  // Message bytes, checksum included.
  uint8_t nLength;
  // Write attempts left.
  uint8_t nTries;
  // Written at least once and awaiting its reply.
  bool bSent;
  // A write has been attempted (successful or not), so the resend delay applies.
  bool bAttempted;
};

class CommsEngine {
public:
  static constexpr uint32_t RxCapacity = 4096;
  static constexpr uint32_t MaxDeviceSlots = 32;
  static constexpr uint32_t MaxExpanders = 16;
  static constexpr uint8_t PanelPolynomial = 0x85;
  static constexpr uint8_t ReceiverPolynomial = 0x2B;
  // A partial message waits this long for the rest of its bytes.
  static constexpr uint32_t WaitForRestMs = 1000;
  // The 'z', 'e' and 'C' polls go out at most this often.
  static constexpr uint32_t PollPacingMs = 250;
  static constexpr uint32_t DefaultResendDelayMs = 2000;
  // Bounds for the settings, so that 0 or nonsense cannot make the engine give up a
  // connection at once, resend without pause or wait for ever.
  static constexpr uint32_t MinTimeoutMs = 1000;
  static constexpr uint32_t MaxTimeoutMs = 3600000;
  static constexpr uint32_t MinMultiplier = 1;
  static constexpr uint32_t MaxMultiplier = 20;
  static constexpr uint32_t MinResendDelayMs = 50;
  static constexpr uint32_t MaxResendDelayMs = 600000;
  static constexpr uint32_t MinRulesIntervalMs = 50;
  static constexpr uint32_t MaxRulesIntervalMs = 3600000;

  // Reads the settings, sets the fixed channel options, allocates the receive buffer and
  // resets.  pReceiver may be null (then nothing is reported).
  CommsEngine(CommsReceiver* pReceiver, uint32_t nEngineNumber);
  // Closes (the receiver hears OnPanelInfo once more) and frees everything.
  ~CommsEngine();
  CommsEngine(const CommsEngine&) = delete;
  CommsEngine& operator=(const CommsEngine&) = delete;

  // ---- Connection and lifecycle ----
  // A URI without "://" or with the scheme "log" (any case) opens the rest as a playback
  // file; bSingleStep then plays one line per tick.  Any other URI is opened as the channel.
  // False, with nothing changed, when connected, connecting or playing already.  Otherwise
  // the engine resets whatever happens and answers whether it is connected, playing or
  // connecting: a TCP connect that has not finished within the socket set's short wait goes
  // on in the background (IsConnecting), and the engine is connected, with its recording
  // opened, only once it has succeeded; the receiver hears OnConnectFinished either way.
  bool Connect(const AString& Uri, bool bSingleStep = false);
  // A URI given on the command line, for Connect: a playback file named relative to the
  // folder the program was started from, and found there, is made absolute (start-up makes
  // the program's own folder the current one); any other URI comes back as it is.
  static AString CommandLineUri(const AString& Uri);
  // Why the last Connect could not open its playback file (the system's errno: ENOENT when
  // there is no such file, EINVAL for a FIFO, device or folder); 0 after any other Connect.
  int GetPlaybackOpenError() const { return nPlaybackOpenError; }
  // Why the last Connect could not open its serial port (AStdSerial::GetOpenError: ENOENT
  // when there is no such device, EACCES when the user may not open it, EBUSY when another
  // program holds it, ENOTTY when it is no serial device) or make its TCP connection
  // (AStdSocket::GetConnectError), also once a connect that went on in the background has
  // failed; 0 after any other Connect.
  int GetChannelOpenError() const { return nChannelOpenError; }
  // Closes channel, playback and recording, resets and reports a fresh panel information.
  void Close();
  // Clears the queue, polls, meters, handshake and broadcast state; reports nothing.
  void Reset();
  // Engine, line and record clocks = local now; playback rate 1000 per mille.
  void ResetClock();

  bool IsConnected() const { return channel.IsOpen() && !bConnectPending; }
  // A connection is still being made: neither connected nor closed yet.
  bool IsConnecting() const { return bConnectPending; }
  bool IsPlaying() const { return playbackFile.IsOpen(); }
  bool IsRecording() const { return recordingFile.IsOpen(); }
  const PanelInfo& GetPanelInfo() const { return panelInfo; }
  const ADateTime& GetEngineClock() const { return engineClock; }
  uint32_t GetRoundTripMean() const { return roundTrip.Mean(); }
  uint32_t GetRoundTripMax() const { return nRoundTripMax; }
  uint32_t GetTxRate() const { return txRate.shown; }
  uint32_t GetRxRate() const { return rxRate.shown; }
  CommsReceiver* GetReceiver() const { return pReceiver; }
  // The owner sets the receiver to null before its own members go.
  void SetReceiver(CommsReceiver* pNewReceiver) { pReceiver = pNewReceiver; }

  // ---- Periodic work ----
  void Tick();
  // While connected: how long from tick nNow on the engine's ticks would do nothing but move
  // its clocks and meters on, as long as no byte comes in.  An owner may leave those ticks
  // out, and tick again at the first one after that time or as soon as the channel has bytes
  // (AppendWakeDescriptors).  0 when the next tick has work, and whenever the engine cannot
  // tell: not connected, connecting, playing, part of a message waiting for its rest, or a
  // broadcast under way.
  uint32_t QuietFor(uint32_t nNow) const;
  // The descriptors that become readable when the channel has bytes for the engine (or has
  // failed): the socket set's read watch for a network channel, the port for a serial one.
  // False, with nothing appended, when the channel can't be waited for that way: bytes are
  // held already, output is waiting, the peer has gone or the channel is of another kind.
  bool AppendWakeDescriptors(std::vector<int>& Descriptors) const;
  // Reads the channel, feeds the parser and checks the time-outs.
  void PollConnection();
  // The playback step, the poll cycle, then one step of the send queue.
  void ProcessPlaybackAndPoll();

  // ---- Panel and units ----
  // Selects expander n of an extended panel; false (nothing changed) when the panel is not
  // extended or n is not below the expander count.
  bool SelectExpander(unsigned n);
  // Unit 0, units 1 to the device slot count, and keyfobs 49 to 64 on an extended panel.
  bool IsValidUnit(unsigned nUnit) const;
  // Device slot count = n (above 32 counts as 32), both device masks the low n bits, system
  // poll due.
  void SetDeviceSlots(unsigned n);
  // Handles one new record; the engine owns it on entry.  Answers whether the receiver kept
  // it (otherwise it is deleted here).  Null answers false.
  bool HandleStatus(UnitStatus* pStatus);
  // Writes the panel-information lines to the recording, clears the changed flag and reports
  // the record to the receiver.
  void NotifyPanelInfo();
  // A copy of the receiver's newest record of the unit, owned by the caller; null without a
  // receiver or record.
  UnitStatus* CloneUnitStatus(unsigned nUnit);

  // ---- Wire protocol (CommsProtocol.cpp) ----
  // Accounts n bytes that a read has just placed after the waiting bytes of rxBuffer.
  void OnBytesReceived(const uint8_t* pBytes, uint32_t n);
  // Parses the receive buffer: takes every whole message, drops damaged or foreign bytes one
  // at a time, and leaves a partial message at the front waiting for the rest.
  void ParseReceived();
  // Copies up to the free space of the receive buffer from pBytes, accounts and parses it, as
  // a read from the channel would; answers the bytes taken.
  uint32_t ReceiveBytes(const uint8_t* pBytes, uint32_t n);
  // CRC-8 with the engine's polynomial, MSB first, initial 0xFF, no final XOR.
  uint8_t Crc8Update(uint8_t nCrc, uint8_t nByte) const;
  uint8_t Crc8(const uint8_t* pBytes, uint32_t n) const;
  // For an n-byte message at the head of the buffer: 0 wait for more, 1 drop a byte, n take.
  uint32_t CheckCrc(uint32_t n) const;
  uint8_t GetPolynomial() const { return nPolynomial; }

  // ---- Send queue and commands (CommsSendQueue.cpp) ----
  // Appends a message of nCount bytes and its CRC-8; null (nothing queued) when not
  // connected, when nCount is 0 or too long for the length byte, or when the block cannot
  // be allocated.  The resend delay is 2000 ms times the multiplier.
  SendQueueItem* QueueMessage(const uint8_t* pBytes, uint32_t nCount, uint8_t nMatch,
                              uint8_t nTries);
  // The same with resend delay = nDelay times the multiplier (clamped to sane bounds).
  SendQueueItem* QueueMessageWithDelay(const uint8_t* pBytes, uint32_t nCount, uint8_t nMatch,
                                       uint8_t nTries, uint32_t nDelay);
  void SendNext();
  void ClearQueue();
  // Unit commands: null (nothing queued) for unit 0, a unit above the device slot count or an
  // extended panel, and, as for every message, when not connected.  A caller that tells the
  // user a command is under way must look at the answer first.
  [[nodiscard]] SendQueueItem* SendLearn(unsigned nUnit);
  [[nodiscard]] SendQueueItem* SendDelete(unsigned nUnit);
  [[nodiscard]] SendQueueItem* SendSetMode(unsigned nUnit, uint8_t nMode);
  [[nodiscard]] SendQueueItem* SendSetAttributes(unsigned nUnit, uint8_t nValue);
  [[nodiscard]] SendQueueItem* SendWalkTest(uint8_t nValue);
  [[nodiscard]] SendQueueItem* SendCommandT(uint8_t nValue);
  // Also marks the zone list asked, whether or not it could be queued.
  SendQueueItem* RequestZoneList();
  // When connected queues 'G' and marks the broadcast running; then tries to queue 'Y'.
  // Answers the 'Y' item or null.
  SendQueueItem* StartBroadcast();
  uint32_t QueueCount() const { return uint32_t(sendQueue.Count()); }
  SendQueueItem* QueueHead() const { return static_cast<SendQueueItem*>(sendQueue.First()); }
  SendQueueItem* QueueItem(uint32_t i) const { return static_cast<SendQueueItem*>(sendQueue[i]); }

  // ---- Recording and playback (CommsPlayback.cpp) ----
  // The playback step of the tick: plays the lines that are due.
  void ProcessPlayback();
  // Replaces the held playback line by the next line of the file; at its end reports
  // OnPlaybackEnded.
  void NextPlaybackLine();
  // False when a recording is open already or the file cannot be opened; else opens it,
  // remembers the path and writes the panel-information lines and what the receiver knows
  // of each unit already (false, and closed again, when they cannot be written).
  bool StartRecording(const AString& Path);
  // Appends a line for each unit the receiver knows more of than its default record.
  void AppendKnownUnits(AString& Lines);
  void StopRecording();
  // Writes Text to the open recording and flushes it; false when none is open or the write
  // fails, which closes the recording with one diagnostic.
  bool WriteRecording(const AString& Text);
  // The system's errno of the last recording that could not be opened or stopped at a write
  // that failed (a full disk, a folder that can't be written), once: the answer is cleared.
  // 0 when none failed since the last call.
  int TakeRecordingError();

  // ---- Device rules (CommsRules.cpp) ----
  // Reads a device-rules file, clearing the old rules first when asked.
  bool ReadRulesFile(const AString& Name, bool bClearFirst);
  // One pass over the rules; sets nRulesCountdown = nRulesInterval when it runs to its end.
  void ApplyDeviceRules(bool bAllowBroadcast);

  // ==== Recording and playback: further members (CommsPlayback.cpp) ====
  // One tick plays at most this many lines and stops after this much tick time, so that a
  // file of zero-time lines (with "restart") cannot hold the owner's thread.
  static constexpr uint32_t MaxPlaybackLinesPerTick = 4000;
  static constexpr uint32_t MaxPlaybackTickMs = 15;
  // The longest playback line that is played; a longer one (the engine writes none of more
  // than a few hundred bytes) is skipped, so that no single line can take a tick's time.
  static constexpr int MaxPlaybackLineLength = 65536;
  // One read of a playback line takes at most this many bytes of the file; a line that goes
  // on is read on by the following ticks.
  static constexpr uint64_t MaxPlaybackReadBytes = 1u << 20;
  // What reading the next playback line gave: a whole line, part of one, or the file's end.
  enum class PlaybackRead { Line, Partial, End };
  // Reads on into currentLine (empty unless a whole line came) and counts the line.
  PlaybackRead ReadNextPlaybackLine();
  // Closes the playback at the end of its file, reporting panel lines still pending.
  void EndPlaybackFile();
  // "playbackrate" is held to 0 .. 1000 times real time, a time word to 0 .. one day.
  static constexpr uint32_t MaxPlaybackRate = 1000000;
  static constexpr uint64_t MaxPlaybackLineMs = 86400000;
  // How far the wall clock may move apart from the tick count in one tick before the engine
  // takes it for a clock that was set.
  static constexpr uint64_t MaxWallClockDriftMs = 2000;
  // The time word of currentLine in milliseconds (a duration), held to the bounds above;
  // 0 for an empty line or a word that is no number.
  ADateTime PlaybackLineTime() const;
  uint64_t PlaybackLineMs() const;
  // Offers a line without its time word to the panel information (2 when taken), else to
  // the receiver as a script command and answers its answer (0 without a receiver).
  int HandleScriptLine(const AString& Line);
  // The second half of HandleScriptLine: reports a changed panel information, then offers
  // the line to the receiver.
  int OfferScriptLine(const AString& Line);
  // The record of a playback status line for nUnit, built on Base; the caller owns it.
  UnitStatus* ParsePlaybackStatus(const UnitStatus& Base, unsigned nUnit) const;
  // Whether Path names the file being played back (then it must not be opened for writing).
  bool IsPlaybackFile(const AString& Path) const;
  // Line number of currentLine within the playback file, for the diagnostics.
  uint32_t nPlaybackLineNumber{0};
  // Counts the lines read from the playback file, so that the playback step notices a line
  // replaced from inside a report.
  uint32_t nPlaybackReads{0};
  // ==== end of Recording and playback: further members ====

  // ==== Device rules: further members (CommsRules.cpp) ====
  // Adds the rules of a text of "\n"-separated lines; true for an empty text.
  bool ReadRulesText(const AString& Text);
  // Parses one line into rules; nState is 0 outside a rule and 1 inside one.
  bool ParseRulesLine(const AString& Line, int& nState);
  void ClearRules();
  // Whether a row passes every term of a stored "where" or condition line.
  bool CheckRuleTerm(const uint32_t* pRow, const AString& Stored, bool bTrace) const;
  // Whether any of nCount rows with the valid flag set passes the stored line.
  bool CheckRuleTerms(const uint32_t (*pRows)[30], uint32_t nCount, const AString& Stored,
                      bool bTrace) const;
  // ==== end of Device rules: further members ====

  // ---- State, read by the owner between ticks ----
  CommsReceiver* pReceiver{nullptr};
  PanelInfo panelInfo;
  AStdUri channel;
  // SendQueueItem pointers, head first; owns them.
  ADataList sendQueue;
  AStdFile playbackFile;
  AString recordingPath;
  AStdFile recordingFile;
  int nRecordingError{0};
  uint8_t* rxBuffer{nullptr};
  uint32_t nLastDataTick{0};
  // Tick of the last whole reply, with its checksum right, to the request awaiting one: the
  // silence time-out counts from here, so a line that delivers only noise (or only damaged
  // replies) is reported like a silent one.
  uint32_t nLastMessageTick{0};
  uint32_t nRxCount{0};
  uint32_t nRxCapacity{RxCapacity};
  MovingSum roundTrip{10};
  uint32_t nRoundTripMax{0};
  ByteRateWindow txRate;
  ByteRateWindow rxRate;
  uint32_t nLastTick{0};
  uint32_t nSerialTimeout{10000};
  uint32_t nTcpTimeout{10000};
  uint32_t nLastPollTick{0};
  AString currentLine;
  // The bytes of the line being read, kept between lines so that reading one costs no
  // allocation but the line's own text.
  std::vector<char> playbackLineBytes;
  // The length of the line being read as the file holds it; only its first
  // MaxPlaybackLineLength + 1 bytes are kept in currentLine.
  uint64_t nPlaybackLineLength{0};
  // True while the line being read has not ended within the reads so far.
  bool bPlaybackLinePartial{false};
  ADateTime engineClock;
  ADateTime lineClock;
  ADateTime recordClock;
  // The parsed device rules (AString nodes).
  AList rules;
  uint32_t ruleRows[MaxDeviceSlots][30]{};
  // Rule n (counted by its "where" line from 0) has been reported as one that can't act on an
  // extended panel; cleared with the rules and at every connect.
  std::vector<bool> rulesSaidNotApplicable;
  uint32_t nPlaybackRate{1000};
  uint32_t nRateRemainder{0};
  // Bit n - 1: device n exists; is due for an 'S' poll.
  uint32_t nValidMask{0xFFFFFFFFu};
  uint32_t nDevicePollMask{0xFFFFFFFFu};
  // Bit n: keyfob 49 + n is due for an 'S' poll.
  uint16_t nKeyfobPollMask{0};
  // The queued 'G' of a broadcast not yet written (an item of sendQueue), or null.
  SendQueueItem* pBroadcastItem{nullptr};
  uint32_t nBroadcastDoneTick{0};
  uint32_t nRulesCountdown{0};
  uint32_t nRulesInterval{500};
  uint32_t nTimeoutMultiplier{1};
  uint32_t nEngineNumber{0};
  // Non-zero when the system status is due; the flags of 'C' replies are ORed in.
  uint8_t nSystemPoll{1};
  bool bDebugIo{false};
  bool bDebugStatus{false};
  bool bDebugBroadcasts{false};
  bool bSingleStep{false};
  bool bVersionAsked{false};
  bool bZoneListAsked{false};
  bool bJustConnected{false};
  bool bExpanderPending{false};
  bool bSettingUpReported{false};
  bool bBroadcastActive{false};
  bool bPanelBroadcastPending{false};
  bool bStandalone{false};
  uint8_t nIndexOffset{0};

private:
  // How long the channel may stay silent before the connection is given up.
  uint32_t SilenceLimit() const;
  // The panel's device slots, at most MaxDeviceSlots: the units the poll cycle asks after.
  uint32_t UsableSlots() const;
  // Moves the record clock by the time the wall clock was set by since the last tick, when
  // it moved more than MaxWallClockDriftMs away from the nElapsed ms the tick count passed.
  void FollowWallClockJump(const ADateTime& Now, uint32_t nElapsed);
  // The parser's letter rules; each answers the bytes to consume (0 wait, 1 drop).
  uint32_t ParseMessage(const uint8_t* p, uint32_t nAvail);
  uint32_t ParseStatusPlain(const uint8_t* p, uint32_t nAvail);
  uint32_t ParseStatusExtended(const uint8_t* p, uint32_t nAvail);
  uint32_t ParseVersion(const uint8_t* p, uint32_t nAvail);
  uint32_t ParseChanges(const uint8_t* p, uint32_t nAvail);
  uint32_t ParseExpander(const uint8_t* p, uint32_t nAvail);
  void AcceptVersion(const uint8_t* p, uint32_t nForm);
  // Builds a record from a message payload and hands it to HandleStatus.
  void TakeStatus(uint8_t nKind, const uint8_t* pPayload, uint32_t nLength);
  void MatchReply(const uint8_t* p, uint32_t n);
  // Whether cLetter opens the reply that the sent request at the head of the queue awaits.
  bool IsAwaitedLetter(uint8_t cLetter) const;
  // The same, for a reply whose longest form is nLongest bytes, nAvail bytes of which (or
  // more) are in the buffer: not when bytes dropped as noise come before it and more follow it.
  bool IsAskedFor(uint8_t cLetter, uint32_t nAvail, uint32_t nLongest) const;
  // The leading bytes a reply to the sent request at the head of the queue repeats, when
  // the nAvail bytes at p begin with them; else 0.
  uint32_t AnswersHead(const uint8_t* p, uint32_t nAvail) const;
  // Fewer than the needed bytes: 0 while the waiting window is open, else 1.
  uint32_t WaitOrDrop() const;
  bool WaitWindowOpen() const;
  bool CrcMatches(const uint8_t* p, uint32_t nLength) const;
  void ReportReadyState();
  // Says once per rule (numbered from 1) that it would set nUnit to nMode on an extended
  // panel, which takes no mode command.
  void SayRuleNotApplicable(uint32_t nRule, unsigned nUnit, uint32_t nMode);

  // The engine was closed or reset from inside a report: whoever holds on to buffer or queue
  // state from before the report must let go of it.
  bool ConnectionChangedSince(uint32_t nGeneration) const {
    return nGeneration != nConnectionGeneration;
  }
  SendQueueItem* QueueUnitCommand(uint8_t cLetter, unsigned nUnit, const uint8_t* pValue);
  SendQueueItem* QueueSimple(uint8_t cLetter, const uint8_t* pValue, uint8_t nMatch,
                             uint8_t nTries);
  void RemoveHead();
  void ForgetBroadcastItem(const SendQueueItem* pItem);
  // "<local time>: <what> <n> bytes<tail>:" then each byte in hex, then the bytes as text.
  static AString FormatTraffic(const char* pszWhat, const uint8_t* pBytes, uint32_t n,
                               const char* pszTail);
  void ReadSettings();
  void ClearReceiveBuffer();
  // Follows a connection being made: on success the engine becomes connected, on failure
  // it is closed; the receiver hears of either.  Answers whether it is still being made.
  bool FollowConnect();
  // What a connection that has just been made starts with: the clocks, and the recording of
  // the "recfile" setting.
  void BeginConnection();
  // Attaches the unit's state machine to a new record when a factory serves its type.
  void AttachStateMachine(UnitStatus* pStatus, unsigned nUnit);

  uint8_t nPolynomial{PanelPolynomial};
  uint8_t crcTable[256]{};
  // crcShift[m][r]: the register r after m more zero bytes.  The checksum is linear, so a
  // message's two halves run as two independent chains that this table joins.
  static constexpr uint32_t CrcShiftMax = 40;
  uint8_t crcShift[CrcShiftMax + 1][256]{};
  // A byte has been dropped since the last whole message while bytes kept coming: the
  // message at the parse head was found in noise.  Cleared by a whole message, an empty
  // buffer and a new connection.
  bool bAmidNoise{false};
  // Offset of the message being parsed within rxBuffer, during a pass.
  uint32_t nParseHead{0};
  // Tick the current parse pass works with.
  uint32_t nParseNow{0};
  bool bParsing{false};
  // The channel is open but its connection is still being made.
  bool bConnectPending{false};
  // Set while Close runs, so that a receiver closing again from the report Close makes does
  // not start over.
  bool bClosing{false};
  // Counts the closes and connects, so that a pass notices one made from inside a report.
  uint32_t nConnectionGeneration{0};
  int nPlaybackOpenError{0};
  int nChannelOpenError{0};
  // Per device type: 0 not asked yet, 1 no state-machine factory, 2 a factory.  The
  // state-machines file is read at start-up, before the first record; the answers are asked
  // again after every connect.
  uint8_t factoryKnown[256]{};
};

// Clamps a number read from the settings into [nMin, nMax].
uint32_t ClampSetting(int64_t nValue, uint32_t nMin, uint32_t nMax);
