// Drawing of the program's icons, so that no image files have to be shipped.
#include "AppIcons.h"

#include "CommandIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <functional>

namespace {

using DrawFn = std::function<void(QPainter&)>;

// Renders a picture drawn on a logical canvas of w x h at several device sizes.
QIcon render(int w, int h, const DrawFn& draw, std::initializer_list<int> scales = {1, 2})
{
    // Each scale adds one pixmap of w*scale by h*scale pixels, and QIcon picks the one closest to
    // the size asked for. With the default {1, 2}, a 24 by 22 command picture is made at 24x22 and
    // at 48x44.
    QIcon icon;
    for (int scale : scales) {
        QPixmap pm(w * scale, h * scale);
        // A new QPixmap's contents are uninitialised, so it is cleared to transparent first;
        // whatever the draw function leaves untouched then shows through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter lets every draw function work in logical units only. A point at
        // (17.5, 15.5) lands at (35, 31) in the 2x pixmap.
        p.scale(scale, scale);
        draw(p);
        // Painting is ended so the pixmap holds the finished picture when the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A line through the points, closed back to the first when `closed`.
QPainterPath pathThrough(std::initializer_list<QPointF> points, bool closed = false)
{
    QPainterPath path;
    // The points become one polygon subpath. Left open, the last point is not joined to the first:
    // the outline stays open, but a fill still covers the enclosed area, as with the folder tab.
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    if (closed)
        path.closeSubpath();
    return path;
}

void drawFolder(QPainter& p)
{
    // Half-pixel coordinates centre a 1-pixel pen on pixel centres at scale 1, so the outlines
    // cover whole pixels instead of being smeared over two.
    const QPainterPath tab = pathThrough({{2.5, 6.5}, {2.5, 4.5}, {8.5, 4.5}, {10.5, 6.5}});
    p.setPen(QPen(QColor(0x9a, 0x6c, 0x10), 1));
    p.setBrush(QColor(0xe8, 0xb8, 0x40));
    p.drawPath(tab);
    QLinearGradient g(0, 6, 0, 19);
    g.setColorAt(0, QColor(0xff, 0xd8, 0x6a));
    g.setColorAt(1, QColor(0xf0, 0xb0, 0x30));
    // The body is drawn after the tab, so it covers the tab's lower edge.
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 6.5, 17, 12), 1.5, 1.5);
}

void drawDocument(QPainter& p)
{
    // Five points closed into the page outline, with the upper right corner cut off at 45 degrees
    // from (13.5, 1.5) to (17.5, 5.5).
    const QPainterPath page =
        pathThrough({{4.5, 1.5}, {13.5, 1.5}, {17.5, 5.5}, {17.5, 19.5}, {4.5, 19.5}}, true);
    p.setPen(QPen(QColor(0x70, 0x78, 0x88), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // The fold is an open path of three points. Its fill closes the triangle along the cut corner,
    // while its outline strokes only the two inner edges.
    const QPainterPath fold = pathThrough({{13.5, 1.5}, {13.5, 5.5}, {17.5, 5.5}});
    p.setBrush(QColor(0xdd, 0xe2, 0xea));
    p.drawPath(fold);
    p.setPen(QPen(QColor(0xa8, 0xb4, 0xc8), 1));
    // Text rows at y 8.5, 11, 13.5 and 16; the next step, 18.5, fails y < 18, so there are four
    // lines.
    for (double y = 8.5; y < 18; y += 2.5)
        p.drawLine(QPointF(6.5, y), QPointF(15.5, y));
}

// A round badge at the lower right corner holding a white sign.
void drawBadge(QPainter& p, const QColor& colour, const DrawFn& sign)
{
    // darker(140) divides the colour's brightness by 1.4 to give the rim.
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    // A radius of 6 around (17.5, 15.5) reaches x 23.5 and y 21.5, just inside the 24 by 22
    // canvas. It overlaps the lower right of the folder or page drawn before it.
    p.drawEllipse(QPointF(17.5, 15.5), 6, 6);
    // The sign functions draw with this white, round-capped pen and no brush. They only call
    // drawLine and drawPolyline, so they keep the pen set here.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    sign(p);
}

void plusSign(QPainter& p)
{
    // Both strokes are 6 long and cross at the badge centre (17.5, 15.5).
    p.drawLine(QPointF(14.5, 15.5), QPointF(20.5, 15.5));
    p.drawLine(QPointF(17.5, 12.5), QPointF(17.5, 18.5));
}

void crossSign(QPainter& p)
{
    // Two diagonals of a 5 by 5 square centred on the badge centre.
    p.drawLine(QPointF(15, 13), QPointF(20, 18));
    p.drawLine(QPointF(20, 13), QPointF(15, 18));
}

void upArrow(QPainter& p)
{
    // The shaft runs up from y 19 to the tip at 12.5, where the two strokes of the head meet it.
    p.drawLine(QPointF(17.5, 19), QPointF(17.5, 12.5));
    p.drawPolyline(QPolygonF({QPointF(14.5, 15.5), QPointF(17.5, 12.5), QPointF(20.5, 15.5)}));
}

void downArrow(QPainter& p)
{
    p.drawLine(QPointF(17.5, 12), QPointF(17.5, 18.5));
    p.drawPolyline(QPolygonF({QPointF(14.5, 15.5), QPointF(17.5, 18.5), QPointF(20.5, 15.5)}));
}

void rightArrow(QPainter& p)
{
    p.drawLine(QPointF(14, 15.5), QPointF(20.5, 15.5));
    p.drawPolyline(QPolygonF({QPointF(17.5, 12.5), QPointF(20.5, 15.5), QPointF(17.5, 18.5)}));
}

void magnifier(QPainter& p)
{
    // Unlike the signs, the magnifier sets its own pen and brush and is drawn over the page
    // without a badge. Its lens fill has alpha 200, so the page lines show faintly through.
    p.setPen(QPen(QColor(0x20, 0x40, 0x70), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xc8, 0xe4, 0xff, 200));
    p.drawEllipse(QPointF(15, 13), 4.5, 4.5);
    // The handle starts on the lens rim towards the lower right: 4.5 divided by the square root of
    // 2 is about 3.2, giving roughly 15 + 3.3 = 18.3 and 13 + 3.3 = 16.3.
    p.drawLine(QPointF(18.3, 16.3), QPointF(22, 20));
}

void helpSign(QPainter& p)
{
    // The gradient centre (10, 8) lies above and to the left of the disc centre (12, 11), so the
    // disc darkens towards its lower right.
    QRadialGradient g(QPointF(10, 8), 12);
    g.setColorAt(0, QColor(0x5a, 0x9c, 0xf0));
    g.setColorAt(1, QColor(0x1c, 0x4c, 0xa8));
    p.setPen(QPen(QColor(0x14, 0x38, 0x80), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(12, 11), 9, 9);
    QFont f;
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The rectangle (3, 2, 18, 18) is centred on (12, 11), the disc centre, so the centred
    // question mark sits in the middle of the disc.
    p.drawText(QRectF(3, 2, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
}

// Three stacked pages on a blue tile: the versions of one document.
void drawProgram(QPainter& p)
{
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(0x3a, 0x6e, 0xc0));
    g.setColorAt(1, QColor(0x1a, 0x3a, 0x78));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    // Pages are drawn from the back (i = 2) to the front (i = 0), so each one covers the page
    // behind it. Each step moves 3.5 down and right: the front page starts at (7.5, 5.5), the back
    // one at (14.5, 12.5).
    for (int i = 2; i >= 0; --i) {
        const double x = 7 + i * 3.5, y = 5 + i * 3.5;
        p.setPen(QPen(QColor(0x1a, 0x3a, 0x78), 1));
        // Only the front page is white; the two behind it are tinted.
        p.setBrush(i == 0 ? QColor(Qt::white) : QColor(0xd8, 0xe4, 0xf4));
        p.drawRect(QRectF(x + 0.5, y + 0.5, 13, 16));
    }
    p.setPen(QPen(QColor(0x3a, 0x6e, 0xc0), 1.5));
    // Text rows at y 10, 13, 16 and 19, all on the front page, which spans y 5.5 to 21.5.
    for (double y = 10; y < 20; y += 3)
        p.drawLine(QPointF(10, y), QPointF(17, y));
}

void drawLock(QPainter& p)
{
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so 0 to 180*16 is the upper half of the
    // ellipse: the bow of the shackle.
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    // The legs continue the shackle from the arc ends at y 6 (the ellipse centre, 1.5 + 9/2) down
    // into the body at 7.5.
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 7.5));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 7.5));
    QLinearGradient g(0, 7, 0, 15);
    g.setColorAt(0, QColor(0xff, 0xd8, 0x50));
    g.setColorAt(1, QColor(0xd0, 0x98, 0x10));
    p.setPen(QPen(QColor(0x8a, 0x60, 0x08), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1, 1);
    p.setBrush(QColor(0x50, 0x38, 0x04));
    // The keyhole is drawn last so it sits on top of the body.
    p.drawEllipse(QPointF(8, 10.5), 1, 1);
}

}  // namespace

QIcon AppIcons::programIcon()
{
    // Adds a 4x pixmap of 128 by 128 to the 32 and 64 pixel ones.
    return render(32, 32, drawProgram, {1, 2, 4});
}

QIcon AppIcons::commandIcon(int id)
{
    // The lambdas below capture these colours by reference. That is enough because render calls
    // each draw function before it returns.
    const QColor green(0x2e, 0x9a, 0x3a), red(0xd0, 0x30, 0x30), blue(0x2a, 0x6a, 0xd0),
        orange(0xe0, 0x80, 0x20);
    switch (id) {
    case cmd::CreateRepository:
        // Repository commands draw a folder and file commands a page, each with a badge whose
        // colour and sign tell the command apart.
        return render(24, 22, [&](QPainter& p) { drawFolder(p); drawBadge(p, green, plusSign); });
    case cmd::DeleteRepository:
        return render(24, 22, [&](QPainter& p) { drawFolder(p); drawBadge(p, red, crossSign); });
    case cmd::AddFile:
        return render(24, 22, [&](QPainter& p) { drawDocument(p); drawBadge(p, green, upArrow); });
    case cmd::CheckOut:
        return render(24, 22, [&](QPainter& p) { drawDocument(p); drawBadge(p, blue, downArrow); });
    case cmd::ViewFile:
        return render(24, 22, [&](QPainter& p) { drawDocument(p); magnifier(p); });
    case cmd::MoveFile:
        return render(24, 22, [&](QPainter& p) { drawDocument(p); drawBadge(p, orange, rightArrow); });
    case cmd::DeleteFile:
        return render(24, 22, [&](QPainter& p) { drawDocument(p); drawBadge(p, red, crossSign); });
    case cmd::HelpTopics:
        // helpSign already matches DrawFn, so it needs no wrapping lambda.
        return render(24, 22, helpSign);
    default:
        // Any other id gets a null QIcon.
        return {};
    }
}

std::vector<QIcon> AppIcons::repositoryImages(const QStyle* style)
{
    // Index 0 is the closed folder, 1 the lock and 2 the open folder. The folders come from the
    // style at its own sizes; only the lock is drawn, on a 16 by 16 canvas.
    return {style->standardIcon(QStyle::SP_DirClosedIcon), render(16, 16, drawLock),
            style->standardIcon(QStyle::SP_DirOpenIcon)};
}
