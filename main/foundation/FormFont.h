#pragma once
// The font of the program's forms: the Japanese UI Gothic where it is installed, the IPA Gothic
// faces on a plain Debian system.
class QFont;
class QWidget;

namespace qz {

// "MS UI Gothic" first, then the IPA Gothic families, at `pointSize` points.
QFont FormFont(double pointSize = 9.0);

// "ＭＳ Ｐゴシック" where installed, else the proportional Gothic faces of this system, at `pointSize`.
QFont PGothicFont(double pointSize);

// Sets FormFont(pointSize) on `form`; its children inherit it.
void UseFormFont(QWidget& form, double pointSize = 9.0);

} // namespace qz
