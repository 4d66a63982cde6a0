#include "panels/SerialPortList.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libserialport.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "lib/SettingsFile.h"
#include "lib/misc.h"
#include "panels/ConnectionHelper.h"
#include "panels/PanelsSettings.h"
#include "toolkit/ShownText.h"
#include "toolkit/Translation.h"

namespace {

bool StartsWith(const std::string& s, const char* pszStart) {
  return s.compare(0, strlen(pszStart), pszStart) == 0;
}

std::string BaseName(const std::string& sPath) {
  const size_t nSlash = sPath.rfind('/');
  return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

// The folder with a '/' at its end, so that "/dev/serial/by-id" does not take in
// "/dev/serial/by-idx/...".  Empty for no folder, which holds no port.
std::string FolderPrefix(const AString& Folder) {
  std::string s(Folder.pText, static_cast<size_t>(Folder.nLength));
  if (!s.empty() && s.back() != '/')
    s += '/';
  return s;
}

int PortGroup(const std::string& sPath, const std::string& sIdPrefix) {
  if (StartsWith(sPath, "/dev/ttyUSB"))
    return 0;
  if (StartsWith(sPath, "/dev/ttyACM"))
    return 1;
  if (!sIdPrefix.empty() && StartsWith(sPath, sIdPrefix.c_str()))
    return 2;
  if (StartsWith(sPath, "/dev/ttyS"))
    return 3;
  return 4;
}

// The order of one port: its group, then its name with the number at its end taken as a
// number.
std::tuple<int, std::string, long, std::string> PortOrder(const AString& Path,
                                                          const std::string& sIdPrefix) {
  const std::string sPath(Path.pText, static_cast<size_t>(Path.nLength));
  size_t nDigits = sPath.size();
  while (nDigits > 0 && sPath[nDigits - 1] >= '0' && sPath[nDigits - 1] <= '9')
    nDigits--;
  long nNumber = -1;
  if (nDigits < sPath.size() && sPath.size() - nDigits <= 9)
    nNumber = strtol(sPath.c_str() + nDigits, nullptr, 10);
  return {PortGroup(sPath, sIdPrefix), sPath.substr(0, nDigits), nNumber, sPath};
}

// What the system says a port is.  The name alone, which is what it says of a built-in port,
// tells the user nothing, so the kind of port stands in for it.
AString PortDescription(const sp_port* pPort) {
  const char* pszName = sp_get_port_name(pPort);
  const char* pszDescription = sp_get_port_description(pPort);
  const std::string sBase = BaseName(pszName != nullptr ? pszName : "");
  if (pszDescription != nullptr && pszDescription[0] != 0 && sBase != pszDescription)
    return AString(pszDescription);
  switch (sp_get_port_transport(pPort)) {
  case SP_TRANSPORT_NATIVE:
    return ToAString(Translate("Built-in serial port"));
  case SP_TRANSPORT_USB:
    return ToAString(Translate("USB serial adapter"));
  case SP_TRANSPORT_BLUETOOTH:
    return ToAString(Translate("Bluetooth serial port"));
  }
  return AString();
}

// The port of that path among the first nCount.
const SerialPortChoice* FindPort(const std::vector<SerialPortChoice>& Ports, size_t nCount,
                                 const char* pszPath) {
  for (size_t i = 0; i < nCount && i < Ports.size(); i++)
    if (strcmp(Ports[i].path.pText, pszPath) == 0)
      return &Ports[i];
  return nullptr;
}

// The stable names in the folder: each a link to a character device, described as the port it
// names, with that port's own name.
void AddStableNames(const AString& Folder, std::vector<SerialPortChoice>& Ports) {
  DIR* pDir = opendir(Folder.pText);
  if (pDir == nullptr)
    return;
  const std::string sPrefix = FolderPrefix(Folder);
  const size_t nSystemPorts = Ports.size();
  while (const dirent* pEntry = readdir(pDir)) {
    if (pEntry->d_name[0] == '.')
      continue;
    const std::string sLink = sPrefix + pEntry->d_name;
    char* pszTarget = realpath(sLink.c_str(), nullptr);
    if (pszTarget == nullptr)
      continue; // a link whose adapter has gone
    struct stat Info {};
    if (stat(pszTarget, &Info) == 0 && S_ISCHR(Info.st_mode)) {
      const SerialPortChoice* pTarget = FindPort(Ports, nSystemPorts, pszTarget);
      AString Description(pszTarget);
      if (pTarget != nullptr && pTarget->description.nLength > 0)
        Description = pTarget->description + ", " + pszTarget;
      Ports.push_back({AString(sLink.c_str()), Description});
    }
    free(pszTarget);
  }
  closedir(pDir);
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
  const wxString Refused = Fill(Translate("You may not open %s."), ToolkitText(Path));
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
  return PortGroup(Path.pText, FolderPrefix(IdFolder)) <= 2;
}

void SortSerialPorts(std::vector<SerialPortChoice>& Ports, const AString& IdFolder) {
  const std::string sPrefix = FolderPrefix(IdFolder);
  std::stable_sort(Ports.begin(), Ports.end(),
                   [&sPrefix](const SerialPortChoice& a, const SerialPortChoice& b) {
                     return PortOrder(a.path, sPrefix) < PortOrder(b.path, sPrefix);
                   });
}

std::vector<SerialPortChoice> ListSerialPorts() {
  std::vector<SerialPortChoice> Ports;
  sp_port** ppList = nullptr;
  if (sp_list_ports(&ppList) == SP_OK) {
    for (sp_port** pp = ppList; *pp != nullptr; pp++) {
      const char* pszName = sp_get_port_name(*pp);
      if (pszName != nullptr && pszName[0] == '/')
        Ports.push_back({AString(pszName), PortDescription(*pp)});
    }
    sp_free_port_list(ppList);
  } else {
    DebugPrint("The system's serial ports could not be listed\n");
  }
  const AString Folder = SerialIdFolder();
  AddStableNames(Folder, Ports);
  SortSerialPorts(Ports, Folder);
  return Ports;
}

wxString SerialPortProblem(const AString& Path, int nError) {
  const wxString Name = ToolkitText(Path);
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
