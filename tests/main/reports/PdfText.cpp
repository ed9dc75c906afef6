#include "tests/main/reports/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace qz::reports::test {

int PdfWord::column() const { return static_cast<int>(std::lround(xMin / 6.0)); }
// The word's box starts a little below the top of its line.
int PdfWord::line() const { return static_cast<int>(std::floor((yMin + 4.0) / 12.0)); }

namespace {

QString Html(const std::filesystem::path& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Unescape(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

} // namespace

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf)
{
    std::vector<PdfWord> out;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    int page = 0;
    auto it = tag.globalMatch(Html(pdf));
    while (it.hasNext()) {
        auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        out.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble(), Unescape(m.captured(5)).toStdString()});
    }
    return out;
}

int PdfPages(const std::filesystem::path& pdf)
{
    return static_cast<int>(Html(pdf).count(QStringLiteral("<page ")));
}

std::string WordAt(const std::vector<PdfWord>& words, int page, int x, int y)
{
    for (const PdfWord& w : words)
        if ((page == 0 || w.page == page) && w.column() == x && w.line() == y) return w.text;
    return {};
}

} // namespace qz::reports::test
