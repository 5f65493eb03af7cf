# Cross-compiles with the compilers and sysroot that toolchain/setup leaves in its cache.
# The including file names the TRIPLE.

if(DEFINED ENV{ORVELLINE_CACHE})
  set(cache "$ENV{ORVELLINE_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(cache "$ENV{XDG_CACHE_HOME}/orvelline")
else()
  set(cache "$ENV{HOME}/.cache/orvelline")
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER "${cache}/bin/${TRIPLE}-clang")
set(CMAKE_CXX_COMPILER "${cache}/bin/${TRIPLE}-clang++")
set(CMAKE_AR /usr/lib/llvm-19/bin/llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/lib/llvm-19/bin/llvm-ranlib CACHE FILEPATH "")
set(CMAKE_RC_COMPILER /usr/lib/llvm-19/bin/llvm-windres)
set(CMAKE_RC_FLAGS_INIT "--target=${TRIPLE} --codepage=65001 -I \"${cache}/${TRIPLE}/include\"")

# Only valid inside toolchain/with-wine, which puts the right Wine at this path.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
