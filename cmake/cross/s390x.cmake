# 64-bit IBM Z (Debian s390x): big-endian, as the MIPS routers.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VORN_CROSS_ARCH s390x)
set(VORN_CROSS_TRIPLET s390x-linux-gnu)
set(VORN_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/DebianRoot.cmake)
