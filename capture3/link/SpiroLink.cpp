#include "capture3/link/Links.h"

namespace qz::capture3 {

std::unique_ptr<Link> MakeSpiroLink(const LinkEnv&) { return nullptr; }

} // namespace qz::capture3
