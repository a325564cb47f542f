#pragma once

#include "model/conversionoptions.h"

#include <vector>

namespace qm {

// Whether one of the window's controls takes input and whether it shows, for given options.
struct ControlState {
  const char* control; // the control's object name
  bool enabled = true;
  bool visible = true;

  bool operator==(const ControlState& other) const;
};

// The states of every control whose use depends on other options: a control that would have
// no effect is disabled (its value stays as it is and is still saved), the picture frame rate
// shows only for picture input. The window applies these after every change of an option they
// read.
std::vector<ControlState> dependentControlStates(const ConversionOptions& options);

} // namespace qm
