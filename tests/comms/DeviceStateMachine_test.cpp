/*
 * Exercises the registry that pairs device types with state machines, and the reference counting
 * that ties a machine to the status records holding it. Registering functions are added first;
 * reading the assignments file then calls them, and a factory is kept only for a type the file
 * allows. A record then asks the registry for its machine and attaches it, which raises the count
 * and hands the machine the record. The last release deletes the machine and drops its registry
 * entry. Counting machines and captured stderr make these steps visible to the tests.
 */
#include "comms/DeviceStateMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comms/UnitStatus.h"
#include "tests/comms/CommsTestSupport.h"

namespace {

using testing::HasSubstr;

// A machine that counts the records it sees and its own live instances.
class CountingMachine : public DeviceStateMachine {
public:
  // Shared by the whole process, so a test that leaves a machine alive would upset the counts in
  // later ones.
  static int nLive;
  CountingMachine(StateMachineRegistry* pRegistry, uint32_t nUnit, uint32_t nKey)
      : DeviceStateMachine(pRegistry, nUnit, nKey) {
    nLive++;
  }
  ~CountingMachine() override { nLive--; }
  // Attaching a machine to a record calls this, so nProcessed shows how many times records were
  // attached to it.
  void ProcessStatus(const UnitStatus& /*Status*/) override { nProcessed++; }
  int nProcessed{0};
};
int CountingMachine::nLive = 0;

// Starts at a value no factory here is registered with, so that 7 can only come from a call to
// MakeCounting.
int nLastValue = -1;

// The factory the registry calls for a new device. It enters nothing itself and returns a machine
// with no references; the registry files it under its key and records do the counting.
DeviceStateMachine* MakeCounting(StateMachineRegistry* pRegistry, uint32_t nUnit,
                                 const UnitStatus& Status, int nValue) {
  nLastValue = nValue;
  return new CountingMachine(pRegistry, nUnit, StateMachineRegistry::DeviceKeyOf(Status));
}

// A factory that declines: the type counts as registered, yet no machine comes of it.
DeviceStateMachine* MakeNothing(StateMachineRegistry*, uint32_t, const UnitStatus&, int) {
  return nullptr;
}

// The 7 is stored with the factory and handed back to MakeCounting as nValue on each creation.
void RegisterCounter(StateMachineRegistry& Registry) {
  Registry.Register("Counter", MakeCounting, 7);
}
void RegisterOther(StateMachineRegistry& Registry) {
  Registry.Register("Other", MakeNothing, 0);
}
void RegisterBremm(StateMachineRegistry& Registry) {
  Registry.Register("Bremm", MakeCounting, 0);
}

// Builds a device record whose key can be foretold: type in the top byte, then the low 24 bits of
// the serial, high byte first. Type 0x21 with serial 5 gives 0x21000005. The index is not part of
// the key, so the same device may turn up at another index.
UnitStatus Record(uint8_t nType, uint32_t nSerial, uint8_t nIndex) {
  uint8_t a[UnitStatus::DevicePayloadLength] = {};
  a[0] = nIndex;
  a[1] = nType;
  a[2] = static_cast<uint8_t>(nSerial >> 16);
  a[3] = static_cast<uint8_t>(nSerial >> 8);
  a[4] = static_cast<uint8_t>(nSerial);
  a[12] = 40;
  return UnitStatus(UnitStatus::KindDevice, nullptr, ADateTime(), a, sizeof(a));
}

// Gives each test its own scratch folder and a fresh registry, so assignments never carry over
// from one test to the next.
class RegistryTest : public testing::Test {
protected:
  // A registry that has read the given file, with Other listed before Counter.
  std::unique_ptr<StateMachineRegistry> Read(const char* pszFile, std::string* pDiagnostics) {
    auto pRegistry = std::make_unique<StateMachineRegistry>();
    // The order matters: where the file allows both names for one type, the function listed first
    // wins.
    pRegistry->AddRegisteringFunction(RegisterOther);
    pRegistry->AddRegisteringFunction(RegisterCounter);
    const std::string Path = Dir.Write("state-machines.txt", pszFile);
    testing::internal::CaptureStderr();
    // The registering functions run inside this call, so they must be listed before it and stderr
    // must already be captured.
    pRegistry->ReadFileFrom(AString(Path.c_str()));
    *pDiagnostics = testing::internal::GetCapturedStderr();
    return pRegistry;
  }

  commstest::ScratchDir Dir;
};

TEST_F(RegistryTest, ReadsAssignmentsAndRegisters) {
  std::string Diagnostics;
  auto pRegistry = Read("; machines\n"
                        "0x21 Counter\n"
                        "33 Counter ; the same type again\n"
                        "0x22 Other\n"
                        "0x22 Counter extra words\n"
                        "\n"
                        "door Counter\n"
                        "300 Counter\n"
                        "0x23\n"
                        "$24 Counter\n",
                        &Diagnostics);
  EXPECT_THAT(Diagnostics, HasSubstr("Allowed 'Counter' state machine for device type 21\n"));
  EXPECT_THAT(Diagnostics, HasSubstr("line 7: device type 'door' is not a number"));
  // A type has to fit in one byte, so 300 is turned down with the same message as a word.
  EXPECT_THAT(Diagnostics, HasSubstr("line 8: device type '300' is not a number"));
  EXPECT_THAT(Diagnostics, HasSubstr("line 9: no state machine named for device type 23"));
  EXPECT_THAT(Diagnostics, HasSubstr("Calling 2 registering functions\n"));
  // Type 21 listed twice is registered once; type 22 goes to the machine registered first.
  const std::string Registered = "Registered 'Counter' state machine for device type 21\n";
  EXPECT_EQ(Diagnostics.find(Registered), Diagnostics.rfind(Registered));
  EXPECT_THAT(Diagnostics, HasSubstr("Registered 'Other' state machine for device type 22\n"));
  EXPECT_THAT(Diagnostics, testing::Not(HasSubstr("'Counter' state machine for device type 22\n"
                                                  "Registered")));
  // The file names Other and Counter for type 22, and Other is called first, so Counter finds the
  // type taken.
  EXPECT_EQ(pRegistry->FindFactory(0x22)->name, "Other");
  EXPECT_EQ(pRegistry->FindFactory(0x21)->nValue, 7);
  // The "$24" line was read as hexadecimal, like "0x24".
  EXPECT_TRUE(pRegistry->HasFactoryFor(Record(0x24, 1, 1)));
  EXPECT_FALSE(pRegistry->HasFactoryFor(Record(0x23, 1, 1)));

  // Read once only: a second call neither reads nor registers again.
  testing::internal::CaptureStderr();
  pRegistry->ReadFileFrom(AString("/nonexistent"));
  pRegistry->ReadFile();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A long file of the same assignments over and over, and of thousands of made-up names, reads
// as the short one does: each type is registered once, and the names read before and after
// the table of names has grown are all found.
TEST_F(RegistryTest, ALongFileReadsAsTheShortOne) {
  std::string sFile = "0x21 Counter\n";
  // The decimal digits 10 to 89 are placed after "0x", so they read as types 0x10 to 0x89. Types
  // 0x21, 0x22 and 0x23 are thus given made-up names too, and their real names must still be found
  // among these.
  for (int n = 0; n < 5000; n++)
    sFile += "0x21 Counter\n0x" + std::to_string(10 + n % 80) + " Made" + std::to_string(n) + "\n";
  sFile += "0x22 Counter\n0x23 Other\n";
  std::string Diagnostics;
  auto pRegistry = Read(sFile.c_str(), &Diagnostics);
  const std::string Registered = "Registered 'Counter' state machine for device type 21\n";
  EXPECT_NE(Diagnostics.find(Registered), std::string::npos);
  EXPECT_EQ(Diagnostics.find(Registered), Diagnostics.rfind(Registered));
  ASSERT_NE(pRegistry->FindFactory(0x22), nullptr);
  EXPECT_EQ(pRegistry->FindFactory(0x22)->name, "Counter");
  ASSERT_NE(pRegistry->FindFactory(0x23), nullptr);
  EXPECT_EQ(pRegistry->FindFactory(0x23)->name, "Other");
  EXPECT_EQ(pRegistry->FindFactory(0x10), nullptr); // made-up names register nothing
}

TEST_F(RegistryTest, MissingFileAllowsNothing) {
  StateMachineRegistry Registry;
  Registry.AddRegisteringFunction(RegisterCounter);
  // A repeated function answers the index it already has, here 0, instead of being added again.
  EXPECT_EQ(Registry.AddRegisteringFunction(RegisterCounter), 0); // listed once
  EXPECT_EQ(Registry.CountRegisteringFunctions(), 1);
  testing::internal::CaptureStderr();
  Registry.ReadFileFrom(AString((Dir.Path + "/none.txt").c_str()));
  const std::string Diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_THAT(Diagnostics, HasSubstr("Failed to open '" + Dir.Path + "/none.txt' for reading\n"));
  EXPECT_THAT(Diagnostics, HasSubstr("Calling 1 registering functions\n"));
  // RegisterCounter did run, but without a file no type is allowed the name Counter, so its
  // factory is not kept.
  EXPECT_FALSE(Registry.HasFactoryFor(Record(0x21, 1, 1)));
  EXPECT_EQ(Registry.MachineFor(1, Record(0x21, 1, 1)), nullptr);
}

TEST_F(RegistryTest, MachinesAreSharedByReferenceCount) {
  std::string Diagnostics;
  auto pRegistry = Read("0x21 Counter\n0x22 Other\n", &Diagnostics);
  // Stays open until after the block, so that whatever the records' destructors print is captured
  // too.
  testing::internal::CaptureStderr();
  {
    UnitStatus First = Record(0x21, 5, 3);
    DeviceStateMachine* pMachine = pRegistry->MachineFor(3, First);
    ASSERT_NE(pMachine, nullptr);
    EXPECT_EQ(nLastValue, 7);
    EXPECT_EQ(pMachine->nUnitNumber, 3u);
    EXPECT_EQ(pMachine->nDeviceKey, 0x21000005u);
    // The registry's own entry is not counted as a reference; only records that hold the machine
    // are.
    EXPECT_EQ(pMachine->nRefCount, 0u);
    First.SetStateMachine(pMachine);
    EXPECT_EQ(pMachine->nRefCount, 1u);
    EXPECT_EQ(static_cast<CountingMachine*>(pMachine)->nProcessed, 1);

    // The same device seen at another index shares the machine (which keeps its first unit).
    UnitStatus Moved = Record(0x21, 5, 9);
    EXPECT_EQ(pRegistry->Find(Moved), pMachine);
    // CreateInstance refuses a key that already has a machine, whereas MachineFor answers the
    // existing one.
    EXPECT_EQ(pRegistry->CreateInstance(9, Moved), nullptr);
    Moved.SetStateMachine(pRegistry->MachineFor(9, Moved));
    EXPECT_EQ(pMachine->nRefCount, 2u);
    EXPECT_EQ(pMachine->nUnitNumber, 3u);
    EXPECT_EQ(static_cast<CountingMachine*>(pMachine)->nProcessed, 2);

    // Copies count; assigning a record that shares the machine never lets it go.
    UnitStatus Copy(First);
    std::unique_ptr<UnitStatus> pClone(First.Clone());
    // The four holders are First, Moved, Copy and the clone.
    EXPECT_EQ(pMachine->nRefCount, 4u);
    Copy = Moved;
    EXPECT_EQ(pMachine->nRefCount, 4u);
    // The assigned record has no machine, so Copy gives up its reference and the count falls from
    // 4 to 3.
    Copy = Record(0x10, 1, 1);
    EXPECT_EQ(pMachine->nRefCount, 3u);
    Moved.SetStateMachine(pMachine); // attaching the machine it holds
    EXPECT_EQ(pMachine->nRefCount, 3u);

    // Another device of the type gets a machine of its own.
    UnitStatus Other = Record(0x21, 6, 4);
    Other.SetStateMachine(pRegistry->MachineFor(4, Other));
    EXPECT_EQ(CountingMachine::nLive, 2);
    EXPECT_EQ(pRegistry->CountInstances(), 2u);

    // From 3 references, the clone's end leaves 2 and Moved's release leaves 1, held by First.
    pClone.reset();
    Moved.ReleaseStateMachine();
    Moved.ReleaseStateMachine(); // a record without a machine: nothing
    EXPECT_EQ(pMachine->nRefCount, 1u);
    // This was the last reference: the machine is deleted and its entry goes, leaving only Other's
    // machine alive.
    First.ReleaseStateMachine();
    EXPECT_EQ(CountingMachine::nLive, 1);
    EXPECT_EQ(pRegistry->Find(First), nullptr);

    // The next record of that device starts a fresh machine.
    First.SetStateMachine(pRegistry->MachineFor(3, First));
    // A count of 1 shows a new machine; the old one had already seen several records.
    EXPECT_EQ(static_cast<CountingMachine*>(First.pStateMachine)->nProcessed, 1);
  }
  // The records' destructors released the rest, without the refcount warning.
  EXPECT_EQ(CountingMachine::nLive, 0);
  EXPECT_EQ(pRegistry->CountInstances(), 0u);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::Not(HasSubstr("refcount")));

  // Types without a factory keep no machine; a factory may decline.
  EXPECT_EQ(pRegistry->MachineFor(1, Record(0x30, 1, 1)), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pRegistry->CreateInstance(1, Record(0x30, 1, 1)), nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("No state machine found for device 30000001\n"));
  // Type 22 has a factory, but it answers null, and no empty entry may be left behind for it.
  EXPECT_EQ(pRegistry->MachineFor(1, Record(0x22, 1, 1)), nullptr);
  EXPECT_EQ(pRegistry->CountInstances(), 0u);
}

TEST_F(RegistryTest, ReleasingAMachineNeverTakesAnotherInstance) {
  std::string Diagnostics;
  // Declared before the records, so it is destroyed after them and their releases still find a
  // live registry.
  auto pRegistry = Read("0x21 Counter\n", &Diagnostics);
  UnitStatus Entered = Record(0x21, 5, 3);
  Entered.SetStateMachine(pRegistry->MachineFor(3, Entered));
  {
    // A machine under the same key that was never entered in the registry.
    UnitStatus Stray = Record(0x21, 5, 4);
    // The record takes over this machine: its destructor drops the only reference, which deletes
    // it.
    Stray.SetStateMachine(new CountingMachine(pRegistry.get(), 4, 0x21000005));
    EXPECT_EQ(CountingMachine::nLive, 2);
  }
  EXPECT_EQ(CountingMachine::nLive, 1);
  // Both machines share the key 0x21000005, so removal must match the instance and not just the
  // key; otherwise the entered machine would have gone with the stray.
  EXPECT_EQ(pRegistry->Find(Entered), Entered.pStateMachine);

  pRegistry->RemoveFor(Entered); // deletes the instance; the record is told nothing
  // Cleared by hand, or the record's destructor would release a machine that is already deleted.
  Entered.pStateMachine = nullptr;
  EXPECT_EQ(CountingMachine::nLive, 0);
}

TEST_F(RegistryTest, DestroyingTheRegistryWarnsAboutHeldMachines) {
  std::string Diagnostics;
  auto pRegistry = Read("0x21 Counter\n", &Diagnostics);
  UnitStatus Holder = Record(0x21, 5, 3);
  Holder.SetStateMachine(pRegistry->MachineFor(3, Holder));
  testing::internal::CaptureStderr();
  pRegistry.reset();
  // Compared in full, so the message must match letter for letter and nothing else may be printed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Deleting StateMachine witrh refcount = 1!\n");
  EXPECT_EQ(CountingMachine::nLive, 0);
  Holder.pStateMachine = nullptr; // its machine is gone with the registry
}

TEST_F(RegistryTest, ShippedFileAssignsTheLoadingBay) {
  StateMachineRegistry Registry;
  Registry.AddRegisteringFunction(RegisterBremm);
  testing::internal::CaptureStderr();
  Registry.ReadFileFrom(AString(QM_SHIPPED_DATA_DIR "/state-machines.txt"));
  const std::string Diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_THAT(Diagnostics, HasSubstr("Registered 'Bremm' state machine for device type 58\n"));
  // Complaints about a bad line carry its number after the word "line", so finding none means the
  // shipped file was read without one.
  EXPECT_EQ(Diagnostics.find(" line "), std::string::npos) << Diagnostics;
  EXPECT_TRUE(Registry.HasFactoryFor(Record(0x58, 77, 2)));
}

TEST(DeviceStateMachine, BaseDefaultsAndKeys) {
  StateMachineRegistry Registry;
  // Lives on the stack and must not be attached to a record, since the last release would delete
  // it.
  DeviceStateMachine Machine(&Registry, 35, 0x58000010);
  EXPECT_TRUE(Machine.IsType(DeviceStateMachine::nTypeId));
  EXPECT_TRUE(Machine.IsType(ANodeType::nTypeId));
  EXPECT_EQ(NodeCast<DeviceStateMachine>(static_cast<ANodeType*>(&Machine)), &Machine);
  EXPECT_FALSE(Machine.HasDescription());
  EXPECT_EQ(Machine.GetDescriptionLineCount(), 0);
  EXPECT_EQ(Machine.GetDescriptionLine(0), "");
  Machine.nChangeTime = 5000;
  EXPECT_TRUE(Machine.HasChangedSince(4999));
  // The comparison is strict: a change at exactly the given time does not count as later.
  EXPECT_FALSE(Machine.HasChangedSince(5000));

  EXPECT_EQ(StateMachineRegistry::DeviceKey(Record(0x58, 0xABCDEF, 1)), "58abcdef");
  // Keys are written as eight lowercase hex digits, padded with zeros.
  EXPECT_EQ(StateMachineRegistry::KeyText(0x1F), "0000001f");
  UnitStatus System(UnitStatus::KindSystem, nullptr, ADateTime(),
                    UnitStatus::DefaultSystemPayload(), UnitStatus::SystemPayloadLength);
  // For a system record the top byte, which holds the type in a device's key, is 0.
  EXPECT_EQ(StateMachineRegistry::DeviceKeyOf(System), 0x00123456u);
}

TEST(DeviceStateMachine, ProcessWideRegistry) {
  StateMachineRegistry& Registry = StateMachineRegistry::Get();
  EXPECT_EQ(&Registry, &StateMachineRegistry::Get());
  // The registry outlives this test and may already list functions, so the index is remembered
  // rather than expected to be 0.
  const int nIndex = Registry.AddRegisteringFunction(RegisterCounter);
  EXPECT_EQ(Registry.AddRegisteringFunction(RegisterCounter), nIndex);
  // A null function is refused with -1, which cannot be mistaken for an index.
  EXPECT_EQ(Registry.AddRegisteringFunction(nullptr), -1);
}

} // namespace
