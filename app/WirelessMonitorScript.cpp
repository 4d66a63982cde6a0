// Script lines of a played-back recording, remote-control gestures through the gestures file,
// and remote tilts that turn the 3D network view.

#include <cstdio>
#include <cstring>

#include "app/AppSettings.h"
#include "app/WirelessMonitor.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/misc.h"
#include "toolkit/ShownText.h"

namespace {

// Word and column flags: quotes group words and are kept in the text.
constexpr unsigned WordFlags = 11;

void FreeCommandList(void* pValue, void* /*pContext*/) {
  delete static_cast<AString*>(pValue);
}

} // namespace

int WirelessMonitor::OnScriptCommand(CommsEngine* /*pEngine*/, const AString& Line) {
  const AString Command = Line.Words(0, 1, WordFlags);
  if (Command == "button") {
    if (!bScriptButtonShown) {
      bScriptButtonShown = true;
      scriptButton.SetLabel(ShownText(Line.Words(1, 1, WordFlags).DeQuotify(false)));
      scriptButton.OnMotion(this, mousePoint);
      bRefresh = true;
    }
    return ScriptKeepLine;
  }
  if (Command == "wait") {
    // Nothing moves a playback past a "wait": it has played all it will.
    if (!bPlaybackHeld && engine.IsPlaying()) {
      bPlaybackHeld = true;
      bRefresh = true;
    }
    return ScriptKeepLine;
  }
  if (Command == "quit") {
    Close(false);
    return ScriptKeepLine;
  }
  if (Command == "fullscreen") {
    if (FullScreenAllowed()) {
      ShowFullScreen(true, wxFULLSCREEN_ALL);
      WriteSettingFlag(AppSettings::WindowFullScreen, IsFullScreen());
    }
    return ScriptHandled;
  }
  if (Command == "view") {
    SetView(static_cast<unsigned>(Line.Words(1, 1, WordFlags).ToInt()));
    return ScriptHandled;
  }
  if (Command == "view3d") {
    Set3DView(Line.Words(1, 1, WordFlags).ToInt() != 0);
    return ScriptHandled;
  }
  return ScriptNotHandled;
}

void WirelessMonitor::OnGesture(const AString& Name) {
  if (!gestures.Exists(Name.pText))
    return;
  const AString* pCommands = reinterpret_cast<const AString*>(gestures.Read(Name.pText));
  if (pCommands == nullptr)
    return;
  // Copied: a command may change the window, never the table, but the copy keeps the loop
  // independent of the stored value.
  const AString Commands(*pCommands);
  const int nCount = Commands.CountColumns(",", WordFlags);
  for (int n = 0; n < nCount; ++n) {
    const AString Cmd = Commands.Column(n, ",", WordFlags).ToLowerCopy();
    if (Cmd == "viewmatrix") {
      SetView(WindowView::Matrix);
    } else if (Cmd == "viewnetwork") {
      SetView(WindowView::Network);
    } else if (Cmd == "3don") {
      Set3DView(true);
    } else if (Cmd == "3doff") {
      Set3DView(false);
    } else if (Cmd == "toggle3d") {
      Set3DView(!b3D);
    }
  }
}

void WirelessMonitor::OnTilt(const TiltReading& Tilt) {
  if (viewBlend.nSettledView != WindowView::Network || !b3D)
    return;
  if (!(Tilt.magnitude >= 0.9090909090909091 && Tilt.magnitude <= 1.1))
    return;
  AVector3& Angles = cameras[4].outer.angles;
  double dyz = (45.0 - Tilt.angleY) * 4.0 - Angles.y;
  double dxz = Tilt.angleX * 4.0 - Angles.z;
  WrapAngle180(dyz);
  WrapAngle180(dxz);
  Angles.x = 0.0;
  Angles.y += dyz;
  Angles.z += dxz;
}

void WirelessMonitor::LoadGestures(const char* pszFileName) {
  gestures.Clear();
  FILE* pFile = OpenRegularFileToRead(pszFileName);
  if (pFile == nullptr)
    return;
  gestures.SetNoCase();
  if (!gestures.Create(100, FreeCommandList, nullptr)) {
    fclose(pFile);
    return;
  }
  AString Line;
  uint32_t nLine = 0;
  while (Line.ReadLine(pFile) >= 0) {
    nLine++;
    if (Line.nLength == 0 || Line.pText[0] == '#' || Line.pText[0] == ';')
      continue;
    // The table has a fixed number of chains and a gesture's commands are run one by one:
    // a file of thousands of gestures, or of endless command lists, is no gestures file.
    if (Line.nLength > MaxGestureLineLength) {
      DebugPrint("%s:%u: a gesture line of %d bytes is too long; line ignored\n", pszFileName,
                 nLine, Line.nLength);
      continue;
    }
    const char* pszEquals = strchr(Line.pText, '=');
    if (pszEquals == nullptr)
      continue;
    const AString Name = AString(Line.pText, static_cast<int>(pszEquals - Line.pText))
                             .Words(0, AString::AllWords, WordFlags);
    if (gestures.GetCount() >= static_cast<uint32_t>(MaxGestures) && !gestures.Exists(Name.pText)) {
      DebugPrint("%s:%u: more than %d gestures; the rest of the file is ignored\n", pszFileName,
                 nLine, MaxGestures);
      break;
    }
    AString* pCommands = new AString(AString(pszEquals + 1).Words(0, AString::AllWords, WordFlags));
    if (pCommands->CountColumns(",", WordFlags) > MaxGestureCommands) {
      DebugPrint("%s:%u: a gesture of more than %d commands; line ignored\n", pszFileName, nLine,
                 MaxGestureCommands);
      delete pCommands;
      continue;
    }
    if (!gestures.Insert(Name.pText, reinterpret_cast<uintptr_t>(pCommands)))
      delete pCommands;
  }
  fclose(pFile);
}
