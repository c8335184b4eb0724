/*
 * Draws the list pictures at run time. Each function paints on a fresh transparent 16 x 16 pixmap
 * with antialiasing and wraps it in a QIcon. Coordinates are in pixels; outlines drawn with a
 * 1-pixel pen sit on half-pixel positions so that they cover single pixel rows. DrawFolder paints
 * one folder outline with whatever pen the caller has set, and FolderIcon uses it once or twice.
 */
#include "views/ui/list_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Side length, in pixels, of every icon pixmap.
constexpr int kSize = 16;

QPixmap Blank() {
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap holds undefined pixels, so it is cleared to transparent before anything is
    // drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon FeedBadgeIcon(bool unread) {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(unread ? QColor(0x2A, 0x6C, 0xD6) : QColor(0xF2, 0x8C, 0x28));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(4.5, 11.5), 1.6, 1.6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Both arcs are centred on the dot at (4.5, 11.5). Qt measures angles in sixteenths of a
    // degree, so 90 * 16 is a quarter turn from three o'clock to twelve, giving the upper-right
    // quarter. For radius 4.5 the bounding rectangle is (0, 7, 9, 9).
    for (const qreal radius : {4.5, 8.0})
        painter.drawArc(QRectF(4.5 - radius, 11.5 - radius, 2 * radius, 2 * radius), 0, 90 * 16);
    return QIcon(pixmap);
}

QIcon FailedFeedIcon() {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD0, 0x26, 0x26));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    // The two strokes cross at (8, 8), the centre of the disc drawn in (1, 1, 14, 14).
    painter.drawLine(QPointF(5, 5), QPointF(11, 11));
    painter.drawLine(QPointF(11, 5), QPointF(5, 11));
    return QIcon(pixmap);
}

QIcon EnvelopeIcon(bool read) {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline(0x55, 0x55, 0x55);
    painter.setPen(QPen(outline, 1));
    if (!read) {
        // Closed: a full sheet with the flap folded down over it.
        painter.setBrush(QColor(0xFF, 0xE8, 0x8C));
        painter.drawRect(QRectF(1.5, 3.5, 13, 9));
        // The V from both top corners down to (8, 9) is the closed flap.
        painter.drawPolyline(QPolygonF({{1.5, 3.5}, {8, 9}, {14.5, 3.5}}));
    } else {
        // Open: the flap stands up behind the sheet, whose front is paler.
        painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
        // The raised flap is drawn first, with its peak at (8, 2.5) above the sheet's top edge at
        // 7.5, so the sheet then covers its base.
        painter.drawPolygon(QPolygonF({{1.5, 7.5}, {8, 2.5}, {14.5, 7.5}}));
        painter.drawRect(QRectF(1.5, 7.5, 13, 7));
        // This V marks the fold where the open flap meets the front of the sheet.
        painter.drawPolyline(QPolygonF({{1.5, 7.5}, {8, 12}, {14.5, 7.5}}));
    }
    return QIcon(pixmap);
}

QIcon SortMarkerIcon(bool ascending) {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    const QPolygonF up({{8, 4.5}, {12.5, 11}, {3.5, 11}});
    const QPolygonF down({{3.5, 5}, {12.5, 5}, {8, 11.5}});
    // Up has its point at the top (y 4.5) and its base at y 11; down is the mirror, with its point
    // at y 11.5.
    painter.drawPolygon(ascending ? up : down);
    return QIcon(pixmap);
}

namespace {

// The outline is 11 wide and 8 high from `at` + (0, 1): a tab on the left up to x 4, a slope to x
// 5, then the body's top edge at y 2.5.
void DrawFolder(QPainter& painter, QPointF at, const QColor& fill) {
    painter.setBrush(fill);
    painter.drawPolygon(
        QPolygonF({at + QPointF(0, 1), at + QPointF(4, 1), at + QPointF(5, 2.5),
                   at + QPointF(11, 2.5), at + QPointF(11, 9), at + QPointF(0, 9)}));
}

} // namespace

QIcon FolderIcon(bool unread) {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x70, 0x55, 0x10), 1));
    if (unread) {
        DrawFolder(painter, {2.5, 3.5}, QColor(0xF5, 0xC8, 0x42));
    } else {
        // A stack: nothing new inside.
        DrawFolder(painter, {4.5, 1.5}, QColor(0xE6, 0xD3, 0x9E));
        DrawFolder(painter, {1.5, 5.5}, QColor(0xE6, 0xD3, 0x9E));
    }
    return QIcon(pixmap);
}

QIcon NewsBinIcon() {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x35, 0x55, 0x35), 1));
    painter.setBrush(QColor(0x9C, 0xC8, 0x8C));
    // The body narrows from 10 pixels wide at y 5.5 to 8 at the bottom. The lid is drawn after the
    // body so it covers the body's top edge.
    painter.drawPolygon(QPolygonF({{3, 5.5}, {13, 5.5}, {12, 14.5}, {4, 14.5}}));
    painter.drawRect(QRectF(2, 3, 12, 2.5));
    painter.drawLine(QPointF(6.5, 7.5), QPointF(6.5, 12.5));
    painter.drawLine(QPointF(9.5, 7.5), QPointF(9.5, 12.5));
    return QIcon(pixmap);
}

QIcon MediaFileIcon() {
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x50, 0x60), 1.3));
    painter.setBrush(Qt::NoBrush);
    // A paper clip: two nested loops open at the top.
    QPainterPath clip;
    clip.moveTo(10.5, 4.5);
    clip.lineTo(10.5, 11.5);
    // In Qt a negative sweep turns clockwise on screen. This arc goes from the right side down
    // round the bottom to the left, forming the outer loop's lower bend. The next arc goes from
    // the left side up over the top, forming the inner loop's bend.
    clip.arcTo(QRectF(6, 9.5, 4.5, 4.5), 0, -180);
    clip.lineTo(6, 3.5);
    clip.arcTo(QRectF(6, 1.5, 3, 3), 180, -180);
    clip.lineTo(9, 10.5);
    painter.drawPath(clip);
    return QIcon(pixmap);
}
