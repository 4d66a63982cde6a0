// Lists the texts of the shipped data files that the program passes to Translate, as a
// message template (.pot) for the catalogue check:
//
//   catalog-data-texts <data folder> <output.pot>
//
// - devices.txt and user-devices.txt: every item label of the data, status and mode lists (one
//   text per value of a label that names its values with ";"), the default lists included
//   where a line asks for them, and the description; read with the program's own parser, line
//   by line so that each text names the line it comes from.  Also the descriptions the table
//   gives the types that no line defines.
// - quillmardemo*.txt: the title, read as the connection dialog reads it.
//
// Exits 0 when the output was written, 1 when a file could not be read or the output written.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "comms/DeviceTypeTable.h"
#include "lib/StdFile.h"
#include "panels/ConnectionHelper.h"

namespace {

struct Message {
  std::vector<std::string> references; // "file:line"
  std::string comment;
};

// In the order first seen, each text once.
class MessageList {
public:
  void Add(const std::string& Text, const std::string& Reference, const char* pszComment = "") {
    if (Text.find_first_not_of(' ') == std::string::npos)
      return;
    auto Found = index.find(Text);
    if (Found == index.end()) {
      Found = index.emplace(Text, order.size()).first;
      order.push_back(Text);
      messages.emplace_back();
      messages.back().comment = pszComment;
    }
    std::vector<std::string>& References = messages[Found->second].references;
    if (!Reference.empty() &&
        std::find(References.begin(), References.end(), Reference) == References.end())
      References.push_back(Reference);
  }

  bool Write(const char* pszPath) const {
    std::ofstream Out(pszPath);
    Out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (size_t i = 0; i < order.size(); i++) {
      Out << "\n";
      if (!messages[i].comment.empty())
        Out << "#. " << messages[i].comment << "\n";
      for (const std::string& Reference : messages[i].references)
        Out << "#: " << Reference << "\n";
      // A label's "%u" (written "#" in the file) is filled with the value: a translation
      // must keep it.
      if (order[i].find('%') != std::string::npos)
        Out << "#, c-format\n";
      Out << "msgid \"" << Escaped(order[i]) << "\"\nmsgstr \"\"\n";
    }
    return Out.good();
  }

private:
  static std::string Escaped(const std::string& Text) {
    std::string Out;
    for (char c : Text) {
      switch (c) {
      case '\\':
        Out += "\\\\";
        break;
      case '"':
        Out += "\\\"";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        Out += c;
        break;
      }
    }
    return Out;
  }

  std::map<std::string, size_t> index;
  std::vector<std::string> order;
  std::vector<Message> messages;
};

// Every text the device panel can show for one list's labels.
void AddLabels(MessageList& Messages, const ItemList& List, const std::string& Reference) {
  for (uint32_t i = 0; i < List.nCount && i < ItemList::MaxItems; i++) {
    const AString& Label = List.items[i].label;
    const uint32_t nValues =
        1 + static_cast<uint32_t>(std::count(Label.pText, Label.pText + Label.nLength, ';'));
    for (uint32_t nValue = 0; nValue < nValues; nValue++) {
      AString Text;
      ItemValueText(Label, nValue, Text);
      Messages.Add(Text.pText, Reference);
    }
  }
}

// The texts of one device type file, each with its line.
bool AddDeviceFile(MessageList& Messages, const std::filesystem::path& Path) {
  AStdFile File;
  if (!File.OpenRegularToRead(Path.c_str())) {
    fprintf(stderr, "cannot read %s\n", Path.c_str());
    return false;
  }
  const std::string Name = Path.filename().string();
  AString Line;
  uint32_t nLineNumber = 0;
  while (Line.ReadLine(File) >= 0) {
    nLineNumber++;
    if (Line.Trim().nLength == 0 || Line.pText[0] == '#' || Line.pText[0] == ';')
      continue;
    // The line alone in an empty table: the type it defines is the one defined besides the
    // unlearnt type, which is always defined, or that type itself.
    DeviceTypeTable::Load(AString(""));
    if (!DeviceTypeTable::ParseLine(Line, Name.c_str(), nLineNumber))
      continue;
    uint32_t nType = DeviceTypeTable::UnlearntType;
    for (uint32_t n = 0; n < DeviceTypeTable::UnlearntType; n++)
      if (DeviceTypeTable::Get(static_cast<uint8_t>(n)).bDefined)
        nType = n;
    const DeviceTypeEntry& Entry = DeviceTypeTable::Get(static_cast<uint8_t>(nType));
    const std::string Reference = Name + ":" + std::to_string(nLineNumber);
    AddLabels(Messages, Entry.dataItems, Reference);
    AddLabels(Messages, Entry.statusItems, Reference);
    AddLabels(Messages, Entry.modeItems, Reference);
    Messages.Add(Entry.description.pText, Reference);
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s <data folder> <output.pot>\n", argv[0]);
    return 1;
  }
  const std::filesystem::path Folder(argv[1]);
  MessageList Messages;
  bool bOk = true;
  for (const char* pszFile : {"devices.txt", "user-devices.txt"})
    bOk = AddDeviceFile(Messages, Folder / pszFile) && bOk;

  // The descriptions the table gives the types no line defines.
  const std::string DeviceFiles =
      (Folder / "devices.txt").string() + ";" + (Folder / "user-devices.txt").string();
  DeviceTypeTable::LoadFiles(AString(DeviceFiles.c_str()));
  for (uint32_t n = 0; n < DeviceTypeTable::TypeCount; n++) {
    const DeviceTypeEntry& Entry = DeviceTypeTable::Get(static_cast<uint8_t>(n));
    if (!Entry.bDefined)
      Messages.Add(Entry.description.pText, "", "the description of a type no line defines");
  }

  std::vector<std::filesystem::path> Demos;
  std::error_code Error;
  for (const auto& Item : std::filesystem::directory_iterator(Folder, Error)) {
    const std::string Name = Item.path().filename().string();
    if (Name.rfind("quillmardemo", 0) == 0 && Item.path().extension() == ".txt")
      Demos.push_back(Item.path());
  }
  std::sort(Demos.begin(), Demos.end());
  for (const std::filesystem::path& Demo : Demos) {
    AString Title;
    if (ReadDemoTitle(AString(Demo.c_str()), Title))
      Messages.Add(Title.pText, Demo.filename().string() + ":1");
  }

  if (!Messages.Write(argv[2])) {
    fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return bOk ? 0 : 1;
}
