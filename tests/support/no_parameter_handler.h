// Plays a host that installs no invalid-parameter handler, as a process that loads the module
// need not: the runtime's argument checks then end the process instead of returning. A test
// program's start-up installs one, which hides such a fault behind an empty result.
#pragma once

#include <stdlib.h>

namespace orvelline {

class NoParameterHandler {
 public:
  NoParameterHandler() : installed(_set_invalid_parameter_handler(nullptr)) {}
  NoParameterHandler(const NoParameterHandler&) = delete;
  NoParameterHandler& operator=(const NoParameterHandler&) = delete;
  ~NoParameterHandler() { _set_invalid_parameter_handler(installed); }

 private:
  _invalid_parameter_handler installed;
};

}  // namespace orvelline
