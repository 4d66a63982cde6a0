// Shared helpers of the drawn-control tests: an owner that counts repaint
// requests, a log of the messages a control fires, and solid test bitmaps.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <vector>

#include "toolkit/BaseControl.h"
#include "toolkit/Messages.h"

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
