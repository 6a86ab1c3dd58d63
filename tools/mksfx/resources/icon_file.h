// Icons: a .ico file's images become one icon resource each, and its directory becomes the
// icon group that Explorer, the taskbar and the title bar pick a size from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mksfx/pe/resource_section.h"
#include "tools/mksfx/support/binary.h"

namespace mksfx {

// The resources for the icons of a .ico file's bytes: the images as icons 1, 2, ... and
// group 1 listing them. Throws Failure, naming `name`, when the file is not a sound .ico.
std::vector<Resource> IconResources(const Bytes& icoFile, const std::string& name);

// "16x16 4-bit, 32x32 4-bit" for an icon group's bytes; throws Failure when not sound.
std::string IconGroupSizes(const Bytes& group);

// The icon mksfx gives a self-extractor without --icon; drawn by make_default_icon.py.
Bytes DefaultIcon();

}  // namespace mksfx
