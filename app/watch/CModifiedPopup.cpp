// The "has been modified" notification: its layout, fading, dragging and the clicks on its two items.
#include "CModifiedPopup.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

// Transparency is out of 255, so 200 gives an opacity of about 0.78 at the end of fading in.
constexpr double FullOpacity = CModifiedPopup::Transparency / 255.0;

QRect workArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a fixed 1024 by 768 area is assumed so that sizing and placement
    // still have numbers.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QString CModifiedPopup::captionFor(const QString& path)
{
    // The leading newline leaves the first line empty, and the close mark is drawn there.
    return QStringLiteral("\n") + path + QStringLiteral("\n has been modified, click me to check it into Quillet");
}

// The popup has no parent. Together with the tool, frameless, on-top and no-focus flags and
// WA_ShowWithoutActivating, this keeps it from taking focus from the window in use.
CModifiedPopup::CModifiedPopup(const QString& path, QObject* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_path(path), m_caption(captionFor(path))
{
    setObjectName(QStringLiteral("CModifiedPopup"));
    // Closing, whether at the end of the fade or through the close mark, also deletes the object.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Tracking delivers move events with no button pressed, which the hover highlighting needs.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Quillet"));
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { delete this; });

    // The text box is fitted to the caption; a path too long for the screen wraps anywhere.
    const QFontMetrics fm(font());
    // The very large rectangle measures the caption without wrapping, so only its own newlines
    // break lines.
    QRect fitted = fm.boundingRect(QRect(0, 0, 100000, 100000), m_textFlags, m_caption);
    // For example, a 1920-pixel-wide work area allows 1880 pixels; a wider caption is measured
    // again within 1880 with wrapping anywhere. The limit never drops below 200.
    const int widest = std::max(200, workArea().width() - 40);
    if (fitted.width() > widest) {
        m_textFlags |= Qt::TextWrapAnywhere;
        fitted = fm.boundingRect(QRect(0, 0, widest, 100000), m_textFlags, m_caption);
    }
    const int w = fitted.width();
    const int h = fitted.height();
    m_textRect = QRect(TextLeft, TextTop, w, h);
    // The close mark sits in the caption's empty first line, at the top right.
    m_closeRect = QRect(w + 2, 10, CloseSize, CloseSize);
    // The window adds a 20-pixel margin to the text size in each direction, and the margin is the
    // area that drags the window.
    setFixedSize(w + 20, h + 20);

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(AnimationMs);
    m_stay = new QTimer(this);
    m_stay->setSingleShot(true);
    connect(m_stay, &QTimer::timeout, this, &CModifiedPopup::fadeOut);
}

void CModifiedPopup::popup(int showMs)
{
    const QRect area = workArea();
    // The right edge of the window lands on the area's right edge, because QRect::right() is the
    // last pixel column; the bottom edge is placed the same way.
    move(area.right() - width() + 1, area.bottom() - height() + 1);
    setWindowOpacity(0.0);
    show();
    m_fade->stop();
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(FullOpacity);
    // Clearing the finished connections first leaves exactly one follow-up after fading in:
    // starting the stay timer with showMs. A repeated popup or fadeOut therefore cannot stack
    // actions.
    disconnect(m_fade, &QPropertyAnimation::finished, nullptr, nullptr);
    connect(m_fade, &QPropertyAnimation::finished, m_stay, [this, showMs] { m_stay->start(showMs); });
    m_fade->start();
}

void CModifiedPopup::fadeOut()
{
    m_fade->stop();
    // Fading out starts from the current opacity, so it stays smooth even if fading in was cut
    // short.
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    disconnect(m_fade, &QPropertyAnimation::finished, nullptr, nullptr);
    // Once it has faded out the window closes, and WA_DeleteOnClose deletes it.
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::close);
    m_fade->start();
}

CModifiedPopup::Part CModifiedPopup::partAt(const QPoint& pos) const
{
    // The close mark lies over the corner of the text box and wins there.
    if (m_closeRect.contains(pos))
        return Part::Close;
    if (m_textRect.contains(pos))
        return Part::Text;
    return Part::None;
}

void CModifiedPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0.0, QColor(0xE3, 0xEF, 0xFF));
    back.setColorAt(1.0, QColor(0xAD, 0xC9, 0xF0));
    p.fillRect(rect(), back);
    p.setPen(QColor(0x3B, 0x61, 0x9C));
    // The -1 adjustment keeps the one-pixel border inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont f = font();
    // While the pointer is over the text, it is underlined and recoloured like a link.
    f.setUnderline(m_hover == Part::Text);
    p.setFont(f);
    p.setPen(m_hover == Part::Text ? QColor(0x00, 0x00, 0xC0) : QColor(Qt::black));
    p.drawText(m_textRect, m_textFlags, m_caption);

    // A small black "X".
    if (m_hover == Part::Close) {
        // The framed highlight is drawn only while the pointer is over the mark; the cross below
        // is always drawn.
        p.setPen(QColor(0x3B, 0x61, 0x9C));
        p.setBrush(QColor(0xFF, 0xE7, 0xA2));
        p.drawRect(m_closeRect.adjusted(0, 0, -1, -1));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 2));
    // Insets of 4 and 5 pixels leave a 7-pixel square inside the 16-pixel mark for the two
    // strokes.
    const QRect x = m_closeRect.adjusted(4, 4, -5, -5);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

void CModifiedPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press outside both parts starts a drag; a press on a part is remembered so the release can
    // be matched against it.
    m_pressed = partAt(event->position().toPoint());
    m_dragging = m_pressed == Part::None;
    if (m_dragging)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CModifiedPopup::mouseMoveEvent(QMouseEvent* event)
{
    // While dragging, hover is not updated.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    const Part hover = partAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        setCursor(hover == Part::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
        update();
    }
}

void CModifiedPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Part pressed = m_pressed;
    m_pressed = Part::None;
    m_dragging = false;
    const Part released = partAt(event->position().toPoint());
    // A click counts only when the press and release land on the same part. Pressing the text and
    // releasing elsewhere does nothing, and a drag, which goes from None to None, also ends here.
    if (pressed != released)
        return;
    if (released == Part::Text)
        emit textClicked(m_path);
    else if (released == Part::Close)
        close();
}

void CModifiedPopup::leaveEvent(QEvent*)
{
    // Leaving the window clears any hover, so no link styling or hand cursor remains.
    if (m_hover != Part::None) {
        m_hover = Part::None;
        unsetCursor();
        update();
    }
}
