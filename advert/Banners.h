#pragma once
// The house banners: short tips about the program, drawn with text and simple
// shapes to fit any banner format.

#include <QPainter>
#include <QRect>

namespace advert {

int BannerCount();

// Draws banner number `banner` (modulo the count) filling `area`.
void DrawBanner(QPainter& painter, const QRect& area, int banner);

}  // namespace advert
