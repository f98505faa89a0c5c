# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the assembled probe (INPUT) as the bytes of probeSector() into OUTPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(NOT digits EQUAL 1024)
    message(FATAL_ERROR "the probe is not one sector of 512 bytes: ${INPUT}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from probe.asm when built.\n#include \"image/emulator_check/probe_sector.h\"\n\nnamespace image {\n\nQByteArray probeSector()\n{\n    static const char bytes[] = {${bytes}};\n    return QByteArray::fromRawData(bytes, sizeof bytes);\n}\n\n} // namespace image\n")
