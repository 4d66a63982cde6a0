#pragma once

// The connection dialog's comport field: an entry that takes a port number or a device path
// as typed, with the system's serial ports (SerialPortList.h) in a list to pick from.  Each
// entry of the list shows the port's path with its description below it, each cut as outside
// texts are (toolkit/ShownText.h), in a list as wide as its longest entry; picking one puts the
// whole path in the entry.  The ports are listed on a thread of their own (SerialPortListing),
// so that the box and its dialog answer while the system is asked: once when the box is made,
// and again each time the list opens, so that an adapter plugged in meanwhile is offered.  The
// list shows what the last listing found (empty before the first) until the next one ends.
//
// GUI thread only.

#include <wx/odcombo.h>

#include <functional>
#include <memory>
#include <vector>

#include "panels/SerialPortList.h"

class SerialPortBox : public wxOwnerDrawnComboBox {
public:
  // Style as for the toolkit's combo box; the listing starts at once.
  SerialPortBox(wxWindow* pParent, int nId, const wxString& Value, const wxPoint& At,
                const wxSize& Size, long nStyle);
  ~SerialPortBox() override;

  // Whether the ports are still being listed.
  bool IsListing() const { return bListing; }
  // Called each time a listing's ports are in the list.
  void SetOnListed(std::function<void()> OnListed) { onListed = std::move(OnListed); }
  // Waits up to nMs for a running listing and puts its ports in the list at once, as its end
  // would; whether no listing is left running.
  bool WaitForPorts(uint32_t nMs);

  const std::vector<SerialPortChoice>& GetPorts() const { return ports; }
  // The listed port of that path, or null.
  const SerialPortChoice* FindPort(const AString& Path) const;

  // The fonts of a list entry's two lines.
  void SetListFonts(const wxFont& Path, const wxFont& Description);

  // The width the list opens with: its widest entry's.
  int GetListWidth() const;
  // The texts an entry shows: its path and its description.
  wxString GetShownPath(size_t nItem) const;
  wxString GetShownDescription(size_t nItem) const;

  void ShowPopup() override;

protected:
  void OnDrawItem(wxDC& Dc, const wxRect& Rect, int nItem, int nFlags) const override;
  wxCoord OnMeasureItem(size_t nItem) const override;
  wxCoord OnMeasureItemWidth(size_t nItem) const override;

private:
  void OnPortsListed(wxThreadEvent& Event);
  // Puts the listing's ports in the list; the entry's text stays as it is.
  void TakePorts();

  std::unique_ptr<SerialPortListing> pListing;
  bool bListing{true};
  std::function<void()> onListed;
  std::vector<SerialPortChoice> ports;
  wxFont pathFont;
  wxFont descriptionFont;
};
