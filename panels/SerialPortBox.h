#pragma once

// The connection dialog's comport field: an entry that takes a port number or a device path
// as typed, with the system's serial ports (SerialPortList.h) in a list to pick from.  Each
// entry of the list shows the port's whole path with its description below it, in a list as
// wide as its longest path; picking one puts that path in the entry.  The list is read afresh
// each time it opens, so an adapter plugged in while the dialog is open is offered.
//
// GUI thread only.

#include <wx/odcombo.h>

#include <vector>

#include "panels/SerialPortList.h"

class SerialPortBox : public wxOwnerDrawnComboBox {
public:
  // Style as for the toolkit's combo box; the ports are listed at once.
  SerialPortBox(wxWindow* pParent, int nId, const wxString& Value, const wxPoint& At,
                const wxSize& Size, long nStyle);

  // Reads the system's ports into the list; the entry's text stays as it is.
  void ListPorts();
  const std::vector<SerialPortChoice>& GetPorts() const { return ports; }
  // The listed port of that path, or null.
  const SerialPortChoice* FindPort(const AString& Path) const;

  // The fonts of a list entry's two lines.
  void SetListFonts(const wxFont& Path, const wxFont& Description);

  void ShowPopup() override;

protected:
  void OnDrawItem(wxDC& Dc, const wxRect& Rect, int nItem, int nFlags) const override;
  wxCoord OnMeasureItem(size_t nItem) const override;
  wxCoord OnMeasureItemWidth(size_t nItem) const override;

private:
  std::vector<SerialPortChoice> ports;
  wxFont pathFont;
  wxFont descriptionFont;
};
