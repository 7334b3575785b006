/*
 * Draws the house banners into any rectangle with a QPainter. A table of six banners gives each
 * one a headline, a tip, an icon and two colours, and DrawBanner picks one by index modulo the
 * table's size. It fills the area with a vertical gradient and a border, then splits it into an
 * icon square and a text box according to the area's shape. The icon is drawn in a 100 by 100
 * design space scaled to its square, and the texts are fitted into the box at the largest size
 * that works.
 */
#include "advert/Banners.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <iterator>

namespace advert {
namespace {

enum class Icon { Globe, Download, Upload, Document, Stop, Disk };

struct Banner {
  const char* headline;
  const char* tip;
  Icon icon;
  // The gradient's top colour. The dark one is the gradient's bottom, the border's base and the
  // icon's ink. Both are written as 0xRRGGBB, which QColor takes as opaque.
  QRgb light;
  QRgb dark;
};

const Banner kBanners[] = {
    // Word joiners keep "Kavo´s" on one line.
    {"Kavo\u2060´\u2060s FTP Client", "Your files on every server, side by side with your PC.", Icon::Globe, 0x3d7be0,
     0x123a80},
    {"Download", "Drag files from the Remote list onto the Local list.", Icon::Download, 0x3aa65a, 0x145a2a},
    {"Upload", "Drag files from the Local list onto the Remote list.", Icon::Upload, 0xe08a2e, 0x8a4310},
    {"Open", "Double-click a local file to open it with its program.", Icon::Document, 0x8a5ad0, 0x42207a},
    {"Abort", "Abort stops a running transfer and connects again.", Icon::Stop, 0xd0484a, 0x701a1c},
    {"Profiles", "Check Save Changes to keep a site in your profile list.", Icon::Disk, 0x2aa6a6, 0x0e5656},
};

// Sizes are set in pixels, not points, so text fits the banner's pixel rectangle at any screen
// resolution. The style hint lets Qt fall back to any sans-serif face when no font of that family
// exists.
QFont BannerFont(int pixels, bool bold) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// An arrow pointing down in the icon's 100 x 100 square.
QPolygonF DownArrow() {
  return QPolygonF({QPointF(40, 12), QPointF(60, 12), QPointF(60, 48), QPointF(80, 48), QPointF(50, 86),
                    QPointF(20, 48), QPointF(40, 48)});
}

// Draws the icon on a white tile in a 100 x 100 square.
void DrawIcon(QPainter& painter, Icon icon, const QColor& ink) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The corner radius of 18 is in the same 100-unit space, so it scales with the icon.
  painter.drawRoundedRect(QRectF(0, 0, 100, 100), 18, 18);
  const QPen line(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(line);
  painter.setBrush(Qt::NoBrush);
  switch (icon) {
    case Icon::Globe:
      painter.drawEllipse(QRectF(15, 15, 70, 70));
      painter.drawEllipse(QRectF(36, 15, 28, 70));
      painter.drawLine(QLineF(15, 50, 85, 50));
      painter.drawLine(QLineF(24, 32, 76, 32));
      painter.drawLine(QLineF(24, 68, 76, 68));
      break;
    case Icon::Download:
    case Icon::Upload: {
      QPolygonF arrow = DownArrow();
      // Mirrors the arrow top to bottom: y becomes 100 - y, so the tip at y 86 moves to 14 and the
      // arrow points up.
      if (icon == Icon::Upload) arrow = QTransform(1, 0, 0, -1, 0, 100).map(arrow);
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawPolygon(arrow);
      break;
    }
    case Icon::Document: {
      QPainterPath page;
      page.moveTo(25, 12);
      page.lineTo(60, 12);
      page.lineTo(77, 29);
      page.lineTo(77, 88);
      page.lineTo(25, 88);
      page.closeSubpath();
      painter.drawPath(page);
      // The fold of the clipped top right corner.
      painter.drawPolyline(QPolygonF({QPointF(60, 12), QPointF(60, 29), QPointF(77, 29)}));
      for (int y : {46, 59, 72}) painter.drawLine(QLineF(36, y, 66, y));
      break;
    }
    case Icon::Stop: {
      QPolygonF octagon;
      for (int corner = 0; corner < 8; ++corner)
        octagon << QTransform().translate(50, 50).rotate(22.5 + 45 * corner).map(QPointF(0, -40));
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawPolygon(octagon);
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(28, 43, 44, 14));
      break;
    }
    case Icon::Disk:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ink);
      painter.drawRoundedRect(QRectF(14, 14, 72, 72), 8, 8);
      painter.setBrush(Qt::white);
      painter.drawRect(QRectF(32, 14, 36, 25));
      painter.drawRect(QRectF(24, 52, 52, 34));
      painter.setBrush(ink);
      painter.drawRect(QRectF(54, 19, 8, 15));
      break;
  }
}

// Headline and tip as large as they fit in `box`; in a box too small for the
// tip, the headline alone.
void DrawTexts(QPainter& painter, const QRect& box, const Banner& banner) {
  const QString headline = QString::fromUtf8(banner.headline);
  const QString tip = QString::fromUtf8(banner.tip);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  const QColor headlineColour(0xffe680);
  // Starts at a third of the box height, at most 16 pixels: a 50-pixel box starts at 16 and a
  // 30-pixel box at 10. The headline is always two pixels larger than the tip.
  for (int size = std::min(box.height() / 3, 16); size >= 8; --size) {
    const QFont headlineFont = BannerFont(size + 2, true);
    const QFont tipFont = BannerFont(size, false);
    const QRect headlineRect = QFontMetrics(headlineFont).boundingRect(box, flags, headline);
    const QRect tipRect = QFontMetrics(tipFont).boundingRect(box, flags, tip);
    const int height = headlineRect.height() + tipRect.height();
    // A size fits only when neither text is wider than the box and both, stacked, are no taller.
    // Otherwise the next smaller size is tried.
    if (headlineRect.width() > box.width() || tipRect.width() > box.width() || height > box.height()) continue;
    // Centres the stacked pair vertically in the box.
    const int top = box.top() + (box.height() - height) / 2;
    painter.setFont(headlineFont);
    painter.setPen(headlineColour);
    painter.drawText(QRect(box.left(), top, box.width(), headlineRect.height()), flags, headline);
    painter.setFont(tipFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(box.left(), top + headlineRect.height(), box.width(), tipRect.height()), flags, tip);
    return;
  }
  // Reached when no size down to 8 fits both texts: the headline alone is tried, from the box
  // height or 16 down to 6.
  for (int size = std::min(box.height(), 16); size >= 6; --size) {
    const QFont font = BannerFont(size, true);
    const QRect needed = QFontMetrics(font).boundingRect(box, flags, headline);
    if (needed.width() > box.width() || needed.height() > box.height()) continue;
    painter.setFont(font);
    painter.setPen(headlineColour);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, headline);
    return;
  }
  // Nothing fits even at 6 pixels, so one line is drawn, cut off with an ellipsis at the box
  // width.
  painter.setFont(BannerFont(6, true));
  painter.setPen(headlineColour);
  painter.drawText(box, Qt::AlignCenter, painter.fontMetrics().elidedText(headline, Qt::ElideRight, box.width()));
}

}  // namespace

int BannerCount() { return static_cast<int>(std::size(kBanners)); }

void DrawBanner(QPainter& painter, const QRect& area, int banner) {
  // The index wraps, so 7 with six banners shows banner 1.
  const Banner& shown = kBanners[banner % BannerCount()];
  // Saves the host painter's state, so the clip and render hints set below are undone by the final
  // restore.
  painter.save();
  painter.setClipRect(area);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

  QLinearGradient background(area.topLeft(), area.bottomLeft());
  background.setColorAt(0, QColor(shown.light));
  background.setColorAt(1, QColor(shown.dark));
  painter.fillRect(area, background);
  painter.setPen(QColor(shown.dark).darker(140));
  painter.setBrush(Qt::NoBrush);
  // Inset by half a pixel so the one-pixel border covers the area's outer pixels exactly, instead
  // of straddling the edge and being half clipped.
  painter.drawRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5));

  // The icon goes left of the text in a wide banner and above it otherwise.
  const int margin = std::max(2, std::min(area.width(), area.height()) / 12);
  QRect inner = area.adjusted(margin, margin, -margin, -margin);
  QRect text = inner;
  QRect icon;
  // Wide means at least 3 to 2. For the 468 by 60 format the margin is max(2, 60/12) = 5 and inner
  // is 458 by 50, which counts as wide. The side is min(50, 458/4) = 50, and the text box starts
  // 55 pixels right of inner and is 403 wide.
  if (2 * inner.width() >= 3 * inner.height()) {
    const int side = std::min(inner.height(), inner.width() / 4);
    icon = QRect(inner.left(), inner.top() + (inner.height() - side) / 2, side, side);
    text.setLeft(icon.right() + 1 + margin);
  } else {
    // For 120 by 240 the margin is 10 and inner is 100 by 220, which is not wide. The side is
    // min(100, 73) = 73, centred at the top, and the text box begins 83 pixels down and is 137
    // high.
    const int side = std::min(inner.width(), inner.height() / 3);
    icon = QRect(inner.left() + (inner.width() - side) / 2, inner.top(), side, side);
    text.setTop(icon.bottom() + 1 + margin);
  }
  // The nested save keeps the icon's translate and scale away from the texts drawn after it.
  painter.save();
  painter.translate(icon.topLeft());
  painter.scale(icon.width() / 100.0, icon.height() / 100.0);
  DrawIcon(painter, shown.icon, QColor(shown.dark));
  painter.restore();
  DrawTexts(painter, text, shown);
  painter.restore();
}

}  // namespace advert
