#include "comms/BremmStateMachine.h"
#include "comms/DeviceStateMachine.h"

// The machine types compiled into the program.  Listing a type here (rather than leaving it
// to a static initialiser of its own file) makes the registry reference it, so the linker
// keeps it even though nothing else names it.
void AddBuiltInStateMachines(StateMachineRegistry& Registry) {
  Registry.AddRegisteringFunction(BremmStateMachine::Register);
}
