# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# The Windows Qt's prefix comes in through CMAKE_PREFIX_PATH; Qt's host tools
# (moc, uic, rcc) are the system's, through QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ORBEK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORBEK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORBEK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ORBEK_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORBEK_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the cross-built tests under Wine.
# Debian keeps wine64 in /usr/lib/wine when the "wine" wrapper package is not installed.
find_program(ORBEK_WINE wine64 PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBEK_WINE})
