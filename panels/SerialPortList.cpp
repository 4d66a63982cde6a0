#include "panels/SerialPortList.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libserialport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "lib/SerialDevices.h"
#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/PanelsSettings.h"
#include "toolkit/ShownText.h"
#include "toolkit/Translation.h"

wxDEFINE_EVENT(wxEVT_SERIAL_PORTS_LISTED, wxThreadEvent);

namespace {

std::atomic<void (*)()> g_ListingHook{nullptr};

// A port as the listing finds it, on any thread: what the system says of it, described in
// words on the GUI thread.
struct FoundPort {
  AString path;
  AString systemDescription; // the system's own description; empty when none
  int nTransport{-1};        // the system's kind of port; -1 for a stable name
  std::string sTarget;       // a stable name: the device it leads to
};

std::string BaseName(const std::string& sPath) {
  const size_t nSlash = sPath.rfind('/');
  return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

// What the system says a port is.  The name alone, which is what it says of a built-in port,
// tells the user nothing, so the kind of port stands in for it.
AString PortDescription(const FoundPort& Port) {
  const std::string sBase = BaseName(Port.path.pText);
  if (Port.systemDescription.nLength > 0 && sBase != Port.systemDescription.pText)
    return Port.systemDescription;
  wxString Kind;
  switch (Port.nTransport) {
  case SP_TRANSPORT_NATIVE:
    Kind = Translate("Built-in serial port");
    break;
  case SP_TRANSPORT_USB:
    Kind = Translate("USB serial adapter");
    break;
  case SP_TRANSPORT_BLUETOOTH:
    Kind = Translate("Bluetooth serial port");
    break;
  default:
    return AString();
  }
  const wxScopedCharBuffer Utf8 = Kind.utf8_str();
  return AString(Utf8.data(), static_cast<int>(Utf8.length()));
}

// The system's own ports, as many as are offered.
void AddSystemPorts(std::vector<FoundPort>& Ports) {
  sp_port** ppList = nullptr;
  if (sp_list_ports(&ppList) != SP_OK) {
    DebugPrint("The system's serial ports could not be listed\n");
    return;
  }
  for (sp_port** pp = ppList; *pp != nullptr && Ports.size() < MaxSystemPorts; pp++) {
    const char* pszName = sp_get_port_name(*pp);
    if (pszName == nullptr || pszName[0] != '/')
      continue;
    const char* pszDescription = sp_get_port_description(*pp);
    Ports.push_back({AString(pszName), AString(pszDescription != nullptr ? pszDescription : ""),
                     static_cast<int>(sp_get_port_transport(*pp)), std::string()});
  }
  sp_free_port_list(ppList);
}

bool IsListedPort(const std::vector<FoundPort>& Ports, size_t nCount, const char* pszPath) {
  for (size_t i = 0; i < nCount && i < Ports.size(); i++)
    if (strcmp(Ports[i].path.pText, pszPath) == 0)
      return true;
  return false;
}

// The stable names in the folder that lead to serial ports.  Without the kernel's table of
// terminal drivers, only a name that leads to one of the system's own ports is taken.
void AddStableNames(const AString& Folder, std::vector<FoundPort>& Ports, uint64_t nStartMs) {
  if (Folder.nLength <= 0)
    return;
  DIR* pDir = opendir(Folder.pText);
  if (pDir == nullptr)
    return;
  const std::vector<TtyDriverRange> SerialDrivers = ReadTtyDrivers();
  std::string sPrefix(Folder.pText, static_cast<size_t>(Folder.nLength));
  if (sPrefix.back() != '/')
    sPrefix += '/';
  const size_t nSystemPorts = Ports.size();
  size_t nEntries = 0;
  size_t nOffered = 0;
  while (const dirent* pEntry = readdir(pDir)) {
    if (++nEntries > MaxStableNameEntries || nOffered >= MaxStableNames ||
        GetMonotonicMs() - nStartMs >= MaxListingMs) {
      DebugPrint("Stopped looking at the stable port names in '%s' after %zu entries\n",
                 Folder.pText, nEntries - 1);
      break;
    }
    if (!IsStableNameShowable(pEntry->d_name))
      continue;
    const std::string sLink = sPrefix + pEntry->d_name;
    char* pszTarget = realpath(sLink.c_str(), nullptr);
    if (pszTarget == nullptr)
      continue; // a link whose adapter has gone
    struct stat Info {};
    if (stat(pszTarget, &Info) == 0 && S_ISCHR(Info.st_mode) &&
        (SerialDrivers.empty() ? IsListedPort(Ports, nSystemPorts, pszTarget)
                               : IsSerialDeviceNumber(Info.st_rdev, SerialDrivers))) {
      Ports.push_back({AString(sLink.c_str()), AString(), -1, pszTarget});
      nOffered++;
    }
    free(pszTarget);
  }
  closedir(pDir);
}

std::vector<FoundPort> FindPorts(const AString& Folder) {
  const uint64_t nStartMs = GetMonotonicMs();
  if (void (*pHook)() = g_ListingHook.load())
    pHook();
  std::vector<FoundPort> Ports;
  AddSystemPorts(Ports);
  AddStableNames(Folder, Ports, nStartMs);
  return Ports;
}

// The found ports described and in their order.  A stable name is described as the port it
// leads to, with that port's own name.
std::vector<SerialPortChoice> DescribePorts(const std::vector<FoundPort>& Found,
                                            const AString& Folder) {
  std::vector<SerialPortChoice> Ports;
  Ports.reserve(Found.size());
  for (const FoundPort& Port : Found) {
    if (Port.nTransport >= 0) {
      Ports.push_back({Port.path, PortDescription(Port)});
      continue;
    }
    AString Description(Port.sTarget.c_str());
    for (const FoundPort& System : Found)
      if (System.nTransport >= 0 && System.path == Description) {
        const AString Named = PortDescription(System);
        if (Named.nLength > 0)
          Description = Named + ", " + Port.sTarget.c_str();
        break;
      }
    Ports.push_back({Port.path, Description});
  }
  SortSerialPorts(Ports, Folder);
  return Ports;
}

std::string UserName() {
  std::vector<char> Buffer(16384);
  passwd Entry{};
  passwd* pEntry = nullptr;
  if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &pEntry) == 0 && pEntry != nullptr)
    return pEntry->pw_name;
  const char* pszUser = getenv("USER");
  return pszUser != nullptr && pszUser[0] != 0 ? pszUser : "$USER";
}

bool ProcessHasGroup(gid_t nGroup) {
  if (getegid() == nGroup)
    return true;
  const int nCount = getgroups(0, nullptr);
  if (nCount <= 0)
    return false;
  std::vector<gid_t> Groups(static_cast<size_t>(nCount));
  const int nGot = getgroups(nCount, Groups.data());
  return nGot > 0 &&
         std::find(Groups.begin(), Groups.begin() + nGot, nGroup) != Groups.begin() + nGot;
}

// How a user who may not open the device can come to: through the group that may read and
// write it.  False when there is none to join: only its owner may open it, its group is root's
// own (which no user should join for it), or this session has the group already (so that
// something else keeps the user out).  bMember: the user has joined the group since this
// session began.
bool DeviceGroup(const AString& Path, std::string& sGroup, bool& bMember) {
  struct stat Info {};
  if (stat(Path.pText, &Info) != 0 || Info.st_gid == 0)
    return false;
  if ((Info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || ProcessHasGroup(Info.st_gid))
    return false;
  std::vector<char> Buffer(65536);
  group Entry{};
  group* pEntry = nullptr;
  if (getgrgid_r(Info.st_gid, &Entry, Buffer.data(), Buffer.size(), &pEntry) != 0 ||
      pEntry == nullptr)
    return false;
  sGroup = pEntry->gr_name;
  const std::string sUser = UserName();
  bMember = false;
  for (char** ppMember = pEntry->gr_mem; ppMember != nullptr && *ppMember != nullptr; ppMember++)
    bMember = bMember || sUser == *ppMember;
  return true;
}

// The text with its "%s" replaced by the value: by replacement, so that a translation cannot
// turn the text into a format.
wxString Fill(const wxString& Text, const wxString& Value) {
  wxString Filled = Text;
  Filled.Replace("%s", Value, false);
  return Filled;
}

wxString AccessProblem(const AString& Path) {
  const wxString Refused =
      Fill(Translate("You may not open %s."), ShownText(Path, ShownCut::InMiddle));
  std::string sGroup;
  bool bMember = false;
  if (!DeviceGroup(Path, sGroup, bMember))
    return Refused + " " + Translate("Ask the administrator of this computer to let you use it.");
  const wxString Group = wxString::FromUTF8(sGroup.c_str());
  if (bMember)
    return Refused + " " +
           Fill(Translate("You are a member of its group %s, but this session began before you "
                          "joined it: log out and log in again."),
                Group);
  return Refused + " " +
         Fill(Translate("It is open to the members of the group %s. To become one, run this "
                        "command, then log out and log in again:"),
              Group) +
         "\n\n    sudo usermod -a -G " + Group + " " + wxString::FromUTF8(UserName().c_str());
}

} // namespace

AString SerialIdFolder() {
  return ReadSetting(PanelsSettings::SerialIdFolder).DeQuotify();
}

bool IsUsbSerialPath(const AString& Path, const AString& IdFolder) {
  return SerialPathGroup(Path, IdFolder) <= 2;
}

void SortSerialPorts(std::vector<SerialPortChoice>& Ports, const AString& IdFolder) {
  std::stable_sort(Ports.begin(), Ports.end(),
                   [&IdFolder](const SerialPortChoice& a, const SerialPortChoice& b) {
                     return SerialPathBefore(a.path, b.path, IdFolder);
                   });
}

std::vector<SerialPortChoice> ListSerialPorts() {
  const AString Folder = SerialIdFolder();
  return DescribePorts(FindPorts(Folder), Folder);
}

struct SerialPortListing::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool bDone{false};
  std::vector<FoundPort> found;
  AString folder;
  wxEvtHandler* pNotify{nullptr};
};

SerialPortListing::SerialPortListing(wxEvtHandler* pNotify) : pState(std::make_shared<State>()) {
  pState->folder = SerialIdFolder();
  pState->pNotify = pNotify;
  const auto Finish = [](State& Done, std::vector<FoundPort> Found) {
    const std::lock_guard<std::mutex> Lock(Done.mutex);
    Done.found = std::move(Found);
    Done.bDone = true;
    Done.ended.notify_all();
    if (Done.pNotify != nullptr)
      wxQueueEvent(Done.pNotify, new wxThreadEvent(wxEVT_SERIAL_PORTS_LISTED));
  };
  try {
    std::thread([Finish, Listing = pState] {
      Finish(*Listing, FindPorts(Listing->folder));
    }).detach();
  } catch (const std::system_error& Error) {
    // Without a thread the list stays empty: a port can still be typed.
    DebugPrint("The serial ports are not listed: no thread for it (%s)\n", Error.what());
    Finish(*pState, {});
  }
}

SerialPortListing::~SerialPortListing() {
  const std::lock_guard<std::mutex> Lock(pState->mutex);
  pState->pNotify = nullptr;
}

bool SerialPortListing::IsDone() const {
  const std::lock_guard<std::mutex> Lock(pState->mutex);
  return pState->bDone;
}

bool SerialPortListing::WaitDone(uint32_t nMs) const {
  std::unique_lock<std::mutex> Lock(pState->mutex);
  return pState->ended.wait_for(Lock, std::chrono::milliseconds(nMs),
                                [this] { return pState->bDone; });
}

std::vector<SerialPortChoice> SerialPortListing::Ports() const {
  std::vector<FoundPort> Found;
  {
    const std::lock_guard<std::mutex> Lock(pState->mutex);
    if (!pState->bDone)
      return {};
    Found = pState->found;
  }
  return DescribePorts(Found, pState->folder);
}

void SetSerialListingHook(void (*pHook)()) {
  g_ListingHook.store(pHook);
}

wxString SerialPortProblem(const AString& Path, int nError) {
  const wxString Name = ShownText(Path, ShownCut::InMiddle);
  switch (nError) {
  case ENOENT:
  case ENOTDIR:
  case ENODEV:
  case ENXIO:
  case EIO:
    return Fill(Translate("There is no serial device %s. Is the adapter plugged in?"), Name);
  case EACCES:
  case EPERM:
    return AccessProblem(Path);
  case EBUSY:
    return Fill(Translate("%s is in use by another program. Close that program, or end its "
                          "connection, and try again."),
                Name);
  case ENOTTY:
    return Fill(Translate("%s is not a serial device."), Name);
  case EINVAL:
    return Fill(Translate("%s names no serial port: give a port number or a device path such "
                          "as /dev/ttyUSB0."),
                Name);
  }
  return Fill(Translate("The serial port %s cannot be opened:"), Name) + " " +
         wxString::FromUTF8(strerror(nError));
}
