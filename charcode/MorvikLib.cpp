// Character-code detection and conversion library.
#include "charcode/MorvikLib.h"

namespace morvik {
const char* LibraryName() { return "MorvikLib"; }
}
