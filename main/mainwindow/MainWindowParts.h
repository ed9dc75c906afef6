#pragma once
// Small helpers shared by the main window's source files (MainWindow*.cpp, Main*.cpp); not for
// other code.
#include "base/foundation/LogWriter.h"
#include "base/ui/WaitPointer.h"
#include "main/send/core/SendResult.h"

#include <QDate>
#include <QGuiApplication>
#include <QString>

#include <chrono>
#include <string>

namespace qz::mainwindow {

inline const char* const kIdle = "        (未接続)";
inline const char* const kConnected = "        (通信中)";
inline const char* const kAbnormalEnd = "        (異常終了)";
// The window's sizes are kept in twips; fifteen make a pixel.
inline constexpr int kTwips = 15;

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

inline std::string Now() { return qz::LogTimeText(std::chrono::system_clock::now()); }
inline std::string Today() { return S(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))); }

// The hourglass pointer while a command works, the default pointer again after it.
using qz::WaitPointer;

// The stored text of a send's result code.
inline std::string SendText(int code)
{
    return qz::send::SendResultText(static_cast<qz::send::SendResultCode>(code));
}

} // namespace qz::mainwindow
