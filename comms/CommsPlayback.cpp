// Recording and playback of the engine's traffic.
//
// The tick calls ProcessPlayback at the start of every poll step; HandleStatus and
// NotifyPanelInfo already write their lines to an open recording.  Playing recorded files
// is not built yet: while a playback file is open the step does nothing, and the file stays
// open until Close.

#include "comms/CommsEngine.h"

void CommsEngine::ProcessPlayback() {}

void CommsEngine::NextPlaybackLine() {}

bool CommsEngine::StartRecording(const AString& Path) {
  if (recordingFile.IsOpen())
    return false;
  if (!recordingFile.Open(Path.pText, "w"))
    return false;
  recordingPath = Path;
  AString Lines;
  panelInfo.Format(Lines, recordClock);
  recordingFile.PutS(Lines.pText);
  recordingFile.Flush();
  return true;
}

void CommsEngine::StopRecording() {
  recordingFile.Close();
}
