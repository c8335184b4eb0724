/*
 * Draws the program's icons at run time with QPainter. DrawIcon paints the feed sign on a 64-pixel
 * pixmap, lighting all of it or one part. From that, the public functions build the plain icon,
 * the three download frames and badged copies of an icon.
 */
#include "app/program_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

constexpr int kSize = 64;
const QColor kOrange(0xF2, 0x8C, 0x28);

/// The feed sign: a dot and two arcs on a rounded square. `sweep` lights the arcs one by one.
QPixmap DrawIcon(int lit) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOrange);
    painter.drawRoundedRect(QRectF(2, 2, kSize - 4, kSize - 4), 12, 12);

    const QColor on(Qt::white);
    const QColor off(255, 255, 255, 90);
    painter.setBrush(lit < 0 || lit == 0 ? on : off);
    painter.drawEllipse(QPointF(18, 46), 6, 6);
    for (int arc = 1; arc <= 2; ++arc) {
        QPen pen(lit < 0 || lit == arc ? on : off, 7, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The radii are 18 and 32 around the dot's centre (18, 46). Qt counts angles in sixteenths
        // of a degree, so each arc spans 0 to 90 degrees, from the dot's right up to above it.
        const qreal radius = 14.0 * arc + 4;
        painter.drawArc(QRectF(18 - radius, 46 - radius, 2 * radius, 2 * radius), 0, 90 * 16);
    }
    return pixmap;
}

} // namespace

QIcon ProgramIcon() {
    return QIcon(DrawIcon(-1));
}

QList<QIcon> DownloadAnimationFrames() {
    return {QIcon(DrawIcon(0)), QIcon(DrawIcon(1)), QIcon(DrawIcon(2))};
}

QIcon WithUnreadBadge(const QIcon& base, int unread) {
    if (unread <= 0)
        return base;
    const QString text = unread > 999 ? QStringLiteral("999+") : QString::number(unread);
    QIcon badged;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = base.pixmap(size, size);
        // Sizes the base icon cannot give are skipped.
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setBold(true);
        // The text is 9/20 of the icon, at least 7 px: size 16 gives 7 px, and size 64 gives 28.
        font.setPixelSize(std::max(7, size * 9 / 20));
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int height = metrics.height();
        // The badge is as wide as the text plus half the height. It is never narrower than the
        // height, which makes a circle for one digit, nor wider than the icon.
        const int width =
            std::min(size, std::max(height, metrics.horizontalAdvance(text) + height / 2));
        const QRectF badge(size - width, size - height, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xD0, 0x20, 0x20));
        painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        painter.end();
        badged.addPixmap(pixmap);
    }
    return badged;
}
