// The one compiled copy of stb_truetype (a single-header library).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
