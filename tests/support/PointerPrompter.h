#pragma once
// A FakePrompter that also notes, for every message, whether the hourglass pointer was up when it
// came: a window that fails while it loads shows by it that it loads under the hourglass.
#include "tests/main/detail/DetailFixture.h"

#include <QCursor>
#include <QGuiApplication>

#include <vector>

namespace qz::test {

struct PointerPrompter : qz::detail::test::FakePrompter {
    void Message(const std::string& text, const std::string& title, qz::detail::MsgIcon icon) override
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        waiting.push_back(c && c->shape() == Qt::WaitCursor);
        FakePrompter::Message(text, title, icon);
    }
    std::vector<bool> waiting;
};

} // namespace qz::test
