#include "capture3/link/Links.h"

namespace qz::capture3 {

std::unique_ptr<Link> MakePoctLink(const LinkEnv&) { return nullptr; }
std::unique_ptr<Link> MakeHorLink(const LinkEnv&) { return nullptr; }
std::unique_ptr<Link> MakeSpiroLink(const LinkEnv&) { return nullptr; }
std::unique_ptr<Link> MakeSpotLink(const LinkEnv&) { return nullptr; }

} // namespace qz::capture3
