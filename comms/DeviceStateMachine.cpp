/*
 * Turns a text file of type and name pairs into factories, one per device type, and keeps one live
 * machine per device. ReadFileFrom first builds the lists of allowed types by machine name, then
 * runs the registering functions; each of those can call Register, which enters its factory under
 * the types listed for its name. MachineFor then finds or creates the instance, keyed by type and
 * serial number. pAllowedTypes doubles as the mark that a file has been read, so registering
 * functions must be added before that. Both hash tables own their values, so removing an entry
 * deletes the object behind it.
 */
#include "comms/DeviceStateMachine.h"

#include "comms/CommsSettings.h"
#include "comms/UnitStatus.h"
#include "lib/SettingsFile.h"
#include "lib/StdFile.h"
#include "lib/TextWords.h"
#include "lib/EvalNumber.h"
#include "lib/misc.h"

const int32_t DeviceStateMachine::nTypeId = NewTypeId("DeviceStateMachine");

namespace {

// Words of a state-machines line: single and double quotes and backslash escapes.
constexpr unsigned WordFlags = 1 | 2 | 8;

// The table hands back an untyped pointer. The cast restores the real type, without which the
// AString inside the factory would not be destroyed.
void DeleteFactory(void* pValue, void* /*pContext*/) {
  delete static_cast<StateMachineFactory*>(pValue);
}

void DeleteStateMachine(void* pValue, void* /*pContext*/) {
  delete static_cast<DeviceStateMachine*>(pValue);
}

// Register and FindFactory must both build their key here, as the table compares text: type 7 is
// "07", type 0x58 is "58".
AString TypeKey(uint32_t nType) {
  return AString::Formatify("%02x", nType & 0xFFu);
}

// A device type word: one whole number literal from 0 to 255.
bool ReadTypeWord(const AString& Word, uint32_t& nType) {
  // nEnd tells where the number stopped; a word with anything after its number ends short of its
  // length and is refused.
  int nEnd = 0;
  Word.ParseValueAt(0, &nEnd);
  if (Word.nLength == 0 || nEnd != Word.nLength) {
    return false;
  }
  // The range is checked in 64 bits before the cast, so 4294967297 is refused and does not wrap
  // round to type 1.
  const int64_t nValue = Word.ToInt64();
  if (nValue < 0 || nValue > 255) {
    return false;
  }
  nType = static_cast<uint32_t>(nValue);
  return true;
}

} // namespace

DeviceStateMachine::~DeviceStateMachine() {
  if (nRefCount != 0) {
    DebugPrint("Deleting StateMachine witrh refcount = %u!\n", nRefCount);
  }
}

void DeviceStateMachine::ProcessStatus(const UnitStatus& /*Status*/) {}

void DeviceStateMachine::Update(uint64_t /*nTimeMs*/) {}

// The comparison is strict: a change at exactly nTimeMs does not count, and a machine whose
// nChangeTime is still 0 answers false for every time.
bool DeviceStateMachine::HasChangedSince(uint64_t nTimeMs) const {
  return nChangeTime > nTimeMs;
}

// The base versions of the three description methods do not call one another, so a machine that
// shows lines has to override them together.
int DeviceStateMachine::GetDescriptionLineCount() const {
  return 0;
}

AString DeviceStateMachine::GetDescriptionLine(int /*nLine*/) const {
  return AString();
}

bool DeviceStateMachine::HasDescription() const {
  return false;
}

StateMachineRegistry::StateMachineRegistry()
    : Factories(20, DeleteFactory), Instances(32, DeleteStateMachine) {
  // Without duplicates a function added twice keeps its one place in the list, and so runs once in
  // ReadFileFrom.
  RegisteringFunctions.SetAllowDuplicates(false);
}

StateMachineRegistry::~StateMachineRegistry() {
  // The instances go first: a machine may still look at its factory while it is deleted.
  Instances.Clear();
  Factories.Clear();
  delete pAllowedTypes;
}

StateMachineRegistry& StateMachineRegistry::Get() {
  // Made once and never destroyed: records kept until the very end of the process may still
  // release their machines into it.
  static StateMachineRegistry* const pRegistry = [] {
    StateMachineRegistry* pNew = new StateMachineRegistry;
    // The new registry is passed in because calling Get() from here would enter the initialisation
    // of the same static again.
    AddBuiltInStateMachines(*pNew);
    return pNew;
  }();
  return *pRegistry;
}

// A function added after a file has been read is listed but not run, because ReadFileFrom makes
// its pass over the list only once.
int StateMachineRegistry::AddRegisteringFunction(StateMachineRegisteringFn pFn) {
  if (pFn == nullptr) {
    return -1;
  }
  return RegisteringFunctions.Append(reinterpret_cast<void*>(pFn));
}

void StateMachineRegistry::ReadFile() {
  if (pAllowedTypes != nullptr) {
    return;
  }
  const AString Path = ReadSetting(CommsSettings::StateMachinesFile);
  ReadFileFrom(Path);
}

void StateMachineRegistry::ReadFileFrom(const AString& Path) {
  if (pAllowedTypes != nullptr) {
    return;
  }
  // This is set before the lines are read and the functions run. Register then finds it and does
  // not start another read, and a file that fails to open still counts as read, with no types
  // allowed.
  pAllowedTypes = new AStringHash(10, DeleteNode);
  ReadLines(Path);
  DebugPrint("Calling %u registering functions\n",
             static_cast<unsigned>(RegisteringFunctions.Count()));
  // The count is asked again at each step, so a function appended by one of the registering
  // functions is run in the same pass.
  for (int n = 0; n < RegisteringFunctions.Count(); n++) {
    reinterpret_cast<StateMachineRegisteringFn>(RegisteringFunctions[static_cast<unsigned>(n)])(
        *this);
  }
}

void StateMachineRegistry::ReadLines(const AString& Path) {
  AStdFile File;
  if (!File.OpenRegularToRead(Path.pText)) {
    DebugPrint("Failed to open '%s' for reading\n", Path.pText);
    return;
  }
  AString Line;
  uint32_t nLineNumber = 0;
  while (Line.ReadLine(File) >= 0) {
    nLineNumber++;
    // The comment is cut off before the line is split into words, so a ';' inside quotes starts a
    // comment too.
    const int nComment = Line.FindChar(';');
    if (nComment >= 0 && nComment < Line.nLength) {
      Line = Line.Left(nComment);
    }
    if (Line.CountWords(WordFlags) == 0) {
      continue;
    }
    const AString TypeWord = Line.Words(0, 1, WordFlags);
    const AString Name = Line.Words(1, 1, WordFlags);
    uint32_t nType = 0;
    if (!ReadTypeWord(TypeWord, nType)) {
      DebugPrint("'%s' line %u: device type '%s' is not a number from 0 to 255\n", Path.pText,
                 nLineNumber, TypeWord.pText);
      continue;
    }
    if (Name.nLength == 0) {
      DebugPrint("'%s' line %u: no state machine named for device type %02x\n", Path.pText,
                 nLineNumber, nType);
      continue;
    }
    AString* pList = AllowedTypesOf(Name);
    if (pList == nullptr) {
      continue;
    }
    // Each type is listed (and said) once, so a list holds at most 256 words: a file that
    // names the same types over and over costs its length, where appending every line's word
    // would copy an ever longer list, the whole file's square.
    const AString Word = AString::Formatify(" 0x%02x", nType);
    // Each word is a blank, "0x" and two digits, so a plain text search cannot hit part of another
    // entry.
    if (pList->Find(Word) >= 0) {
      continue;
    }
    DebugPrint("Allowed '%s' state machine for device type %02x\n", Name.pText, nType);
    pList->Append(Word);
  }
}

AString* StateMachineRegistry::AllowedTypesOf(const AString& Name) {
  AString* pList = reinterpret_cast<AString*>(pAllowedTypes->Read(Name.pText));
  if (pList != nullptr) {
    return pList;
  }
  pList = new AString;
  // Once entered, the list belongs to the table, which frees it through DeleteNode; only a failed
  // insert leaves it to be deleted here.
  if (!pAllowedTypes->Insert(Name.pText, reinterpret_cast<uintptr_t>(pList))) {
    delete pList;
    return nullptr;
  }
  // The table's chains stay short however many names the file makes up.
  const uint32_t nBuckets = pAllowedTypes->GetBucketCount();
  // With 10 buckets, the 41st name makes the table grow to 40.
  if (pAllowedTypes->GetCount() > 4 * nBuckets) {
    pAllowedTypes->Resize(4 * nBuckets);
  }
  return pList;
}

int StateMachineRegistry::Register(const char* pszName, StateMachineFactoryFn pFactory,
                                   int nValue) {
  // A call from outside before any read runs the listed registering functions first, so they claim
  // their types ahead of this caller.
  if (pAllowedTypes == nullptr) {
    ReadFile();
  }
  if (pszName == nullptr || pFactory == nullptr) {
    return 0;
  }
  const AString* pList = reinterpret_cast<const AString*>(pAllowedTypes->Read(pszName));
  if (pList == nullptr) {
    return 0;
  }
  // Split once: the list comes from a file and may be of any length.
  const ATextWords Types(*pList, 0);
  for (int n = 0; n < Types.Count(); n++) {
    const uint32_t nType = Types.Word(n).ToUnsigned() & 0xFFu;
    const AString Key = TypeKey(nType);
    // The first factory to arrive keeps the type. When the file gives one type to two machines,
    // the order of registration decides, not the order of the lines.
    if (Factories.Exists(Key.pText)) {
      continue;
    }
    StateMachineFactory* pEntry = new StateMachineFactory;
    pEntry->name = pszName;
    pEntry->pFactory = pFactory;
    pEntry->nValue = nValue;
    if (!Factories.Insert(Key.pText, reinterpret_cast<uintptr_t>(pEntry))) {
      delete pEntry;
      continue;
    }
    DebugPrint("Registered '%s' state machine for device type %02x\n", pszName, nType);
  }
  return 0;
}

const StateMachineFactory* StateMachineRegistry::FindFactory(uint8_t nDeviceType) const {
  return reinterpret_cast<const StateMachineFactory*>(Factories.Read(TypeKey(nDeviceType).pText));
}

bool StateMachineRegistry::HasFactoryFor(const UnitStatus& Status) const {
  return FindFactory(Status.GetDeviceType()) != nullptr;
}

// Type 0x58 with serial 0x012345 gives 0x58012345. The mask keeps higher serial bits from spilling
// into the type.
uint32_t StateMachineRegistry::DeviceKeyOf(const UnitStatus& Status) {
  return (static_cast<uint32_t>(Status.GetDeviceType()) << 24) |
         (Status.GetSerialNumber() & 0xFFFFFFu);
}

AString StateMachineRegistry::DeviceKey(const UnitStatus& Status) {
  return KeyText(DeviceKeyOf(Status));
}

AString StateMachineRegistry::KeyText(uint32_t nKey) {
  return AString::Formatify("%08x", nKey);
}

DeviceStateMachine* StateMachineRegistry::Find(const UnitStatus& Status) const {
  return reinterpret_cast<DeviceStateMachine*>(Instances.Read(DeviceKey(Status).pText));
}

DeviceStateMachine* StateMachineRegistry::CreateInstance(uint32_t nUnitNumber,
                                                         const UnitStatus& Status) {
  const uint32_t nKey = DeviceKeyOf(Status);
  const AString Key = KeyText(nKey);
  // Checked before the factory runs, so no second machine is made for a device that already has
  // one.
  if (Instances.Exists(Key.pText)) {
    return nullptr;
  }
  const StateMachineFactory* pFactory = FindFactory(Status.GetDeviceType());
  if (pFactory == nullptr) {
    DebugPrint("No state machine found for device %08lx\n", static_cast<unsigned long>(nKey));
    return nullptr;
  }
  DebugPrint("Creating instance of '%s' state machine for device %u %08lx\n", pFactory->name.pText,
             nUnitNumber, static_cast<unsigned long>(nKey));
  DeviceStateMachine* pMachine = pFactory->pFactory(this, nUnitNumber, Status, pFactory->nValue);
  if (pMachine == nullptr) {
    return nullptr;
  }
  // The last release finds the instance again through these two.
  pMachine->pRegistry = this;
  pMachine->nDeviceKey = nKey;
  // Nothing but this function knows the machine yet, so after a failed insert it can be deleted
  // directly.
  if (!Instances.Insert(Key.pText, reinterpret_cast<uintptr_t>(pMachine))) {
    delete pMachine;
    return nullptr;
  }
  return pMachine;
}

DeviceStateMachine* StateMachineRegistry::MachineFor(uint32_t nUnitNumber,
                                                     const UnitStatus& Status) {
  // Asking for the factory first keeps records of unserved types from reaching CreateInstance,
  // which would print a diagnostic for each one.
  if (!HasFactoryFor(Status)) {
    return nullptr;
  }
  DeviceStateMachine* pMachine = Find(Status);
  return pMachine != nullptr ? pMachine : CreateInstance(nUnitNumber, Status);
}

// Taking the entry out deletes the machine whatever its nRefCount, so the caller must know that no
// record still uses it.
void StateMachineRegistry::Remove(uint32_t nDeviceKey) {
  Instances.Remove(KeyText(nDeviceKey).pText);
}

void StateMachineRegistry::RemoveFor(const UnitStatus& Status) {
  Remove(DeviceKeyOf(Status));
}

void StateMachineRegistry::Discard(DeviceStateMachine* pMachine) {
  if (pMachine == nullptr) {
    return;
  }
  StateMachineRegistry* pRegistry = pMachine->pRegistry;
  const AString Key = KeyText(pMachine->nDeviceKey);
  // Only the instance entered under the key is removed there; a machine that was never
  // entered must not take another device's instance with it.
  if (pRegistry != nullptr &&
      pRegistry->Instances.Read(Key.pText) == reinterpret_cast<uintptr_t>(pMachine)) {
    // The removal already deletes pMachine through DeleteStateMachine, so the function must return
    // here; going on to the delete below would free it twice.
    pRegistry->Instances.Remove(Key.pText);
    return;
  }
  delete pMachine;
}
