// The About box.
#include "CNAboutDlg.h"

#include "CFlatCtrl.h"
#include "CMyCommandBarsTheme.h"
#include "DesktopOpener.h"
#include "Prompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds a rich-text label holding one anchor. The URL and text are HTML-escaped, so characters
// such as & or < in either show as written and cannot break the anchor markup.
QLabel* linkLabel(const QString& url, const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening off, a click only emits linkActivated. The constructor routes that
    // signal to openLink, so a failure to open is reported rather than lost.
    label->setOpenExternalLinks(false);
    return label;
}
} // namespace

CNAboutDlg::CNAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    // 267 x 31 dialog units of the box's font, like the rest of its layout.
    const QFontMetrics fm = fontMetrics();
    // Dialog units: a horizontal unit is a quarter of the average character width and a vertical
    // unit an eighth of the line height. The multiplication comes first to keep precision, e.g.
    // width 7 and height 16 give 267*7/4 = 467 by 31*16/8 = 62 pixels.
    const QSize bannerSize(267 * fm.averageCharWidth() / 4, 31 * fm.height() / 8);

    auto* bannerLabel = new QLabel(this);
    bannerLabel->setObjectName(QStringLiteral("banner"));
    bannerLabel->setPixmap(banner(bannerSize));
    // The banner is drawn at exactly this size, and the fixed size keeps the layout from
    // stretching or squeezing the pixmap.
    bannerLabel->setFixedSize(bannerSize);

    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("version"));
    auto* maker = new QLabel(makerLine(), this);
    maker->setObjectName(QStringLiteral("maker"));
    m_mailLink = linkLabel(supportUrl(), supportAddress(), QStringLiteral("mailLink"), this);
    m_webLink = linkLabel(webAddress(), webAddress(), QStringLiteral("webLink"), this);
    // Both links share openLink, and the dialog is the connection context, so the lambdas are
    // disconnected before the dialog they capture is destroyed.
    connect(m_mailLink, &QLabel::linkActivated, this, [this](const QString& url) { openLink(url); });
    connect(m_webLink, &QLabel::linkActivated, this, [this](const QString& url) { openLink(url); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // Fixes the dialog at its layout's size hint, so the box cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(bannerLabel);
    auto* text = new QVBoxLayout;
    // Indents the text column by two average characters on each side and half a line below the
    // banner, with no bottom margin.
    text->setContentsMargins(fm.averageCharWidth() * 2, fm.height() / 2, fm.averageCharWidth() * 2, 0);
    text->addWidget(version);
    text->addWidget(maker);
    text->addWidget(m_mailLink);
    text->addWidget(m_webLink);
    layout->addLayout(text);
    layout->addStretch();
    layout->addWidget(buttons);

    CFlatCtrl::apply(bannerLabel);
}

QString CNAboutDlg::versionText()
{
    return QStringLiteral("Version 4.7.0 Build on 11-14-2007");
}

QString CNAboutDlg::makerLine()
{
    return QStringLiteral("Tessaly Project");
}

QString CNAboutDlg::webAddress()
{
    return QStringLiteral("https://tessaly.example/");
}

QString CNAboutDlg::supportAddress()
{
    return QStringLiteral("support@tessaly.example");
}

QString CNAboutDlg::supportUrl()
{
    // Built from supportAddress, so the address shown and the link's target cannot drift apart.
    return QStringLiteral("mailto:") + supportAddress();
}

QPixmap CNAboutDlg::banner(QSize size)
{
    // A new pixmap's contents are undefined, so the gradient fill below must cover all of it
    // before anything else is drawn.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(CMyCommandBarsTheme::kQuilletGradientTop));
    gradient.setColorAt(1, QColor(CMyCommandBarsTheme::kQuilletGradientBottom));
    p.fillRect(pixmap.rect(), gradient);
    // A stack of sheets: the versions of one document.
    p.setRenderHint(QPainter::Antialiasing);
    // The sheet is 60% of the banner height, set in by a quarter height and centred vertically: at
    // 62 pixels, sheet 37, x0 15, y0 12.
    const int sheet = size.height() * 6 / 10;
    const int x0 = size.height() / 4;
    const int y0 = (size.height() - sheet) / 2;
    // Drawn back to front so sheet 0 ends on top. Each sheet further back sits 4 pixels right and
    // 3 up, e.g. i = 2 at (23, 10) and i = 0 at (15, 16), each 27.75 by 37.
    for (int i = 2; i >= 0; --i) {
        const QRectF r(x0 + i * 4, y0 - i * 3 + 4, sheet * 0.75, sheet);
        p.setPen(QColor(CMyCommandBarsTheme::kQuilletLineBottom));
        p.setBrush(i == 0 ? QColor(CMyCommandBarsTheme::kText) : QColor(220, 228, 240));
        p.drawRect(r);
    }
    QFont title = QApplication::font();
    title.setBold(true);
    // The title is half the banner height but never below 10 pixels: 31 pixels at height 62.
    title.setPixelSize(std::max(10, size.height() / 2));
    p.setFont(title);
    p.setPen(QColor(CMyCommandBarsTheme::kText));
    // Text starts 12 pixels past x0 + sheet, clear of the stacked sheets: 15 + 37 + 12 = 64 at
    // height 62.
    const int textLeft = x0 + sheet + 12;
    p.drawText(QRect(textLeft, 0, size.width() - textLeft, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tessaly"));
    QFont small = QApplication::font();
    small.setPixelSize(std::max(8, size.height() / 5));
    p.setFont(small);
    p.setPen(QColor(CMyCommandBarsTheme::kHighlightText));
    // The tagline sits in the bottom-right corner, inset 8 pixels from the right and 4 from the
    // bottom.
    p.drawText(QRect(0, 0, size.width() - 8, size.height() - 4), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral("document version control"));
    return pixmap;
}

int CNAboutDlg::openLink(const QString& url)
{
    const int result = DesktopOpener::open(url);
    // Any result other than Opened counts as a failure. The result is still returned unchanged, so
    // the caller can tell the kinds of failure apart.
    if (result != DesktopOpener::Opened) {
        QApplication::beep();
        Prompt::error(this, QStringLiteral("Cannot open %1.").arg(url));
    }
    return result;
}
