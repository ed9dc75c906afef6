#include "capture/shell/silverbutton/SilverColors.h"

namespace qz::silver {

Colors SetColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor)
{
    return button::DeriveColors(backColor, foreColor, maskColor, -0.1f);
}

} // namespace qz::silver
