// The picture decoder's code, compiled once here (when the build has it).

#if ORVANTIX_PICTURE_DECODER
#define STB_IMAGE_IMPLEMENTATION
#include "pictures/stb_image_unit.h"
#endif
