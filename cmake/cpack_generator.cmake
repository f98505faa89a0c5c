# SPDX-License-Identifier: GPL-3.0-or-later
# Per generator: the zip unpacks into a folder of its own; the installer chooses its folder itself.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
