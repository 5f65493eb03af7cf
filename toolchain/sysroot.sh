# shellcheck shell=bash
# Builds a Windows sysroot from Debian's source packages: the Windows headers and import
# libraries, the compiler's support routines and the C++ library, all with Control Flow Guard.

LLVM=/usr/lib/llvm-19
SOURCES=$CACHE/sources
RESOURCE_DIR=$CACHE/clang

triple_of() {
  case $1 in
    x64) echo x86_64-w64-mingw32 ;;
    arm64) echo aarch64-w64-mingw32 ;;
  esac
}

fresh_folder() {
  rm -rf "$1"
  mkdir -p "$1"
  cd "$1"
}

fetch_runtime_sources() {
  fresh_folder "$SOURCES"
  download_sources "$SOURCES/download" mingw-w64/trixie llvm-toolchain-19/bookworm
  mkdir mingw llvm
  tar -xf download/mingw-w64_*.orig.tar.*[^c] -C mingw --strip-components=1
  local folder members=()
  for folder in cmake runtimes compiler-rt libunwind libcxx libcxxabi llvm/cmake llvm/utils/llvm-lit; do
    members+=("*/$folder")
  done
  tar -xf download/llvm-toolchain-19_*.orig.tar.xz -C llvm --strip-components=1 \
    --wildcards --no-wildcards-match-slash "${members[@]}"
  rm -rf download
}

# One-word compilers, for configure scripts and for CMake alike.
write_compiler_wrappers() {
  local triple=$1 driver
  mkdir -p "$CACHE/bin" "$RESOURCE_DIR"
  ln -sfn "$("$LLVM/bin/clang" -print-resource-dir)/include" "$RESOURCE_DIR/include"
  for driver in clang clang++; do
    cat >"$CACHE/bin/$triple-$driver" <<WRAPPER
#!/bin/sh
exec $LLVM/bin/$driver --target=$triple --sysroot="$CACHE/$triple" -resource-dir "$RESOURCE_DIR" \\
  --start-no-unused-arguments -rtlib=compiler-rt -unwindlib=libunwind -stdlib=libc++ \\
  -fuse-ld=lld --end-no-unused-arguments "\$@"
WRAPPER
    chmod +x "$CACHE/bin/$triple-$driver"
  done
}

build_c_runtime() {
  local triple=$1 libraries=(--enable-lib64)
  [[ $triple == aarch64-* ]] && libraries=(--disable-lib64 --enable-libarm64)
  local options=(--host="$triple" --prefix="$CACHE/$triple" --with-default-msvcrt=ucrt)
  rm -rf "${CACHE:?}/$triple"
  write_compiler_wrappers "$triple"

  fresh_folder "$CACHE/work/$triple/headers"
  "$SOURCES/mingw/mingw-w64-headers/configure" "${options[@]}" --with-default-win32-winnt=0x0A00
  make install

  fresh_folder "$CACHE/work/$triple/crt"
  "$SOURCES/mingw/mingw-w64-crt/configure" "${options[@]}" "${libraries[@]}" --disable-lib32 \
    --enable-cfguard --disable-dependency-tracking CC="$CACHE/bin/$triple-clang" \
    AR="$LLVM/bin/llvm-ar" RANLIB="$LLVM/bin/llvm-ranlib" DLLTOOL="$LLVM/bin/llvm-dlltool"
  make -j"$(nproc)"
  make install
}

# install_llvm_project TRIPLE FOLDER CMAKE-OPTION...
install_llvm_project() {
  local triple=$1 folder=$2
  shift 2
  fresh_folder "$CACHE/work/$triple/llvm"
  cmake -G Ninja "$SOURCES/llvm/$folder" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_{C,ASM}_COMPILER="$CACHE/bin/$triple-clang" \
    -DCMAKE_CXX_COMPILER="$CACHE/bin/$triple-clang++" \
    -DCMAKE_{C,CXX}_COMPILER_TARGET="${triple/mingw32/windows-gnu}" \
    -DCMAKE_{C,CXX}_COMPILER_WORKS=1 -DCMAKE_AR="$LLVM/bin/llvm-ar" \
    -DCMAKE_RANLIB="$LLVM/bin/llvm-ranlib" -DCMAKE_{C,CXX}_FLAGS=-mguard=cf "$@"
  ninja install
}

build_cxx_runtime() {
  local triple=$1
  install_llvm_project "$triple" compiler-rt/lib/builtins -DCMAKE_INSTALL_PREFIX="$RESOURCE_DIR" \
    -DCOMPILER_RT_DEFAULT_TARGET_ONLY=ON -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
  # Silent termination leaves out the name demangler, which would be the largest part of the DLL.
  install_llvm_project "$triple" runtimes -DCMAKE_INSTALL_PREFIX="$CACHE/$triple" \
    -DLLVM_ENABLE_RUNTIMES='libunwind;libcxxabi;libcxx' -DLLVM_INCLUDE_TESTS=OFF \
    -D{LIBUNWIND,LIBCXXABI,LIBCXX}_ENABLE_SHARED=OFF \
    -D{LIBUNWIND,LIBCXXABI,LIBCXX}_USE_COMPILER_RT=ON \
    -DLIBCXX_ENABLE_STATIC_ABI_LIBRARY=ON -DLIBCXX_INCLUDE_BENCHMARKS=OFF \
    -DLIBCXXABI_SILENT_TERMINATE=ON
  cd "$CACHE"
  rm -rf "$CACHE/work/$triple"
}

need_sysroot() {
  local arch=$1 triple
  triple=$(triple_of "$arch")
  once sources "Fetching the sources of the Windows runtime" fetch_runtime_sources
  once "crt-$arch" "Building the Windows headers and C runtime for $arch (about 2 minutes)" \
    build_c_runtime "$triple"
  once "cxx-$arch" "Building the C++ library for $arch" build_cxx_runtime "$triple"
}
