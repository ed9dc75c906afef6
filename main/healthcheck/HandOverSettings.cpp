#include "main/healthcheck/HandOverSettings.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

namespace qz::healthcheck {

HandOverSettings HandOverSettingsOf(const qz::Settings& settings)
{
    HandOverSettings s;
    const std::string folder = Trim(settings.Get(kHandOverSection, "LaboFolder"));
    s.laboFolder = folder.empty() ? settings.DataFolder() / "QZB_TEMP" / "divedo" : std::filesystem::path(folder);
    s.localServer = Trim(settings.Get(kHandOverSection, "LocalServer"));
    if (s.localServer.empty())
        s.localServer = "http://localhost";
    s.imageEditor = Trim(settings.Get(kHandOverSection, "ImageEditor"));
    return s;
}

} // namespace qz::healthcheck
