set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TRIPLE x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake")
