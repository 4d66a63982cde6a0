#pragma once

// Per-device state machines and their registry.
//
// A machine follows one physical device, known by its device key (type << 24 | serial),
// across the status records that arrive for it.  Which machine serves which device types is
// read from the state-machines file ("state-machines.txt" unless the global setting
// "statemachinesfile" names another), one "type name" pair a line, ';' starting a comment:
//
//   0x58 Bremm     ; the loading bay
//
// Each machine type of the program has a registering function that calls
// StateMachineRegistry::Register with its name and factory; the registry creates one instance
// per device the first time a record of an allowed type arrives.  Status records hold counted
// references (UnitStatus::SetStateMachine); the last one to let go removes and deletes the
// instance.
//
// Built-in machine types are listed in BuiltInStateMachines.cpp, which the registry calls
// when it is made, so a machine compiled into the program cannot be dropped by the linker.
// Further types may be added with AddRegisteringFunction before ReadFile runs.

#include <cstdint>

#include "lib/DataList.h"
#include "lib/Hash.h"
#include "lib/NodeType.h"
#include "lib/strsup.h"

class StateMachineRegistry;
class UnitStatus;

class DeviceStateMachine : public ANodeType {
public:
  static const int32_t nTypeId;

  DeviceStateMachine(StateMachineRegistry* pOwner, uint32_t nUnit, uint32_t nKey)
      : pRegistry(pOwner), nUnitNumber(nUnit), nDeviceKey(nKey) {}
  DeviceStateMachine(const DeviceStateMachine&) = delete;
  DeviceStateMachine& operator=(const DeviceStateMachine&) = delete;
  // Warns when records still point to the machine.
  ~DeviceStateMachine() override;

  int32_t GetType() const override { return nTypeId; }
  bool IsType(int32_t nId) const override { return nId == nTypeId || ANodeType::IsType(nId); }

  // Called once for every record the machine is attached to, in arrival order.
  virtual void ProcessStatus(const UnitStatus& Status);
  // Advances the machine's clock to nTimeMs (ADateTime total milliseconds).
  virtual void Update(uint64_t nTimeMs);
  // nChangeTime is later than nTimeMs.
  virtual bool HasChangedSince(uint64_t nTimeMs) const;
  // Lines the machine adds to its unit's panel; the base machine shows none.
  virtual int GetDescriptionLineCount() const;
  virtual AString GetDescriptionLine(int nLine) const;
  virtual bool HasDescription() const;

  StateMachineRegistry* pRegistry{nullptr};
  // Engine number * 32 + the unit index of the first record.
  uint32_t nUnitNumber{0};
  uint32_t nDeviceKey{0};
  // Records that point to the machine.
  uint32_t nRefCount{0};
  // When something the description shows last changed (ADateTime total milliseconds).
  uint64_t nChangeTime{0};
};

// Makes the machine for the device of Status; null to make none.
typedef DeviceStateMachine* (*StateMachineFactoryFn)(StateMachineRegistry* pRegistry,
                                                     uint32_t nUnitNumber, const UnitStatus& Status,
                                                     int nValue);
// Registers one machine type with the registry it is given (through Register).
typedef void (*StateMachineRegisteringFn)(StateMachineRegistry& Registry);

struct StateMachineFactory {
  AString name;
  StateMachineFactoryFn pFactory{nullptr};
  // Handed back to the factory.
  int nValue{0};
};

class StateMachineRegistry {
public:
  // A registry of its own with no registering functions: for tests and tools.  The program
  // uses Get().
  StateMachineRegistry();
  // Deletes every live instance (warning about those that records still hold).
  ~StateMachineRegistry();
  StateMachineRegistry(const StateMachineRegistry&) = delete;
  StateMachineRegistry& operator=(const StateMachineRegistry&) = delete;

  // The process-wide registry, made on first use with the built-in machine types listed.  It
  // is never destroyed, so it outlives every record that may still refer to one of its
  // machines.
  static StateMachineRegistry& Get();

  // Appends a registering function and answers its index; a function already listed is not
  // added twice (its index is answered).
  int AddRegisteringFunction(StateMachineRegisteringFn pFn);
  int CountRegisteringFunctions() const { return RegisteringFunctions.Count(); }

  // Reads the state-machines file named by the global settings, then calls every
  // registering function once.  Does nothing once a file has been read.
  void ReadFile();
  // The same with the file named here (relative to the current directory).  A malformed line
  // (a type that is no number or outside 0-255, no machine name) is skipped with one
  // diagnostic naming the file and line.
  void ReadFileFrom(const AString& Path);
  bool HasReadFile() const { return pAllowedTypes != nullptr; }

  // Registers pFactory for every device type the file allowed for pszName (reading the file
  // first when that has not happened); a type that already has a factory keeps it.  Answers 0.
  int Register(const char* pszName, StateMachineFactoryFn pFactory, int nValue);

  // A factory is registered for the record's device type.
  bool HasFactoryFor(const UnitStatus& Status) const;
  const StateMachineFactory* FindFactory(uint8_t nDeviceType) const;
  // (type << 24) | serial as eight lower-case hex digits.
  static AString DeviceKey(const UnitStatus& Status);
  static uint32_t DeviceKeyOf(const UnitStatus& Status);
  static AString KeyText(uint32_t nKey);
  // The live instance for the record's device, or null.
  DeviceStateMachine* Find(const UnitStatus& Status) const;
  // A new instance for the record's device, entered under its key; null when one exists
  // already, no factory serves the type or the factory made none.
  DeviceStateMachine* CreateInstance(uint32_t nUnitNumber, const UnitStatus& Status);
  // What the engine attaches to a new record: the live instance of its device, or a new one;
  // null for types no factory serves.
  DeviceStateMachine* MachineFor(uint32_t nUnitNumber, const UnitStatus& Status);
  // Removes (and so deletes) the instance under the key.
  void Remove(uint32_t nDeviceKey);
  void RemoveFor(const UnitStatus& Status);
  uint32_t CountInstances() const { return Instances.GetCount(); }

  // Disposes of a machine whose last reference went: removed from its registry when it is the
  // instance entered there, else deleted directly.
  static void Discard(DeviceStateMachine* pMachine);

private:
  void ReadLines(const AString& Path);
  // The allowed-types list of the machine Name, made empty when there is none; null when it
  // cannot be entered.
  AString* AllowedTypesOf(const AString& Name);

  // Machine name to the " 0x%02x" words of its allowed types; made when the file is read.
  AStringHash* pAllowedTypes{nullptr};
  // "%02x" of a device type to its StateMachineFactory.
  AStringHash Factories;
  // "%08x" of a device key to its live DeviceStateMachine.
  AStringHash Instances;
  // StateMachineRegisteringFn entries, in the order they were added.
  ADataList RegisteringFunctions;
};

// Adds the registering functions of the machine types compiled into the program
// (BuiltInStateMachines.cpp).  Get() calls it once.
void AddBuiltInStateMachines(StateMachineRegistry& Registry);
