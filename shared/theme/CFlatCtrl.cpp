// The flat control frame and its border colours.
#include "CFlatCtrl.h"

#include "CMyCommandBarsTheme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
// The colours other themes use for the frame; the programs' own theme never reaches them.
const QColor kThemeTwoFrame(0x7F, 0x9D, 0xB9);
const QColor kThemeThreeFrame(0x6F, 0x6F, 0x6F);
const QColor kOtherThemeFrame(0x80, 0x80, 0x80);

bool isPartOfCompound(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    return qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
}

bool takesFlatFrame(const QWidget* w)
{
    if (isPartOfCompound(w))
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPushButton*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w))
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->frameShape() != QFrame::NoFrame;
    return false;
}
} // namespace

CFlatCtrl::CFlatCtrl(QWidget* control) : QWidget(control)
{
    setObjectName(QStringLiteral("flatFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
    raise();
    show();
}

int CFlatCtrl::applyTo(QWidget* dialog)
{
    if (!dialog)
        return 0;
    int count = 0;
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (qobject_cast<CFlatCtrl*>(w) || !takesFlatFrame(w))
            continue;
        apply(w);
        ++count;
    }
    return count;
}

CFlatCtrl* CFlatCtrl::apply(QWidget* control)
{
    if (!control)
        return nullptr;
    if (CFlatCtrl* existing = of(control))
        return existing;
    return new CFlatCtrl(control);
}

CFlatCtrl* CFlatCtrl::of(const QWidget* control)
{
    return control ? control->findChild<CFlatCtrl*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QColor CFlatCtrl::GetBorderColor(bool topLeft)
{
    // The programs install no theme but their own, and both it and the default report 0.
    return borderColorForTheme(CMyCommandBarsTheme::kThemeNumber, topLeft);
}

QColor CFlatCtrl::borderColorForTheme(int theme, bool topLeft)
{
    const QPalette palette = QGuiApplication::palette();
    switch (theme) {
    case 0:
    case 1:
        return QColor(palette.color(QPalette::Active, topLeft ? QPalette::Dark : QPalette::Light).rgb());
    case 2: return kThemeTwoFrame;
    case 3: return kThemeThreeFrame;
    default: return kOtherThemeFrame;
    }
}

int CFlatCtrl::controlBorderWidth() const
{
    const QWidget* control = parentWidget();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->hasFrame() ? 2 : 0;   // an edit's own border is a two-pixel sunken edge
    if (const auto* frame = qobject_cast<const QFrame*>(control))
        return frame->frameWidth();
    return 0;
}

bool CFlatCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::ChildAdded:
            // A child added later would cover the frame.
            raise();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFlatCtrl::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    QPainter p(this);
    const QColor topLeft = GetBorderColor(true);
    const QColor bottomRight = GetBorderColor(false);
    p.fillRect(0, 0, w, 1, topLeft);
    p.fillRect(0, 0, 1, h, topLeft);
    p.fillRect(0, h - 1, w, 1, bottomRight);
    p.fillRect(w - 1, 0, 1, h, bottomRight);
    if (controlBorderWidth() > 1 && w > 2 && h > 2) {
        // The control's own background, so that a read-only edit's face colour reaches its frame.
        const QColor window(parentWidget()->palette().color(QPalette::Active, QPalette::Base).rgb());
        p.setPen(window);
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 1, w - 3, h - 3);
    }
}
