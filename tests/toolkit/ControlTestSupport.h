// Shared helpers of the drawn-control tests: scratch settings for the skin to
// read (tests/ScratchHome.h), an owner that counts repaint requests, a log of
// the messages a control fires, and solid test bitmaps.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib/SettingsFile.h"
#include "tests/ScratchHome.h"
#include "toolkit/BaseControl.h"
#include "toolkit/Messages.h"
#include "toolkit/Resource.h"

struct RepaintCounter : IBaseControl {
  void RequestRepaint() override { ++nRepaints; }
  int nRepaints{0};
};

// Subscribe with (MessageLog::Record, &log); every message fired is copied in.
struct MessageLog {
  struct Entry {
    IBaseControl* pOwner;
    int32_t nType;
    int nId;
    int nControl;
    int nValue;
  };

  static void Record(IBaseControl* pOwner, const AMessageType& Message, void* pContext) {
    Entry e{pOwner, Message.GetType(), Message.nId, -1, -1};
    if (const auto* pControl = NodeCast<AWirelessDeviceControlMessageType>(&Message)) {
      e.nControl = pControl->nControl;
      e.nValue = pControl->nValue;
    }
    static_cast<MessageLog*>(pContext)->aEntries.push_back(e);
  }

  std::vector<Entry> aEntries;
};

// A bitmap of one colour.
inline wxBitmap SolidBitmap(int nWidth, int nHeight, const wxColour& Colour) {
  wxBitmap Bitmap(nWidth, nHeight, 24);
  wxMemoryDC Dc(Bitmap);
  Dc.SetBackground(wxBrush(Colour));
  Dc.Clear();
  Dc.SelectObject(wxNullBitmap);
  return Bitmap;
}

// Plays a script of words on a drawn control: m, d and u for motion, left down
// and left up, followed by + for the point On or - for the point Off; w alone
// for a draw into a scratch bitmap.
inline void PlayMouse(Resource& Control, IBaseControl* pOwner, const std::string& sScript,
                      const wxPoint& On, const wxPoint& Off) {
  std::istringstream In(sScript);
  std::string sWord;
  while (In >> sWord) {
    if (sWord == "w") {
      wxBitmap Scratch(1, 1, 24);
      wxMemoryDC Dc(Scratch);
      Control.Draw(Dc);
      continue;
    }
    const wxPoint& Point = sWord.size() > 1 && sWord[1] == '+' ? On : Off;
    if (sWord[0] == 'm')
      Control.OnMotion(pOwner, Point);
    else if (sWord[0] == 'd')
      Control.OnLeftDown(pOwner, Point);
    else
      Control.OnLeftUp(pOwner, Point);
  }
}
