set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(TRIPLE aarch64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake")
