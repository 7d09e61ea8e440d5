# 32-bit ARM with hardware floating point (Debian armhf): 32-bit time_t and size_t, as on
# many routers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VORN_CROSS_ARCH armhf)
set(VORN_CROSS_TRIPLET arm-linux-gnueabihf)
set(VORN_CROSS_QEMU qemu-arm-static)
# GCC notes on every std::pair argument that its passing changed in GCC 7.1; nothing here
# links code of older compilers.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/DebianRoot.cmake)
