#include "toolkit/ImageStore.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "comms/DeviceTypeTable.h"
#include "lib/DirList.h"
#include "lib/Hash.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/StartupHeap.h"
#include "lib/misc.h"
#include "toolkit/DeviceOverlays.h"
#include "toolkit/ShownText.h"
#include "toolkit/Skin.h"
#include "toolkit/ToolkitSettings.h"
#include "toolkit/Translation.h"

const char* const ImageNames[ImageCount] = {
    // 0
    "3D Button Greyed Out",
    "3D Button Over",
    "3D Button Pressed",
    "3D Button Unpressed",
    "Alarm Icon (Secondary)",
    "Alarm Icon",
    "Amber Device Box (With Icon) White Edge",
    "Amber Device Box (With Icon)",
    "Amber LED Large",
    "Amber LED Small",
    // 10
    "Attributes Set Button Over",
    "Attributes Set Button Pressed",
    "Attributes Set Button Unpressed",
    "Battery Icon",
    "Black Blank Button",
    "Blank",
    "Blue Device Box (With Icon) White Edge",
    "Blue Device Box (With Icon)",
    "Blue LED Large",
    "Blue LED Small",
    // 20
    "Broadcast Progress",
    "Button Pressed SMALL",
    "Button Unpressed SMALL",
    "Coloured Device Box (With Icon) White Edge",
    "Coloured Device Box (With Icon)",
    "Connect Button Over",
    "Connect Button Pressed",
    "Connect Button Unpressed",
    "Connection Background (Selected)",
    "Connection Background",
    // 30
    "Cross Button Over SMALL",
    "Cross Button Over",
    "Cross Button Pressed SMALL",
    "Cross Button Pressed",
    "Cross Button Unpressed SMALL",
    "Cross Button Unpressed",
    "Device Fault Icon",
    "Disconnect Button Over",
    "Disconnect Button Pressed",
    "Disconnect Button Unpressed",
    // 40
    "Expander Window Status LEDs Colour",
    "Expander Window Status LEDs Grey",
    "Green Device Box (With Icon) White Edge",
    "Green Device Box (With Icon)",
    "Green LED Large",
    "Green LED Medium",
    "Green LED Small",
    "Grey Box With Learn Arrow White Edge",
    "Grey Box With Learn Arrow",
    "Grey LED Large",
    // 50
    "Grey LED Medium",
    "Grey LED Small",
    "Help Button Over",
    "Help Button Pressed",
    "Help Button Unpressed",
    "Jamming Icon",
    "Large Dark Grey Background",
    "Large Light Grey Background",
    "Matrix Button Over",
    "Matrix Button Pressed",
    // 60
    "Matrix Button Unpressed",
    "Menu Bar Box Background",
    "Menu Bar Button Over",
    "Menu Bar Button Pressed",
    "Menu Bar Button Unpressed",
    "Minus Button Over",
    "Minus Button Pressed",
    "Minus Button Unpressed",
    "Mode Box - Hover Background",
    "Mode Box - Pressed",
    // 70
    "Mode Button - Always Awake Over",
    "Mode Button - Always Awake Pressed",
    "Mode Button - Always Awake Unpressed",
    "Mode Button - Armed Over",
    "Mode Button - Armed Pressed",
    "Mode Button - Armed Unpressed",
    "Mode Button - Auto Over",
    "Mode Button - Auto Pressed",
    "Mode Button - Auto Unpressed",
    "Mode Button - Awake Part and Armed Over",
    // 80
    "Mode Button - Awake Part and Armed Pressed",
    "Mode Button - Awake Part and Armed Unpressed",
    "Mode Button - V2 Node Over",
    "Mode Button - V2 Node Pressed",
    "Mode Button - V2 Node Unpressed",
    "Mode Icon - Armed",
    "Mode Icon - Auto Mode",
    "Mode Icon - Disarmed",
    "Mode Icon - Part Armed",
    "Mode Matrix Green",
    // 90
    "Mode Matrix Grey",
    "Modes Button Over",
    "Modes Button Pressed",
    "Modes Button Unpressed",
    "Network Connect Button Over SMALL",
    "Network Connect Button Pressed SMALL",
    "Network Connect Button Unpressed SMALL",
    "On-Off Icon",
    "Plus Button Over",
    "Plus Button Pressed",
    // 100
    "Plus Button Unpressed",
    "Vantrel 32RQ-W Over",
    "Purple LED Large",
    "Radio Icon",
    "Red Device Box (With Icon) White Edge",
    "Red Device Box (With Icon)",
    "Red LED Large",
    "Red LED Small",
    "RX-TX LED's",
    "Side Menu Bar Expander Box White Edge",
    // 110
    "Side Menu Bar Expander Box",
    "Side Menu Bar",
    "Signal Strength Bar EMPTY",
    "Signal Strength Bar FULL",
    "Signal Strength NO BAR",
    "Tallyfob Arm Icon",
    "Tallyfob Disarm Icon",
    "Tallyfob Mode Button - Aux Over",
    "Tallyfob Mode Button - Aux Pressed",
    "Tallyfob Mode Button - Aux Unpressed",
    // 120
    "Tallyfob Mode Button - LED Over",
    "Tallyfob Mode Button - LED Pressed",
    "Tallyfob Mode Button - LED Unpressed",
    "Tallyfob Mode Green",
    "Tallyfob Mode Grey",
    "Tallyfob PartArm Icon",
    "Tamper Icon",
    "Tick Button Over SMALL",
    "Tick Button Over",
    "Tick Button Pressed SMALL",
    // 130
    "Tick Button Pressed",
    "Tick Button Unpressed SMALL",
    "Tick Button Unpressed",
    "Topology Button Over",
    "Topology Button Pressed",
    "Topology Button Unpressed",
    "Unknown",
    "USB Connect Button Over SMALL",
    "USB Connect Button Pressed SMALL",
    "USB Connect Button Unpressed SMALL",
    // 140
    "V2 Node Mode",
    "Walk Test LED's OFF",
    "Walk Test LED's ON",
    "Walking Button Crossed Out Over",
    "Walking Button Crossed Out Pressed",
    "Walking Button Crossed Out Unpressed",
    "Walking Button Man Only",
    "Walking Button Over",
    "Walking Button Pressed",
    "Walking Button Unpressed",
    // 150
    "RQ Button Available",
    "RQ Button Down",
    "RQ Button Hover",
    "RQ Button Unavailable",
    "Yellow Device Box (With Icon) White Edge",
    "Yellow Device Box (With Icon)",
    "Yellow LED Large",
    "Yellow LED Small",
};

namespace {

// Columns of the search path: apostrophes and double quotes quote, a backslash escapes.
constexpr unsigned SearchPathQuoteFlags = 11;
constexpr uint32_t ColourCacheBuckets = 20;
constexpr uint32_t DeviceTypeCount = 256;
constexpr uint32_t TintCount = 5;

// The settings of the tints of variants 1 to 5.
const SettingKey* const TintSettings[TintCount] = {
    &ToolkitSettings::UpdatingColour,  &ToolkitSettings::ActiveColour,
    &ToolkitSettings::FaultColour,     &ToolkitSettings::TamperColour,
    &ToolkitSettings::PollErrorColour,
};

void DeleteColourOverlaySet(void* pValue, void*) {
  delete static_cast<ColourOverlaySet*>(pValue);
}

void ShowFailureBox(const wxString& Text, const wxString& Caption) {
  wxMessageBox(Text, Caption, wxOK | wxICON_ERROR, nullptr);
}

struct ImageStoreState {
  wxBitmap aImages[ImageCount];
  // A user-interface image decoded at start-up becomes a bitmap the first time it is asked
  // for: many are shown only in dialogs, and making a bitmap is work for the GUI thread.
  wxImage aDecoded[ImageCount];
  // What GetImage and GetDeviceImage hand out when there is nothing to give.
  wxBitmap Empty;
  wxBitmap* apDeviceImages[DeviceTypeCount][DeviceImageVariantCount]{};
  // A device image, too, becomes a bitmap the first time it is asked for: most variants of
  // most types are never shown.  Its bitmap object exists from the load on, so that pointers
  // to it stay valid.
  wxImage aDeviceDecoded[DeviceTypeCount][DeviceImageVariantCount];
  wxColour aTints[TintCount];
  bool bTintsRead{false};
  AString SearchPath;
  // The non-empty fields of the search path, unquoted, in search order.
  std::vector<AString> SearchFolders;
  bool bSearchPathBuilt{false};
  bool bFailureShown{false};
  // What the failure box said.
  wxString FailureText;
  AStringHash ColourCache;
  ImageFailureReportFn pReporter{ShowFailureBox};
};

ImageStoreState& Store() {
  static ImageStoreState State;
  return State;
}

// The empty bitmap, emptied again in case a caller assigned to the reference it was given.
wxBitmap& EmptyBitmap() {
  wxBitmap& Empty = Store().Empty;
  if (Empty.IsOk())
    Empty = wxBitmap();
  return Empty;
}

wxColour ParseColour(const AString& Text) {
  wxColour Colour;
  Colour.Set(ToolkitText(Text.pText, static_cast<size_t>(Text.nLength)));
  return Colour;
}

void BuildSearchPath() {
  ImageStoreState& s = Store();
  if (s.bSearchPathBuilt)
    return;
  s.SearchPath = ReadSetting(ToolkitSettings::IconDir);
  s.SearchPath += ";";
  s.SearchPath += ReadSetting(ToolkitSettings::UserIconDir);
  const int nFields = s.SearchPath.CountColumns(";", SearchPathQuoteFlags);
  s.SearchFolders.clear();
  for (int i = 0; i < nFields; i++) {
    AString Field = s.SearchPath.Column(i, ";", SearchPathQuoteFlags).DeQuotify();
    if (Field.nLength > 0)
      s.SearchFolders.push_back(std::move(Field));
  }
  s.bSearchPathBuilt = true;
}

// What every search needs first: the folders, and the decoder in the handler list (the list
// is only read afterwards, so decoding threads can share it).
void PrepareSearch() {
  BuildSearchPath();
  AddPngHandler();
}

void ReadTintColours() {
  ImageStoreState& s = Store();
  if (s.bTintsRead)
    return;
  s.bTintsRead = true;
  // A colour that cannot be read would leave the state pictures unrecognisable; the default
  // keeps the states apart.
  for (uint32_t i = 0; i < TintCount; i++)
    s.aTints[i] = ReadSettingColour(*TintSettings[i]);
}

// Whether the first bytes of a PNG file give a width or height past MaxImageSide.  The file
// begins with the 8-byte signature and the IHDR chunk: its 4-byte length, "IHDR", then the
// width and the height as 4-byte big-endian numbers.  Too short a start is left to the
// decoder, which finds it broken.
bool HeaderTooLarge(const std::vector<unsigned char>& Start) {
  if (Start.size() < 24 || memcmp(Start.data() + 12, "IHDR", 4) != 0)
    return false;
  return LoadBigEndian32(Start.data() + 16) > MaxImageSide ||
         LoadBigEndian32(Start.data() + 20) > MaxImageSide;
}

} // namespace

// Through memory, so that the file name never passes a text conversion and a broken file
// opens no log window of the toolkit's.  Touches no toolkit object but the image it fills, and
// silences the toolkit's log for its own thread only.
PngRead ReadPngFile(const AString& Path, wxImage& Image) {
  std::vector<unsigned char> Data;
  const WholeFileRead Read = ReadRegularFile(Path.pText, Data);
  if (Read == WholeFileRead::NotOpened)
    return PngRead::NoFile;
  if (Read != WholeFileRead::Read || Data.empty() || HeaderTooLarge(Data))
    return PngRead::Broken;
  wxMemoryInputStream Stream(Data.data(), Data.size());
  wxLogNull Quiet;
  return Image.LoadFile(Stream, wxBITMAP_TYPE_PNG) && Image.IsOk() ? PngRead::Read
                                                                   : PngRead::Broken;
}

namespace {

// Where a folder of the search path would hold the picture of a name.
AString PngPath(const AString& Folder, const AString& Name) {
  return CatPath(Folder, Name + ".png");
}

enum class TintKey { Grey, Green };

struct TintColour {
  unsigned char r, g, b;
};

// Tints the keyed pixels of Image in place.  Plain pixel work on an image of its own, so it
// runs on any thread.
void TintPixels(wxImage& Image, TintColour Colour, TintKey Key) {
  const unsigned R = Colour.r, G = Colour.g, B = Colour.b;
  const bool bHasMask = Image.HasMask();
  const unsigned char MaskR = bHasMask ? Image.GetMaskRed() : 0;
  const unsigned char MaskG = bHasMask ? Image.GetMaskGreen() : 0;
  const unsigned char MaskB = bHasMask ? Image.GetMaskBlue() : 0;
  unsigned char* p = Image.GetData();
  const size_t nPixels =
      static_cast<size_t>(Image.GetWidth()) * static_cast<size_t>(Image.GetHeight());
  for (size_t i = 0; i < nPixels; i++, p += 3) {
    // Masked pixels keep the mask colour, or they would show.
    if (bHasMask && p[0] == MaskR && p[1] == MaskG && p[2] == MaskB)
      continue;
    unsigned v;
    if (Key == TintKey::Grey) {
      if (p[0] != p[1] || p[1] != p[2] || p[0] == 0)
        continue;
      v = p[0];
    } else {
      if (p[1] <= p[0] || p[1] <= p[2])
        continue;
      v = p[1];
    }
    p[0] = static_cast<unsigned char>(v * R / 255);
    p[1] = static_cast<unsigned char>(v * G / 255);
    p[2] = static_cast<unsigned char>(v * B / 255);
  }
}

// One name looked up along the search path: the image of the first folder that holds a
// readable PNG of it, and the files of that name that were passed over on the way.  The
// search touches no toolkit object but its own images, so searches run on worker threads;
// what they found is handed to the store, and reported, on the GUI thread.
struct ImageSearch {
  explicit ImageSearch(AString Name) : Name(std::move(Name)) {}
  AString Name;
  wxImage Image;                   // Ok when a readable PNG was found
  std::vector<AString> PassedOver; // paths that held no readable PNG, in search order
  // A device picture also gets its state variants, tinted from the image as decoded.
  bool bTint{false};
  wxImage aTinted[TintCount];
};

void Search(const std::vector<AString>& Folders, const TintColour* pTints, ImageSearch& Find) {
  for (const AString& Folder : Folders) {
    const AString Path = PngPath(Folder, Find.Name);
    const PngRead Result = ReadPngFile(Path, Find.Image);
    if (Result == PngRead::Read)
      break;
    Find.Image = wxImage();
    if (Result == PngRead::Broken)
      Find.PassedOver.push_back(Path);
  }
  // A masked image is tinted from its bitmap, as the store always tints, so that its masked
  // pixels come out as they always have.
  if (!Find.bTint || !Find.Image.IsOk() || Find.Image.HasMask())
    return;
  for (uint32_t v = 0; v < TintCount; v++) {
    Find.aTinted[v] = Find.Image.Copy();
    TintPixels(Find.aTinted[v], pTints[v], TintKey::Grey);
  }
}

// The order in which to make the searches: the largest files first, so that the few big
// pictures, each decoded by one thread, are not begun last and leave the load waiting for
// them.  A name counts with the first file of that name along the folders, the one its search
// most likely takes.  The order changes nothing but when each search is made.
std::vector<size_t> LargestFirst(const std::vector<ImageSearch>& Finds,
                                 const std::vector<AString>& Folders) {
  std::vector<off_t> anSizes(Finds.size(), 0);
  for (size_t i = 0; i < Finds.size(); i++) {
    for (const AString& Folder : Folders) {
      struct stat Info {};
      if (stat(PngPath(Folder, Finds[i].Name).pText, &Info) == 0 && S_ISREG(Info.st_mode)) {
        anSizes[i] = Info.st_size;
        break;
      }
    }
  }
  std::vector<size_t> Order(Finds.size());
  for (size_t i = 0; i < Order.size(); i++)
    Order[i] = i;
  std::stable_sort(Order.begin(), Order.end(),
                   [&](size_t a, size_t b) { return anSizes[a] > anSizes[b]; });
  return Order;
}

// The searches of one load, made by a few worker threads in order, each taking the next
// search not yet taken, while the GUI thread takes what is done.  Where no thread can be
// started the waiting thread makes the searches itself.  The queue owns its threads: the
// destructor stops them at the next search and joins them.
class SearchQueue {
public:
  // With bLargestFirst the searches are made largest file first, else in index order.
  SearchQueue(std::vector<ImageSearch>& Finds, const std::vector<AString>& Folders,
              const TintColour* pTints, bool bLargestFirst = false)
      : Finds(Finds), Folders(Folders), pTints(pTints), bLargestFirst(bLargestFirst),
        abDone(Finds.size(), 0) {
    const unsigned nCores = std::max(1u, std::thread::hardware_concurrency());
    const size_t nThreads = std::min<size_t>({nCores, 4, Finds.size()});
    for (size_t i = 0; i < nThreads; i++) {
      try {
        Workers.emplace_back(&SearchQueue::Work, this);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~SearchQueue() {
    bStop = true;
    for (std::thread& Worker : Workers)
      Worker.join();
  }
  SearchQueue(const SearchQueue&) = delete;
  SearchQueue& operator=(const SearchQueue&) = delete;

  // Search i, once it has been made.
  const ImageSearch& Wait(size_t i) {
    if (Workers.empty()) {
      while (!IsDone(i))
        MakeNext();
      return Finds[i];
    }
    std::unique_lock<std::mutex> Hold(Lock);
    Done.wait(Hold, [&] { return abDone[i] != 0; });
    return Finds[i];
  }

private:
  bool IsDone(size_t i) {
    std::lock_guard<std::mutex> Hold(Lock);
    return abDone[i] != 0;
  }

  // Makes the next search not yet taken; false when none is left.
  bool MakeNext() {
    // The order's look at the files is made by the first thread to search, not by the one
    // that starts the queue.
    if (bLargestFirst)
      std::call_once(OrderMade, [this] { Order = LargestFirst(Finds, Folders); });
    const size_t n = nNext++;
    if (n >= Finds.size())
      return false;
    const size_t i = Order.empty() ? n : Order[n];
    Search(Folders, pTints, Finds[i]);
    {
      std::lock_guard<std::mutex> Hold(Lock);
      abDone[i] = 1;
    }
    Done.notify_all();
    return true;
  }

  void Work() {
    // The big pictures decode into whole huge pages instead of faulting in hundreds of pages.
    StartupThreadHeap Heap;
    while (!bStop && MakeNext()) {
    }
  }

  std::vector<ImageSearch>& Finds;
  const std::vector<AString>& Folders;
  const TintColour* pTints;
  const bool bLargestFirst;
  std::once_flag OrderMade;
  // The order in which the searches are made, a permutation of the indexes of Finds; empty
  // for index order.
  std::vector<size_t> Order;
  std::vector<char> abDone;
  std::atomic<size_t> nNext{0};
  std::atomic<bool> bStop{false};
  std::mutex Lock;
  std::condition_variable Done;
  std::vector<std::thread> Workers;
};

// The searches of the user-interface images, in index order, with the folders they search;
// the queue goes first, so that its threads have stopped before the searches go.
struct UserImageSearches {
  explicit UserImageSearches(const std::vector<AString>& SearchFolders)
      : Folders(SearchFolders), Finds(MakeFinds()), Queue(Finds, Folders, nullptr, true) {}

  static std::vector<ImageSearch> MakeFinds() {
    std::vector<ImageSearch> Finds;
    Finds.reserve(ImageCount);
    for (uint32_t i = 0; i < ImageCount; i++)
      Finds.emplace_back(AString(ImageNames[i]));
    return Finds;
  }

  const std::vector<AString> Folders;
  std::vector<ImageSearch> Finds;
  SearchQueue Queue;
};

std::unique_ptr<UserImageSearches> StartUserImageSearches() {
  return std::make_unique<UserImageSearches>(Store().SearchFolders);
}

// The user-interface images begun by an ImageDecodingAhead and not yet taken by a load.
std::unique_ptr<UserImageSearches>& Ahead() {
  static std::unique_ptr<UserImageSearches> pAhead;
  return pAhead;
}

// The folders of the search path as the user can find them: relative ones under the
// current directory (the program's own), each on a line of its own after a line feed.
// The most folders the failure box lists: the search path comes from the settings file, which
// may name any number of them.
constexpr size_t MaxListedFolders = 10;

// The folders of the search path, one a line, each from the working directory when relative.
wxString SearchedFolders() {
  ImageStoreState& s = Store();
  const AString Here = GetWorkingDirectory();
  wxString List;
  for (size_t i = 0; i < s.SearchFolders.size(); i++) {
    if (i == MaxListedFolders) {
      List << "\n" << ShownEllipsis;
      break;
    }
    const AString& Field = s.SearchFolders[i];
    const AString Folder =
        Field.pText[0] == '/' || Here.nLength == 0 ? Field : CatPath(Here, Field);
    List << "\n" << ShownText(Folder, ShownCut::InMiddle);
  }
  return List;
}

void ReportFailure(const AString& Name) {
  ImageStoreState& s = Store();
  if (s.bFailureShown)
    return;
  s.bFailureShown = true;
  // The placeholder is filled by replacement, not formatting: the text may come from a
  // translation catalogue, which must not be able to change how the name is read.
  wxString Text = Translate("Failed to load image '%s'");
  Text.Replace("%s", ShownText(Name), false);
  Text << "\n" << Translate("Folders searched:") << SearchedFolders();
  s.FailureText = Text;
  (s.pReporter != nullptr ? s.pReporter : ShowFailureBox)(Text, Translate("Error"));
}

void Tint(wxBitmap& Target, const wxBitmap& Source, const wxColour& Colour, TintKey Key) {
  if (!Source.IsOk()) {
    Target = wxBitmap();
    return;
  }
  if (!Colour.IsOk()) {
    Target = Source;
    return;
  }
  wxImage Image = Source.ConvertToImage();
  TintPixels(Image, TintColour{Colour.Red(), Colour.Green(), Colour.Blue()}, Key);
  Target = wxBitmap(Image);
}

// Hands what a search found to the store: the diagnostics of the files passed over, then the
// image, or the failure.  The same words at the same point of the load as a search made
// here and now.
bool TakeImage(wxImage& Image, const ImageSearch& Found, bool bReport) {
  for (const AString& Path : Found.PassedOver)
    DebugPrint("Image file '%s' is not a readable PNG image; it is passed over\n", Path.pText);
  if (Found.Image.IsOk()) {
    Image = Found.Image;
    return true;
  }
  if (bReport) {
    DebugPrint("Failed to load image '%s'\n", Found.Name.pText);
    ReportFailure(Found.Name);
  }
  return false;
}

bool TakeImage(wxBitmap& Bitmap, const ImageSearch& Found, bool bReport) {
  wxImage Image;
  if (!TakeImage(Image, Found, bReport))
    return false;
  Bitmap = wxBitmap(Image);
  return true;
}

// A user-interface image found by the load.  A slot that already holds a bitmap (a load
// made again) gets its new one at once, so that whoever holds the slot sees it as before.
bool TakeUserImage(uint32_t nIndex, const ImageSearch& Found) {
  ImageStoreState& s = Store();
  if (!s.aImages[nIndex].IsOk())
    return TakeImage(s.aDecoded[nIndex], Found, true);
  s.aDecoded[nIndex] = wxImage();
  return TakeImage(s.aImages[nIndex], Found, true);
}

// Bitmap, made from its decoded picture first when that is still waiting.
wxBitmap& Realised(wxBitmap& Bitmap, wxImage& Decoded) {
  if (Decoded.IsOk()) {
    Bitmap = wxBitmap(Decoded);
    Decoded = wxImage();
  }
  return Bitmap;
}

// The bitmap of a device image the load made.
wxBitmap& DeviceBitmap(uint32_t nType, uint32_t nVariant) {
  ImageStoreState& s = Store();
  return Realised(*s.apDeviceImages[nType][nVariant], s.aDeviceDecoded[nType][nVariant]);
}

// Base and Active are the searches for the type's description and its " Active" picture.
void LoadDeviceType(uint32_t nType, const ImageSearch& Base, const ImageSearch& Active,
                    bool& bResult) {
  ImageStoreState& s = Store();
  wxImage BaseImage;
  if (!TakeImage(BaseImage, Base, true)) {
    bResult = false;
    return;
  }
  wxBitmap** apVariants = s.apDeviceImages[nType];
  wxImage* aDecoded = s.aDeviceDecoded[nType];
  apVariants[DeviceImagePlain] = new wxBitmap();
  aDecoded[DeviceImagePlain] = BaseImage;
  if (nType == DeviceTypeTable::UnlearntType)
    return;
  for (uint32_t v = 0; v < TintCount; v++) {
    apVariants[DeviceImageUpdating + v] = new wxBitmap();
    if (Base.aTinted[v].IsOk())
      aDecoded[DeviceImageUpdating + v] = Base.aTinted[v];
    else
      TintImageGrey(*apVariants[DeviceImageUpdating + v], DeviceBitmap(nType, DeviceImagePlain),
                    s.aTints[v]);
  }
  wxImage ActiveImage;
  if (TakeImage(ActiveImage, Active, false)) {
    apVariants[DeviceImageActivePicture] = new wxBitmap();
    aDecoded[DeviceImageActivePicture] = ActiveImage;
  }
}

} // namespace

int FindImageIndex(const char* pszName) {
  if (pszName == nullptr)
    return -1;
  for (uint32_t i = 0; i < ImageCount; i++)
    if (strcmp(ImageNames[i], pszName) == 0)
      return static_cast<int>(i);
  return -1;
}

void AddPngHandler() {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
    wxImage::AddHandler(new wxPNGHandler());
}

bool LoadImageFile(wxBitmap& Bitmap, const AString& Name, bool bReport) {
  PrepareSearch();
  ImageSearch Find(Name);
  Search(Store().SearchFolders, nullptr, Find);
  return TakeImage(Bitmap, Find, bReport);
}

ImageDecodingAhead::ImageDecodingAhead() {
  PrepareSearch();
  Ahead() = StartUserImageSearches();
}

ImageDecodingAhead::~ImageDecodingAhead() {
  Ahead().reset();
}

bool LoadAllImages() {
  ImageStoreState& s = Store();
  ReadTintColours();
  PrepareSearch();
  // Every file the load needs is decoded side by side on worker threads while the store takes
  // the results in the order of a load one file after another, so that it stops, and reports,
  // where that load would.  The user-interface images may have been begun ahead, along the
  // same search path.
  std::unique_ptr<UserImageSearches> pUser = std::move(Ahead());
  if (!pUser || pUser->Folders != s.SearchFolders)
    pUser = StartUserImageSearches();

  TintColour aTints[TintCount];
  bool bTintsOk = true;
  for (uint32_t v = 0; v < TintCount; v++) {
    aTints[v] = TintColour{s.aTints[v].Red(), s.aTints[v].Green(), s.aTints[v].Blue()};
    bTintsOk = bTintsOk && s.aTints[v].IsOk();
  }
  std::vector<ImageSearch> Finds;
  std::vector<uint32_t> Types;
  for (uint32_t nType = 0; nType < DeviceTypeCount; nType++) {
    const DeviceTypeEntry& Entry = DeviceTypeTable::Get(static_cast<uint8_t>(nType));
    if (!Entry.bDefined)
      continue;
    Types.push_back(nType);
    Finds.emplace_back(Entry.description);
    Finds.back().bTint = bTintsOk && nType != DeviceTypeTable::UnlearntType;
    Finds.emplace_back(Entry.description + " Active");
  }
  SearchQueue Queue(Finds, s.SearchFolders, aTints);

  bool bResult = true;
  for (uint32_t i = 0; i < ImageCount; i++) {
    if (!TakeUserImage(i, pUser->Queue.Wait(i))) {
      bResult = false;
      break;
    }
  }
  pUser.reset();
  // What an earlier load made goes first, so that loading again leaks nothing.
  FreeDeviceImages();
  if (s.ColourCache.GetBucketCount() == 0)
    s.ColourCache.Create(ColourCacheBuckets, DeleteColourOverlaySet);
  for (size_t k = 0; bResult && k < Types.size(); k++) {
    const ImageSearch& Base = Queue.Wait(2 * k);
    LoadDeviceType(Types[k], Base, Queue.Wait(2 * k + 1), bResult);
  }
  if (bResult && !ReadDeviceOverlays())
    bResult = false;
  return bResult;
}

wxBitmap& GetImage(uint32_t nIndex) {
  if (nIndex >= ImageCount)
    return EmptyBitmap();
  ImageStoreState& s = Store();
  return Realised(s.aImages[nIndex], s.aDecoded[nIndex]);
}

wxBitmap* GetDeviceImage(uint32_t nType, uint32_t nVariant) {
  ImageStoreState& s = Store();
  if (nType < DeviceTypeCount && nVariant < DeviceImageVariantCount) {
    if (s.apDeviceImages[nType][nVariant] != nullptr)
      return &DeviceBitmap(nType, nVariant);
    if (nType > 15 && s.apDeviceImages[nType & 0xF0u][nVariant] != nullptr)
      return &DeviceBitmap(nType & 0xF0u, nVariant);
  }
  if (s.apDeviceImages[DeviceTypeTable::UnlearntType][DeviceImagePlain] != nullptr)
    return &DeviceBitmap(DeviceTypeTable::UnlearntType, DeviceImagePlain);
  return &EmptyBitmap();
}

bool HasActiveImage(uint8_t nType) {
  ImageStoreState& s = Store();
  uint32_t nLookup = nType;
  if (s.apDeviceImages[nLookup][DeviceImagePlain] == nullptr && nLookup > 15)
    nLookup &= 0xF0u;
  return s.apDeviceImages[nLookup][DeviceImageActivePicture] != nullptr;
}

ColourOverlaySet* GetColourOverlaySet(const AString& ColourText) {
  ImageStoreState& s = Store();
  if (s.ColourCache.GetBucketCount() == 0)
    s.ColourCache.Create(ColourCacheBuckets, DeleteColourOverlaySet);
  if (s.ColourCache.Exists(ColourText.pText))
    return reinterpret_cast<ColourOverlaySet*>(s.ColourCache.Read(ColourText.pText));
  const wxColour Colour = ParseColour(ColourText);
  if (!Colour.IsOk())
    return nullptr;
  ColourOverlaySet* pSet = new ColourOverlaySet();
  pSet->colour = Colour;
  TintImageGreenKeyed(pSet->box, GetImage(ImageColouredDeviceBox), Colour);
  TintImageGreenKeyed(pSet->boxWithEdge, GetImage(ImageColouredDeviceBoxWhiteEdge), Colour);
  TintImageGreenKeyed(pSet->led, GetImage(ImageGreenLedLarge), Colour);
  if (!s.ColourCache.Insert(ColourText.pText, reinterpret_cast<uintptr_t>(pSet))) {
    delete pSet;
    return nullptr;
  }
  return pSet;
}

void TintImageGrey(wxBitmap& Target, const wxBitmap& Source, const wxColour& Colour) {
  Tint(Target, Source, Colour, TintKey::Grey);
}

void TintImageGreenKeyed(wxBitmap& Target, const wxBitmap& Source, const wxColour& Colour) {
  Tint(Target, Source, Colour, TintKey::Green);
}

void FreeDeviceImages() {
  ImageStoreState& s = Store();
  // Rules point into the colour cache: they go first.
  FreeDeviceOverlays();
  s.ColourCache.Clear();
  for (auto& apVariants : s.apDeviceImages) {
    for (wxBitmap*& pBitmap : apVariants) {
      delete pBitmap;
      pBitmap = nullptr;
    }
  }
  for (auto& aDecoded : s.aDeviceDecoded)
    for (wxImage& Decoded : aDecoded)
      Decoded = wxImage();
}

const wxString& GetImageFailureText() {
  return Store().FailureText;
}

void SetImageFailureReporter(ImageFailureReportFn pFn) {
  Store().pReporter = pFn != nullptr ? pFn : ShowFailureBox;
}

void ResetImageStore() {
  ImageStoreState& s = Store();
  FreeDeviceImages();
  for (wxBitmap& Image : s.aImages)
    Image = wxBitmap();
  for (wxImage& Image : s.aDecoded)
    Image = wxImage();
  s.Empty = wxBitmap();
  s.bTintsRead = false;
  s.SearchPath.Clear();
  s.SearchFolders.clear();
  s.bSearchPathBuilt = false;
  s.bFailureShown = false;
  s.FailureText.clear();
}
