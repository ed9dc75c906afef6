#pragma once
// The layout check of tests/support/LayoutCheck.h for the main program's windows: every page of
// each of the window's tab controls is made active in turn, as a user would choose it.
#include "main/controls/tab/ucXTab.h"
#include "tests/support/LayoutCheck.h"

#include <QWidget>

#include <string>
#include <vector>

namespace qz::test {

inline std::vector<Pages> TabPages(QWidget& window)
{
    std::vector<Pages> pages;
    for (qz::ucXTab* tab : window.findChildren<qz::ucXTab*>())
        pages.push_back({tab->TabCount(), tab->ActiveTab(), [tab](int i) { tab->setActiveTab(i); }});
    return pages;
}

// `window` must be shown (offscreen) at its own size before the call.
inline std::vector<std::string> TabLayoutFaults(QWidget& window) { return LayoutFaults(window, TabPages(window)); }

} // namespace qz::test
