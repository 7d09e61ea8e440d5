# What the cross toolchains share: Debian's VORN_CROSS_TRIPLET-gcc and g++, the target's
# libraries from a Debian root of that architecture in build/root-VORN_CROSS_ARCH (as
# scripts/cross-test.sh makes it: the packages unpacked in their multiarch folders), and
# VORN_CROSS_QEMU to run the programs and tests, with that root as the emulator's.
get_filename_component(VORN_CROSS_ROOT ${CMAKE_CURRENT_LIST_DIR}/../../build/root-${VORN_CROSS_ARCH}
    ABSOLUTE)
if(NOT EXISTS ${VORN_CROSS_ROOT}/usr/lib/${VORN_CROSS_TRIPLET})
    message(FATAL_ERROR "No ${VORN_CROSS_ARCH} root in ${VORN_CROSS_ROOT}: "
        "scripts/cross-test.sh ${VORN_CROSS_ARCH} makes it")
endif()

set(CMAKE_C_COMPILER ${VORN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORN_CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT ${VORN_CROSS_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${VORN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the root's .pc files only, and prefixes their folders with the root.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VORN_CROSS_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${VORN_CROSS_ROOT}/usr/lib/${VORN_CROSS_TRIPLET}/pkgconfig:${VORN_CROSS_ROOT}/usr/share/pkgconfig)

# binfmt may not be registered, so everything of the target runs through qemu, and the
# programs' loader and libraries come from the root.
find_program(VORN_CROSS_QEMU_PATH ${VORN_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORN_CROSS_QEMU_PATH} -L ${VORN_CROSS_ROOT})
