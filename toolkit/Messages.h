#pragma once
// The messages that controls, panels and units send to their subscribers.
//
// A message is built on the sender's stack for one Event::Fire and handed to
// every callback by constant reference; it never outlives the fire. A receiver
// that reads a subclass's fields first asks IsType with that subclass's id
// (or uses NodeCast), since every message arrives as an AMessageType.
//
// The four type ids come from the library's counter before main runs
// (InitMessageTypeIds); they are never stored or sent, only compared.

#include <cstdint>

#include "lib/NodeType.h"

// Takes the four message type ids from NewTypeId, in the order AMessageType,
// AWirelessDeviceMessageType, AExpanderSelectorMessageType,
// AWirelessDeviceControlMessageType. Runs during static initialisation; later
// calls change nothing.
void InitMessageTypeIds();

// A plain message: the action id of its sender.
class AMessageType : public ANodeType {
public:
  explicit AMessageType(int nIdIn = 0) : nId(nIdIn) {}

  int32_t GetType() const override;
  bool IsType(int32_t nType) const override;

  static const int32_t& nTypeId;

  int nId{0};
};

// A unit's click: nValue identifies what passed the click on (its drawing instance).
class AWirelessDeviceMessageType : public AMessageType {
public:
  AWirelessDeviceMessageType(int nIdIn = 0, int nValueIn = 0)
      : AMessageType(nIdIn), nValue(nValueIn) {}

  int32_t GetType() const override;
  bool IsType(int32_t nType) const override;

  static const int32_t& nTypeId;

  int nValue{0};
};

// The expander selector's choice: nIndex is the chosen cell, 0 to 15.
class AExpanderSelectorMessageType : public AMessageType {
public:
  AExpanderSelectorMessageType(int nIdIn = 0, int nIndexIn = 0)
      : AMessageType(nIdIn), nIndex(nIndexIn) {}

  int32_t GetType() const override;
  bool IsType(int32_t nType) const override;

  static const int32_t& nTypeId;

  int nIndex{0};
};

// A slider's press or release: nControl is the slider's index among its
// owner's sliders (0 to 7), nValue its value.
class AWirelessDeviceControlMessageType : public AMessageType {
public:
  AWirelessDeviceControlMessageType(int nIdIn = 0, int nControlIn = 0, int nValueIn = 0)
      : AMessageType(nIdIn), nControl(nControlIn), nValue(nValueIn) {}

  int32_t GetType() const override;
  bool IsType(int32_t nType) const override;

  static const int32_t& nTypeId;

  int nControl{0};
  int nValue{0};
};
