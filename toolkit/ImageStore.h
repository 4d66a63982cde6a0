#pragma once

// The image store: every picture of the user interface, loaded once at start-up from PNG files
// and handed out by number afterwards.  An image is decoded (and its file checked) at
// start-up, and made into a bitmap the first time it is asked for.
//
// - 158 user-interface images, index 0 to 157, each loaded from "<name>.png" where the name is
//   its entry in ImageNames.  Buttons take three neighbouring indexes: a control's index names
//   its "Over" image, the next its "Pressed" image and the one after its "Unpressed" image.
//   Index 158 (HiddenImage), or any index outside the table, gives one shared empty bitmap.
// - Up to seven images per device type (DeviceImageVariant): the picture named after the type's
//   description, five copies of it whose grey pixels take a state colour, and an optional
//   "<description> Active" picture.  Type 255 has only its base picture and serves as the
//   default for every type without one.
// - Colour overlay sets: the coloured device box, its white-edged form and the large LED,
//   recoloured once per colour text that an overlay rule names.
//
// Files are looked up in the folders of the global setting "icondir" (default
// "User Images;Device Images;Wireless Images") followed by those of "usericondir"; the first
// folder that holds a readable PNG of the name wins.  Relative folders are taken from the
// current directory (the application directory once start-up has run).
//
// The store owns every bitmap it hands out; callers keep references or pointers, never copies
// they delete.  GUI thread only.

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>

#include "lib/strsup.h"

class wxImage;

constexpr uint32_t ImageCount = 158;
// Not an image: the index a hidden toolbar button carries.
constexpr uint32_t HiddenImage = 158;

// The indexes the code takes images by, named after their entries in ImageNames (a button by
// its "Over" image; "Large Dark Grey Background" and its light twin frame boxes, "RX-TX LED's"
// are the activity meters).  Every other image is taken by its name through FindImageIndex.
constexpr uint32_t Image3DButtonOver = 1;
constexpr uint32_t ImageColouredDeviceBoxWhiteEdge = 23;
constexpr uint32_t ImageColouredDeviceBox = 24;
constexpr uint32_t ImageConnectButtonOver = 25;
constexpr uint32_t ImageDisconnectButtonOver = 37;
constexpr uint32_t ImageGreenLedLarge = 44;
constexpr uint32_t ImageHelpButtonOver = 52;
constexpr uint32_t ImageDarkBox = 56;
constexpr uint32_t ImageLightBox = 57;
constexpr uint32_t ImageMatrixButtonOver = 58;
constexpr uint32_t ImageMenuBarButtonOver = 62;
constexpr uint32_t ImageMenuBarButtonPressed = 63;
constexpr uint32_t ImageMenuBarButtonUnpressed = 64;
constexpr uint32_t ImageMinusButtonOver = 65;
constexpr uint32_t ImageModesButtonOver = 91;
constexpr uint32_t ImagePlusButtonOver = 98;
constexpr uint32_t ImageMeters = 108;
constexpr uint32_t ImageSideMenuBar = 111;
constexpr uint32_t ImageTopologyButtonOver = 133;
constexpr uint32_t ImageUnknown = 136;
constexpr uint32_t ImageWalkingButtonCrossedOutOver = 143;
constexpr uint32_t ImageWalkingButtonOver = 147;

// A picture file whose header gives a side longer than this is passed over as broken: the
// window's pictures are a few hundred pixels, and a header of tens of thousands would be
// decoded into gigabytes before start-up could go on.
constexpr uint32_t MaxImageSide = 8192;

// The file stems of the user-interface images, in index order.
extern const char* const ImageNames[ImageCount];

// The index of a user-interface image by its name (exact, case-sensitive), or -1.
int FindImageIndex(const char* pszName);

enum DeviceImageVariant : uint32_t {
  DeviceImagePlain = 0,
  DeviceImageUpdating = 1,      // tinted "deviceupdatingcolour", default "#7ac142"
  DeviceImageActive = 2,        // tinted "deviceactivecolour", default "#ff0000"
  DeviceImageFault = 3,         // tinted "devicefaultcolour", default "#ffe703"
  DeviceImageTamper = 4,        // tinted "devicetampercolour", default "#e69f1c"
  DeviceImagePollError = 5,     // tinted "devicepollerrorcolour", default "#00a5ff"
  DeviceImageActivePicture = 6, // the optional "<description> Active" picture
  DeviceImageVariantCount = 7
};

// Three recoloured pictures for one colour, made once and shared by every rule that names it.
struct ColourOverlaySet {
  wxColour colour;
  wxBitmap box;         // image 24 tinted green-keyed
  wxBitmap boxWithEdge; // image 23 tinted green-keyed
  wxBitmap led;         // image 44 tinted green-keyed
};

// Adds the toolkit's PNG decoder to its handler list unless it is there already.  Every load
// adds it itself; start-up adds it first of all.
void AddPngHandler();

// How reading one PNG file went.
enum class PngRead { NoFile, Broken, Read };
// Reads the PNG file at Path into Image without a word to the user: NoFile when it does not
// open or is no regular file (a FIFO is never waited on), Broken when it holds no readable PNG
// or its header gives a side past MaxImageSide.  Any thread, once the PNG handler is added.
PngRead ReadPngFile(const AString& Path, wxImage& Image);

// Loads Name + ".png" from the image search path into Bitmap.  A file that exists but is no
// readable PNG is passed over with one diagnostic naming it, and the search goes on.  On
// failure Bitmap is unchanged and the answer is false; with bReport, the first failure of the
// run also shows the failure box ("Failed to load image '<name>'", caption "Error").
bool LoadImageFile(wxBitmap& Bitmap, const AString& Name, bool bReport);

// Decoding of the user-interface images begun before LoadAllImages, on worker threads, while
// start-up does other work; the next LoadAllImages takes what it made, reporting it as if it
// had decoded it itself.  The search path is read when it begins, so make it once the global
// settings and the current directory are in place.  What no load has taken by the time it
// goes is stopped.
class ImageDecodingAhead {
public:
  ImageDecodingAhead();
  ~ImageDecodingAhead();
  ImageDecodingAhead(const ImageDecodingAhead&) = delete;
  ImageDecodingAhead& operator=(const ImageDecodingAhead&) = delete;
};

// Loads the user-interface images in index order, then the device images of every defined
// device type with their tints, then the overlay rules.  Stops at the first required image
// that fails and answers false; start-up ends the program then.  A second call frees what the
// first loaded before loading again.
bool LoadAllImages();

// The user-interface image of an index below ImageCount; the shared empty bitmap otherwise.
// Never null.
wxBitmap& GetImage(uint32_t nIndex);

// The image of a device type in one variant; when there is none, the same variant of the
// type's family (the type with its low four bits cleared, only for types above 15), then the
// base image of type 255, then the shared empty bitmap.  Never null.
wxBitmap* GetDeviceImage(uint32_t nType, uint32_t nVariant);

// Whether the type, or its family when the type has no base image, has an "Active" picture.
bool HasActiveImage(uint8_t nType);

// The overlay set of a colour text (the cache is keyed by the exact text), made on first
// request.  Null when the text is no colour.  The cache owns the set.
ColourOverlaySet* GetColourOverlaySet(const AString& ColourText);

// Target becomes a copy of Source whose grey pixels (red = green = blue = v, v not 0) become
// (v*R/255, v*G/255, v*B/255).  Black and coloured pixels, the alpha channel and the mask stay.
// An empty source or an invalid colour gives a plain copy.
void TintImageGrey(wxBitmap& Target, const wxBitmap& Source, const wxColour& Colour);
// As TintImageGrey, for the pixels whose green is above both their red and their blue, with
// their green g in place of v.
void TintImageGreenKeyed(wxBitmap& Target, const wxBitmap& Source, const wxColour& Colour);

// Deletes every device image, colour overlay set and overlay rule.  The application's exit
// calls it; the user-interface images stay until the process ends.
void FreeDeviceImages();

// What the failure box of this run said (the image and the folders searched), or empty.
const wxString& GetImageFailureText();

// ---- Test and restart hooks -------------------------------------------------------------

// Shows the failure box; the default is a modal message box without parent.
typedef void (*ImageFailureReportFn)(const wxString& Text, const wxString& Caption);
// Replaces the failure box (null restores the message box).  Tests install a recorder so that
// nothing waits on a modal dialog.
void SetImageFailureReporter(ImageFailureReportFn pFn);

// Back to the state before start-up: device images, overlays and user-interface images freed,
// search path, tint colours and the failure-box note forgotten, so that the next load reads
// the settings afresh.
void ResetImageStore();
