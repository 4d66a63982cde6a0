// Recording and playback of the engine's traffic.
//
// A recording is a text file of lines, each ended by a line feed and starting with the
// seconds since the line before it.  The second word tells the line: "version", "pladus" and
// "zonelist" carry the panel information, "expander" the expander just selected, a unit number the
// keys of a status record that changed since that unit's previous one; "playbackrate" and "restart"
// steer a playback, and any other word is a script command for the receiver.  Empty lines and lines
// starting with "#" are comments.
//
// HandleStatus, NotifyPanelInfo and SelectExpander write their lines while a recording is
// open.  The tick calls ProcessPlayback, which plays every line that has come due by the
// engine clock (which runs at the playback rate while playing), but never more than a
// bounded number of lines, or for longer than a bounded time, in one tick.

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "comms/CommsEngine.h"
#include "comms/CommsReceiver.h"
#include "comms/UnitStatus.h"
#include "lib/EvalNumber.h"
#include "lib/misc.h"

namespace {

using PlaybackRead = CommsEngine::PlaybackRead;

// Words of playback lines: single and double quotes and backslash escapes.
constexpr unsigned PlaybackWordFlags = 1 | 2 | 8;

// A word that is one whole number literal.
bool ReadNumberWord(const AString& Word, double& dValue) {
  if (Word.nLength == 0)
    return false;
  int nEnd = 0;
  const AValue Value = Word.ParseValueAt(0, &nEnd);
  if (Value.nKind == AValue::kindNone || nEnd != Word.nLength)
    return false;
  dValue = Value.GetDouble();
  return true;
}

// The first three words of a line: where each starts and ends (the length when absent).
struct LineHead {
  explicit LineHead(const AString& Line) {
    int nPos = Line.SkipBlanks(0);
    for (int n = 0; n < 3; n++) {
      aStart[n] = nPos;
      aEnd[n] = nPos < Line.nLength ? Line.WordEnd(nPos, PlaybackWordFlags) : Line.nLength;
      nPos = Line.SkipBlanks(aEnd[n]);
    }
  }
  AString Word(const AString& Line, int n) const {
    return Line.Mid(aStart[n], aEnd[n] - aStart[n]);
  }
  // Word 1 to the end, without the blanks after the last word.
  AString Rest(const AString& Line) const {
    int nEnd = Line.nLength;
    while (nEnd > aStart[1] && (Line.pText[nEnd - 1] == ' ' || Line.pText[nEnd - 1] == '\t'))
      nEnd--;
    return Line.Mid(aStart[1], nEnd - aStart[1]);
  }
  int aStart[3];
  int aEnd[3];
};

// The wait of a time word in milliseconds: negative, not-a-number and absurd waits are held
// to the bounds; a word that is no number waits nothing.
uint64_t WaitFromTimeWord(bool bNumber, double dSeconds) {
  if (!bNumber || !(dSeconds > 0.0))
    return 0;
  const double dMs = dSeconds * 1000.0 + 0.5;
  if (dMs >= double(CommsEngine::MaxPlaybackLineMs))
    return CommsEngine::MaxPlaybackLineMs;
  return uint64_t(dMs);
}

// Reads on in the line of the playback file that Bytes and nLength hold (a new one unless
// bPartial says a read stopped inside it), at most nBudget bytes in this call.  NUL and
// carriage return bytes are skipped.  The bytes come straight from the file's stdio buffer
// into Bytes, which keeps its room from line to line; past nKeep bytes the line is only
// counted (into nLength), so that no line, however long, fills the memory.  A line that
// has not ended within the budget answers Partial, with Line empty, and the next call goes
// on with it: a file that is one endless line (a disk image, gigabytes of NUL bytes) is read
// a bounded piece per tick instead of holding the owner's thread until it ends.  Every line
// the engine writes ends in a line feed, so a last line without one was cut off in the
// writing (the recording process killed or the disk full): it is not played in part but
// skipped, with one message, as the end of the file.
PlaybackRead ReadPlaybackLine(AString& Line, AStdFile& File, uint32_t nLineNumber,
                              std::vector<char>& Bytes, size_t nKeep, uint64_t& nLength,
                              bool& bPartial, uint64_t nBudget) {
  if (!bPartial) {
    nLength = 0;
    Bytes.clear();
  }
  bPartial = false;
  Line.Clear();
  FILE* pFile = File.GetFile();
  if (pFile == nullptr)
    return PlaybackRead::End;
  int c = 0;
  for (uint64_t nRead = 0;; nRead++) {
    if (nRead >= nBudget) {
      bPartial = true;
      return PlaybackRead::Partial;
    }
    c = getc_unlocked(pFile);
    if (c == EOF || c == '\n')
      break;
    if (c == 0 || c == '\r')
      continue;
    if (nLength++ < nKeep)
      Bytes.push_back(char(c));
  }
  // A file saved by an editor that marks its text as UTF-8 begins with the mark, which would
  // hide the first line's time and lose the line.
  const size_t nMark = nLineNumber == 1 ? Utf8ByteOrderMarkLength(Bytes.data(), Bytes.size()) : 0;
  if (nMark > 0) {
    Bytes.erase(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(nMark));
    nLength -= nMark;
  }
  if (c == EOF && nLength == 0)
    return PlaybackRead::End;
  Line.Assign(Bytes.data(), int(Bytes.size()));
  if (File.IsEOF() == 0)
    return PlaybackRead::Line;
  DebugPrint("Skipping line %u of the playback file: it ends without a line feed, so it was "
             "cut off: '%s'\n",
             nLineNumber, Line.pText);
  Line.Clear();
  return PlaybackRead::End;
}

bool IsRecordedUnit(double dUnit) {
  if (!(dUnit >= 0.0) || dUnit != std::floor(dUnit))
    return false;
  return dUnit <= 32.0 || (dUnit >= 49.0 && dUnit <= 64.0);
}

} // namespace

UnitStatus* CommsEngine::ParsePlaybackStatus(const UnitStatus& Base, unsigned nUnit) const {
  // The unit number fixes the kind where only one kind can stand: a keyfob slot that
  // reports no learnt keyfob carries the type 0xFF, which on its own would read as a
  // device, and a device record cannot hold the index of a keyfob slot or of the system.
  uint8_t nKind = UnitStatus::KindDevice;
  if (nUnit == 0) {
    nKind = UnitStatus::KindSystem;
  } else if (nUnit >= 49) {
    nKind = UnitStatus::KindKeyfob;
  } else if (std::strstr(currentLine.pText, "devtype") != nullptr || !Base.IsValid()) {
    // Only a "devtype" key can change the kind of a device slot's record.
    return UnitStatus::ParseLine(&Base, &panelInfo, engineClock, currentLine);
  } else {
    nKind = Base.kind;
  }
  const uint8_t* pBase = Base.kind == nKind ? Base.payload : UnitStatus::DefaultPayload(nKind);
  if (nKind == UnitStatus::KindSystem)
    return UnitStatus::ParseSystemLine(&panelInfo, pBase, engineClock, currentLine);
  if (nKind == UnitStatus::KindKeyfob)
    return UnitStatus::ParseKeyfobLine(&panelInfo, pBase, engineClock, currentLine);
  return UnitStatus::ParseDeviceLine(&panelInfo, pBase, engineClock, currentLine);
}

// ---- Recording ---------------------------------------------------------------------------

bool CommsEngine::IsPlaybackFile(const AString& Path) const {
  FILE* pFile = playbackFile.GetFile();
  if (pFile == nullptr)
    return false;
  struct stat Open;
  struct stat Named;
  if (fstat(fileno(pFile), &Open) != 0 || stat(Path.pText, &Named) != 0)
    return false;
  return Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino;
}

bool CommsEngine::StartRecording(const AString& Path) {
  if (recordingFile.IsOpen())
    return false;
  // Opening the file being played for writing would empty it under the playback.
  if (IsPlaybackFile(Path)) {
    DebugPrint("Not recording into '%s': it is the file being played back\n", Path.pText);
    return false;
  }
  // A FIFO named as the recording must not hold the window until something reads it.
  errno = 0;
  if (!recordingFile.OpenToWriteWithoutWaiting(Path.pText)) {
    nRecordingError = errno != 0 ? errno : EIO;
    DebugPrint("Recording to '%s' not started: %s\n", Path.pText, strerror(nRecordingError));
    return false;
  }
  recordingPath = Path;
  // The record clock holds the time of the last line written to any recording, or of the
  // connect when there was none: measured from it, a recording begun later would open with
  // a wait as long as the session so far.  Its first lines are at its own start.
  recordClock = ADateTime();
  AString Lines;
  panelInfo.Format(Lines, recordClock);
  AppendKnownUnits(Lines);
  return WriteRecording(Lines);
}

// Every later line of a recording holds only what changed in a unit, so a recording begun
// in the middle of a session starts with what is known of each unit already, at no time
// after the panel lines: played back, it begins from the picture the user saw.  A unit the
// receiver holds only its default record for adds nothing.
void CommsEngine::AppendKnownUnits(AString& Lines) {
  if (pReceiver == nullptr)
    return;
  for (unsigned nUnit = 0; nUnit <= 64; nUnit++) {
    const UnitStatus* pStatus =
        IsRecordedUnit(nUnit) ? pReceiver->GetUnitStatus(this, nUnit) : nullptr;
    if (pStatus == nullptr || !pStatus->IsValid())
      continue;
    ADateTime At = pStatus->time;
    const AString Line = UnitStatus::FormatLine(At, nullptr, *pStatus);
    // "0.000 <unit>" alone: nothing differs from a default record.
    if (Line.CountWords(0) > 2) {
      Lines += Line;
      Lines += "\n";
    }
  }
}

bool CommsEngine::WriteRecording(const AString& Text) {
  if (!recordingFile.IsOpen())
    return false;
  // Every line goes out at once, so a failure (a full disk) shows at the line that met it.
  if (recordingFile.PutS(Text.pText) >= 0 && recordingFile.Flush() == 0)
    return true;
  // The recording ends at the first write that fails: what was written before stays, and
  // the user sees the recording stop instead of a caption that blinks over lost lines.
  const int nErrno = errno != 0 ? errno : EIO;
  recordingFile.Close();
  nRecordingError = nErrno;
  DebugPrint("Recording to '%s' stopped: %s\n", recordingPath.pText, strerror(nErrno));
  return false;
}

int CommsEngine::TakeRecordingError() {
  const int nError = nRecordingError;
  nRecordingError = 0;
  return nError;
}

void CommsEngine::StopRecording() {
  recordingFile.Close();
}

// ---- Playback ------------------------------------------------------------------------------

uint64_t CommsEngine::PlaybackLineMs() const {
  double dSeconds = 0.0;
  const bool bNumber = ReadNumberWord(LineHead(currentLine).Word(currentLine, 0), dSeconds);
  return WaitFromTimeWord(bNumber, dSeconds);
}

ADateTime CommsEngine::PlaybackLineTime() const {
  return ADateTime(PlaybackLineMs());
}

int CommsEngine::HandleScriptLine(const AString& Line) {
  if (panelInfo.ParseLine(Line))
    return CommsReceiver::ScriptHandled;
  return OfferScriptLine(Line);
}

int CommsEngine::OfferScriptLine(const AString& Line) {
  if (panelInfo.bChanged)
    NotifyPanelInfo();
  return pReceiver != nullptr ? pReceiver->OnScriptCommand(this, Line)
                              : int(CommsReceiver::ScriptNotHandled);
}

CommsEngine::PlaybackRead CommsEngine::ReadNextPlaybackLine() {
  if (!playbackFile.IsOpen()) {
    currentLine.Clear();
    bPlaybackLinePartial = false;
    return PlaybackRead::End;
  }
  const PlaybackRead Result = ReadPlaybackLine(
      currentLine, playbackFile, nPlaybackLineNumber + 1, playbackLineBytes,
      MaxPlaybackLineLength + 1, nPlaybackLineLength, bPlaybackLinePartial, MaxPlaybackReadBytes);
  if (Result == PlaybackRead::Line)
    nPlaybackLineNumber++;
  return Result;
}

void CommsEngine::EndPlaybackFile() {
  currentLine.Clear();
  bPlaybackLinePartial = false;
  playbackFile.Close();
  // Panel lines at the very end of a file are still reported.
  if (panelInfo.bChanged)
    NotifyPanelInfo();
}

void CommsEngine::NextPlaybackLine() {
  nPlaybackReads++;
  // A line too long for one read is finished by the following ticks.
  if (ReadNextPlaybackLine() == PlaybackRead::End && pReceiver != nullptr)
    pReceiver->OnPlaybackEnded(this);
  lineClock = engineClock;
}

void CommsEngine::ProcessPlayback() {
  if (!playbackFile.IsOpen())
    return;
  const uint32_t nStartTick = GetTickCount();
  // The real clock, whatever the test hooks say: a tick's time bound must hold in real time.
  const uint64_t nStartMs = GetMonotonicMs();
  const uint32_t nGeneration = nConnectionGeneration;
  // A line that one read could not finish goes on being read before anything is played.
  if (bPlaybackLinePartial) {
    const PlaybackRead Read = ReadNextPlaybackLine();
    if (Read == PlaybackRead::End)
      EndPlaybackFile();
    if (Read != PlaybackRead::Line)
      return;
  }
  // A file that starts again goes on at the next tick: each tick plays the file at most once,
  // so that a loop of lines that take no time costs a tick what its file does instead of the
  // most lines a tick may play, tick after tick.
  bool bRestarted = false;
  for (uint32_t nLines = 0; playbackFile.IsOpen() && !bRestarted; nLines++) {
    // The real clock is looked at only once a tick has played a good number of lines, so
    // that a slow machine never shifts the few lines of an ordinary tick to the next one.
    if (nLines >= MaxPlaybackLinesPerTick ||
        (nLines > 0 && GetTickCount() - nStartTick >= MaxPlaybackTickMs) ||
        (nLines >= 64 && nLines % 16 == 0 && GetMonotonicMs() - nStartMs >= MaxPlaybackTickMs))
      return;
    const LineHead Head(currentLine);
    double dTime = 0.0;
    const bool bTimed = ReadNumberWord(Head.Word(currentLine, 0), dTime);
    uint64_t nWait = 0;
    if (!bSingleStep) {
      nWait = WaitFromTimeWord(bTimed, dTime);
      if (engineClock.GetTotalMilliseconds() < lineClock.GetTotalMilliseconds() + nWait)
        return;
    }

    if (currentLine.nLength > 0 && currentLine.pText[0] != '#') {
      const uint32_t nReads = nPlaybackReads;
      const AString Key = Head.Word(currentLine, 1);
      // Every keyword begins with a letter: a unit number needs no comparison with them.
      const bool bWordKey = Key.nLength > 0 && !(Key.pText[0] >= '0' && Key.pText[0] <= '9');
      if (nPlaybackLineLength > uint64_t(MaxPlaybackLineLength)) {
        DebugPrint("Skipping line %u of the playback file: it is %llu bytes long\n",
                   nPlaybackLineNumber, static_cast<unsigned long long>(nPlaybackLineLength));
      } else if (!bTimed) {
        DebugPrint("Skipping line %u of the playback file: it does not start with a time: '%s'\n",
                   nPlaybackLineNumber, currentLine.pText);
      } else if (bWordKey && Key == "playbackrate") {
        double dRate = 0.0;
        ReadNumberWord(Head.Word(currentLine, 2), dRate);
        const double dPerMille = std::fabs(dRate) * 1000.0;
        // Not-a-number reads as 0; anything past the bound is held to it.
        if (std::isnan(dPerMille))
          nPlaybackRate = 0;
        else if (dPerMille >= double(MaxPlaybackRate))
          nPlaybackRate = MaxPlaybackRate;
        else
          nPlaybackRate = uint32_t(dPerMille);
      } else if (bWordKey && Key == "restart") {
        playbackFile.Rewind();
        nPlaybackLineNumber = 0;
        bRestarted = true;
      } else {
        // Only the three panel keywords can be panel lines; any other line goes straight on.
        const bool bPanelLine =
            bWordKey && (Key == "version" || Key == "pladus" || Key == "zonelist");
        const int nAnswer = bPanelLine ? HandleScriptLine(Head.Rest(currentLine))
                                       : OfferScriptLine(Head.Rest(currentLine));
        // The receiver may have closed the engine or moved the playback on.
        if (ConnectionChangedSince(nGeneration) || !playbackFile.IsOpen() ||
            nReads != nPlaybackReads)
          return;
        if (nAnswer == CommsReceiver::ScriptKeepLine)
          return;
        if (nAnswer == CommsReceiver::ScriptNotHandled && Key.nLength > 0) {
          // A word that is no number names the system, as the wire does for unit 0.
          double dUnit = 0.0;
          const bool bNumber = ReadNumberWord(Key, dUnit);
          if (bNumber && !IsRecordedUnit(dUnit)) {
            DebugPrint("Skipping line %u of the playback file: no unit %s: '%s'\n",
                       nPlaybackLineNumber, Key.pText, currentLine.pText);
          } else {
            const unsigned nUnit = bNumber ? unsigned(dUnit) : 0u;
            const UnitStatus* pBase =
                pReceiver != nullptr ? pReceiver->GetUnitStatus(this, nUnit) : nullptr;
            if (pBase != nullptr)
              HandleStatus(ParsePlaybackStatus(*pBase, nUnit));
            if (ConnectionChangedSince(nGeneration) || !playbackFile.IsOpen() ||
                nReads != nPlaybackReads)
              return;
          }
          rxRate.Add(8);
        }
      }
    }
    lineClock.AddMilliseconds(nWait);

    nPlaybackReads++;
    const PlaybackRead Read = ReadNextPlaybackLine();
    if (Read == PlaybackRead::End) {
      EndPlaybackFile();
      return;
    }
    if (Read == PlaybackRead::Partial || bSingleStep)
      return;
  }
}
