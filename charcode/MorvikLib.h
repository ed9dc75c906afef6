#pragma once

namespace morvik {
const char* LibraryName();
}
