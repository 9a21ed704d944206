// The picture decoder's code, compiled once here (when the build has it), its
// memory drawn from the budget of the decoding under way.

#if ORVANTIX_PICTURE_DECODER
#include "pictures/decoder_memory.h"
#define STBI_MALLOC(size) ::orvantix::allocateDecoderBlock(size)
#define STBI_REALLOC(block, size) ::orvantix::reallocateDecoderBlock(block, size)
#define STBI_FREE(block) ::orvantix::freeDecoderBlock(block)
#define STB_IMAGE_IMPLEMENTATION
#include "pictures/stb_image_unit.h"
#endif
