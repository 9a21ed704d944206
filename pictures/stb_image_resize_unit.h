#pragma once
// The resampler's declarations (Debian's libstb-dev), as its one
// implementation file builds it.

#include <stb_image_resize.h>
