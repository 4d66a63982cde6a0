#include "comms/RemoteControl.h"

#include <cmath>
#include <cstring>

#include "comms/CommsSettings.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"

namespace {

// Single quotes, double quotes and backslash escapes: a quoted value may hold blanks.
constexpr unsigned ValueQuoteFlags = 11;

// The two-argument arc tangent of u over v in degrees, with the sign the view expects
// (a remote tipped towards positive u reads as a negative angle).
double TiltAngle(double u, double v) {
  return std::atan2(u, v) * -180.0 / M_PI;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

} // namespace

// ---------------------------------------------------------------------------
// RemoteControl

void RemoteControl::OnOrientation(double azimuth, double pitch, double roll) {
  if (pReceiver != nullptr)
    pReceiver->OnOrientation(azimuth, pitch, roll);
}

void RemoteControl::OnForce(double x, double y, double z) {
  if (pReceiver != nullptr)
    pReceiver->OnForce(x, y, z);
}

void RemoteControl::OnTilt(const TiltReading& Tilt) {
  if (pReceiver != nullptr)
    pReceiver->OnTilt(Tilt);
}

void RemoteControl::OnButton(const AString& Name) {
  if (pReceiver != nullptr)
    pReceiver->OnButton(Name);
}

void RemoteControl::SendButtonList(const AString& List, const char* pszSuffix) {
  int nStart = 0;
  while (nStart < List.nLength) {
    int nEnd = List.FindChar('|', nStart);
    if (nEnd < 0)
      nEnd = List.nLength;
    if (nEnd > nStart)
      OnButton(List.Mid(nStart, nEnd - nStart) + pszSuffix);
    nStart = nEnd + 1;
  }
}

void RemoteControl::SendButtons(const AString& Down, const AString& Pressed,
                                const AString& Released) {
  (void)Down;
  SendButtonList(Pressed, ".pressed");
  SendButtonList(Released, ".released");
}

void RemoteControl::ComputeTilt(double x, double y, double z) {
  tilt.magnitude = std::sqrt(x * x + y * y + z * z);
  if (z >= 0.0) {
    tilt.flip = TiltReading::FaceUp;
    tilt.angleY = TiltAngle(y, z);
    tilt.angleX = TiltAngle(x, z);
    return;
  }
  // Face down (or no usable z): keep carrying the axis chosen when the remote turned over,
  // so the view does not jump between the two readings of the same attitude.
  const bool bCarryY = tilt.flip == TiltReading::FaceDownY ||
                       (tilt.flip == TiltReading::FaceUp && std::fabs(y) >= std::fabs(x));
  if (bCarryY) {
    tilt.angleY = TiltAngle(y, z);
    tilt.angleX = TiltAngle(x, std::fabs(z));
    tilt.flip = TiltReading::FaceDownY;
  } else {
    tilt.angleY = TiltAngle(y, std::fabs(z));
    tilt.angleX = TiltAngle(x, z);
    tilt.flip = TiltReading::FaceDownX;
  }
}

// ---------------------------------------------------------------------------
// CommsRemoteControl

CommsRemoteControl::CommsRemoteControl(RemoteControlReceiver* pTarget) : RemoteControl(pTarget) {
  const AString Uri = ReadSetting(CommsSettings::RemoteUri);
  Open(Uri);
}

CommsRemoteControl::CommsRemoteControl(RemoteControlReceiver* pTarget, const AString& Uri)
    : RemoteControl(pTarget) {
  Open(Uri);
}

CommsRemoteControl::~CommsRemoteControl() {
  channel.Close();
}

void CommsRemoteControl::Open(const AString& Uri) {
  if (Uri.nLength == 0)
    return;
  bButtonCutSaid = false;
  if (channel.Open(Uri.pText))
    DebugPrint("Remote Control enabled\n");
  else
    DebugPrint("Failed to open remote control URI %s\n", Uri.pText);
}

void CommsRemoteControl::Disconnect() {
  DebugPrint("Remote control disconnected\n");
  channel.Close();
  nBuffered = 0;
  bDroppingLine = false;
}

void CommsRemoteControl::OnButton(const AString& Name) {
  if (nButtonsLeft == 0) {
    if (!bButtonCutSaid)
      DebugPrint("Remote control line with more than %u button events; the rest are dropped\n",
                 MaxButtonsPerLine);
    bButtonCutSaid = true;
    return;
  }
  nButtonsLeft--;
  RemoteControl::OnButton(Name);
}

void CommsRemoteControl::Poll() {
  if (!channel.IsOpen())
    return;
  const int nAvailable = channel.BytesAvailable();
  if (nAvailable == 0)
    return;
  if (nAvailable < 0) {
    Disconnect();
    return;
  }
  uint32_t nWanted = LineBufferSize - nBuffered;
  if (static_cast<uint32_t>(nAvailable) < nWanted)
    nWanted = static_cast<uint32_t>(nAvailable);
  const int nRead = channel.ReadRaw(lineBuffer + nBuffered, nWanted);
  if (nRead == 0)
    return;
  if (nRead < 0) {
    Disconnect();
    return;
  }
  const uint32_t nOld = nBuffered;
  nBuffered += static_cast<uint32_t>(nRead);

  if (bDroppingLine) {
    // Skip the rest of the over-long line: everything up to and including its line feed.
    const void* pFeed = memchr(lineBuffer + nOld, '\n', nBuffered - nOld);
    if (pFeed == nullptr) {
      nBuffered = nOld;
      return;
    }
    const uint32_t nSkip = static_cast<uint32_t>(static_cast<const char*>(pFeed) - lineBuffer) + 1;
    memmove(lineBuffer, lineBuffer + nSkip, nBuffered - nSkip);
    nBuffered -= nSkip;
    bDroppingLine = false;
  }

  TakeLines();

  // A full buffer without a line feed can never complete a line: drop it rather than stall
  // the input for good, and skip the remainder of that line when it arrives.
  if (nBuffered == LineBufferSize) {
    DebugPrint("Remote control line longer than %u bytes dropped\n", LineBufferSize);
    nBuffered = 0;
    bDroppingLine = true;
  }
}

void CommsRemoteControl::TakeLines() {
  uint32_t nStart = 0;
  while (nStart < nBuffered) {
    const void* pFeed = memchr(lineBuffer + nStart, '\n', nBuffered - nStart);
    if (pFeed == nullptr)
      break;
    const uint32_t nEnd = static_cast<uint32_t>(static_cast<const char*>(pFeed) - lineBuffer);
    char aLine[LineBufferSize];
    int nLength = 0;
    for (uint32_t i = nStart; i < nEnd; i++) {
      if (lineBuffer[i] != '\r')
        aLine[nLength++] = lineBuffer[i];
    }
    const AString Line(aLine, nLength);
    nStart = nEnd + 1;
    if (Line.nLength > 0)
      ParseLine(Line);
    // A receiver may have closed the input from inside its report.
    if (!channel.IsOpen())
      return;
  }
  memmove(lineBuffer, lineBuffer + nStart, nBuffered - nStart);
  nBuffered -= nStart;
}

void CommsRemoteControl::ParseLine(const AString& Line) {
  double a = 0.0, b = 0.0, c = 0.0;
  if (GetNumberValue(Line, "orientation.azimuth", a) &&
      GetNumberValue(Line, "orientation.pitch", b) && GetNumberValue(Line, "orientation.roll", c))
    OnOrientation(a, b, c);

  double x = 0.0, y = 0.0, z = 0.0;
  if (GetNumberValue(Line, "force.x", x) && GetNumberValue(Line, "force.y", y) &&
      GetNumberValue(Line, "force.z", z)) {
    OnForce(x, y, z);
    ComputeTilt(x, y, z);
    OnTilt(tilt);
  }

  AString Down, Pressed, Released;
  FindValue(Line, "buttons.down", Down);
  FindValue(Line, "buttons.pressed", Pressed);
  FindValue(Line, "buttons.released", Released);
  nButtonsLeft = MaxButtonsPerLine;
  if (Pressed.nLength > 0 || Released.nLength > 0)
    SendButtons(Down, Pressed, Released);
  nButtonsLeft = MaxButtonsPerLine;
}

bool CommsRemoteControl::FindValue(const AString& Line, const char* pszKey, AString& Value) {
  const AString Pattern = AString(pszKey) + "=";
  const int nPos = Line.Find(Pattern);
  if (nPos < 0)
    return false;
  if (nPos > 0 && !IsBlank(Line.pText[nPos - 1]))
    return false;
  const int nValue = nPos + Pattern.nLength;
  // The value is the word that begins right after the '='.  Starting the word search from
  // there would step over blanks and take the next key's word as this value.
  if (nValue >= Line.nLength || IsBlank(Line.pText[nValue])) {
    Value.Clear();
    return true;
  }
  const int nEnd = Line.WordEnd(nValue, ValueQuoteFlags);
  Value = Line.Mid(nValue, nEnd - nValue).DeQuotify();
  return true;
}

bool CommsRemoteControl::GetNumberValue(const AString& Line, const char* pszKey, double& dValue) {
  AString Text;
  if (!FindValue(Line, pszKey, Text))
    return false;
  dValue = Text.ToDouble();
  return true;
}

bool CommsRemoteControl::GetIntValue(const AString& Line, const char* pszKey, int32_t& nValue) {
  AString Text;
  if (!FindValue(Line, pszKey, Text))
    return false;
  nValue = Text.ToInt();
  return true;
}
