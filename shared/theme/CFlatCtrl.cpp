// The flat control frame and its border colours.
#include "CFlatCtrl.h"

#include "CMyCommandBarsTheme.h"
#include "FocusMark.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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

// Controls without a frame whose style marks the focus with a few faint pixels.
bool takesFocusMark(const QWidget* w)
{
    return qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w);
}
} // namespace

CFlatCtrl::CFlatCtrl(QWidget* control) : ControlOverlay(control, QStringLiteral("flatFrame")) {}

int CFlatCtrl::applyTo(QWidget* dialog)
{
    if (!dialog)
        return 0;
    int count = 0;
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (takesFocusMark(w))
            FocusMark::apply(w);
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
    return overlayOf<CFlatCtrl>(control);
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

void CFlatCtrl::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    QPainter p(this);
    if (parentWidget()->hasFocus()) {
        FocusMark::paintRing(p, rect(), FocusMark::FrameRingWidth, parentWidget());
        return;
    }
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
