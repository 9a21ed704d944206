// The resampler's code, compiled once here (when the build has it).

#if ORVANTIX_PICTURE_DECODER
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "pictures/stb_image_resize_unit.h"
#endif
