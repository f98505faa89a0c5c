#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes cli/info_ids.cpp: the English identifier of every kind the image
model names (formats, geometry sources, file systems, findings, open errors),
each its enum name in lower case with hyphens. Run from the repository's root
when the compiler says a kind has none, then clang-format the file."""
import re
def enum_names(path, name):
    s=open(path).read()
    i=s.index('enum class %s'%name)
    body=s[s.index('{',i)+1:s.index('}',i)]
    body=re.sub(r'//[^\n]*','',body)
    return [n.strip().split('=')[0].strip() for n in body.split(',') if n.strip()]
def kebab(n):
    return re.sub(r'(?<=[a-z0-9])(?=[A-Z])','-',n).lower()
def switch(fn, enum, qual, names, special={}, none=None):
    out='QString %s(%s value)\n{\n    switch (value) {\n'%(fn,qual)
    for n in names:
        if n==none:
            out+='    case %s::%s: return {};\n'%(qual,n)
        else:
            out+='    case %s::%s: return QStringLiteral("%s");\n'%(qual,n,special.get(n,kebab(n)))
    out+='    }\n    return {};\n}\n'
    return out
src='''// SPDX-License-Identifier: GPL-3.0-or-later
#include "info_ids.h"

// Each kind's name in lower case with hyphens: VhdFooterChecksum is
// "vhd-footer-checksum". Written by scripts/info_ids.py.
namespace cli {

'''
src+=switch('formatId','Format','image::Format',enum_names('image/containers/container.h','Format'))+'\n'
src+=switch('geometrySourceId','GeometrySource','image::GeometrySource',enum_names('image/finding.h','GeometrySource'))+'\n'
src+=switch('fileSystemId','FileSystem','image::FileSystem',enum_names('image/tables/boot_sector.h','FileSystem'))+'\n'
src+='''QString severityId(image::Severity severity)
{
    switch (severity) {
    case image::Severity::FileFault: return QStringLiteral("error");
    case image::Severity::Disagreement: return QStringLiteral("disagreement");
    case image::Severity::Note: return QStringLiteral("note");
    }
    return {};
}

'''
src+=switch('findingKindId','FindingKind','image::FindingKind',enum_names('image/finding.h','FindingKind'))+'\n'
src+=switch('openErrorId','OpenError','image::OpenError',enum_names('image/byte_source.h','OpenError'),none='None')
src+='\n} // namespace cli\n'
open('cli/info_ids.cpp','w').write(src)
