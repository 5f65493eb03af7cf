#include "core/text/temporaries.h"

namespace orvelline {
namespace {

template <class String>
String& NextOfRing() {
  static String ring[kTemporaries];
  static uint32_t counter = 0;
  return ring[counter++ % kTemporaries];
}

}  // namespace

cWCStr& GetTempWCS() {
  return NextOfRing<cWCStr>();
}

cMbs& GetTempMbs() {
  return NextOfRing<cMbs>();
}

}  // namespace orvelline
