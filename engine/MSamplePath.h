// Where a sample named in an instrument file lives: names are stored relative to
// the instrument file, written with Windows separators.
#pragma once

#include "platform/QspPaths.h"

#include <string>

/** The path of the sample stored as name in the instrument file at base.
    Windows: a name that is empty, starts with '\\' or has a drive colon, or a base
    starting with '.', stays as it is; otherwise '/' becomes '\\', every "..\\" of
    the name climbs one folder up from the file's folder (the name keeping only
    what follows the last one), and the name is appended to that folder.
    POSIX: the same rules with '/', after every '\\' of the name became '/' (so a
    name starting with either separator stays as it is, apart from that). */
std::string resolveSamplePath (const std::string& name, const std::string& base,
                               qsp::PathStyle style = qsp::nativePathStyle());
