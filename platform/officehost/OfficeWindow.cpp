// office-host's window.
#include "OfficeWindow.h"

#include "Hooks.h"
#include "Prompt.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <cstdio>

namespace {
QIcon iconOf(const HBITMAP& image)
{
    if (!image || image->width <= 0 || image->height <= 0)
        return QIcon();
    QImage picture(image->rgb.data(), image->width, image->height, image->width * 3, QImage::Format_RGB888);
    return QIcon(QPixmap::fromImage(picture.copy()));
}

// The value of a recorded property put ("Caption = \"Check into Quillet\"" gives the text).
QString putValue(const std::vector<std::string>& puts, const std::string& property)
{
    QString value;
    const std::string prefix = property + " = ";
    for (const std::string& put : puts) {
        if (put.rfind(prefix, 0) != 0)
            continue;
        std::string text = put.substr(prefix.size());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        value = QString::fromStdString(text);
    }
    return value;
}
}  // namespace

OfficeWindow::OfficeWindow(OfficeHost& host, std::ostringstream& transcript, QWidget* parent)
    : QMainWindow(parent), m_host(host), m_transcript(transcript), m_document(new QLabel(this)),
      m_log(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("%1 - office-host").arg(QString::fromUtf8(host.info().name)));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_document->setAlignment(Qt::AlignCenter);
    m_document->setMinimumHeight(120);
    m_document->setWordWrap(true);
    m_document->setTextFormat(Qt::PlainText);   // a document's name, not markup
    splitter->addWidget(m_document);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    splitter->addWidget(m_log);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."), this, [this] { openFile(false); });
    file->addAction(QStringLiteral("Open &Read-Only..."), this, [this] { openFile(true); });
    file->addAction(QStringLiteral("&New"), this, [this] {
        m_host.runLine("new");
        refresh();
    });
    file->addAction(QStringLiteral("&Close Document"), this, [this] {
        m_host.runLine("close");
        refresh();
    });
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    // The add-ins' boxes are real dialogs without an owner (Escape answers Cancel where there is
    // one), asked through the prompt seam.
    m_host.setMessageBoxAnswer([](const std::string& caption, const std::string& text, unsigned flags) {
        Prompt::Icon icon = Prompt::Icon::None;
        switch (flags & 0xF0) {
        case MB_ICONWARNING: icon = Prompt::Icon::Warning; break;
        case MB_ICONERROR: icon = Prompt::Icon::Error; break;
        case MB_ICONQUESTION: icon = Prompt::Icon::Question; break;
        case MB_ICONINFORMATION: icon = Prompt::Icon::Information; break;
        default: break;
        }
        const bool withCancel = (flags & 0xF) == MB_OKCANCEL;
        const Prompt::Answer answer =
            Prompt::current().message(nullptr, QString::fromStdString(caption), QString::fromStdString(text), icon,
                                      withCancel ? Prompt::Buttons::OkCancel : Prompt::Buttons::Ok);
        return answer == Prompt::Answer::Ok ? IDOK : IDCANCEL;
    });
    // What the add-ins put on the clipboard reaches the desktop's clipboard too.
    setClipboardObserver([](const ClipboardContent& content) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (content.format == CF_TEXT)
            clipboard->setText(QString::fromStdString(content.text));
        else if (content.format == CF_BITMAP && content.bitmap)
            clipboard->setPixmap(iconOf(content.bitmap).pixmap(content.bitmap->width, content.bitmap->height));
        else
            clipboard->clear();
    });
    resize(900, 600);
    refresh();
}

OfficeWindow::~OfficeWindow()
{
    setClipboardObserver(nullptr);
    m_host.setMessageBoxAnswer(nullptr);
}

void OfficeWindow::openFile(bool readOnly)
{
    const QString path =
        Prompt::current().openFile(this, readOnly ? tr("Open Read-Only") : tr("Open"), QString(), QString());
    if (path.isEmpty())
        return;
    m_host.openDocument(path.toStdString(), readOnly);
    refresh();
}

void OfficeWindow::refresh()
{
    // A bar may be the one whose button is being handled: it goes once that is over.
    for (QToolBar* bar : m_toolBars) {
        bar->hide();
        bar->deleteLater();
    }
    m_toolBars.clear();
    const auto& bars = m_host.model().bars();
    for (size_t b = 0; b < bars.size(); ++b) {
        auto* toolBar = new QToolBar(QString::fromStdString(bars[b].name), this);
        toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toolBar->setVisible(bars[b].visible);
        for (size_t i = 0; i < bars[b].buttons.size(); ++i) {
            const auto& button = bars[b].buttons[i];
            QAction* action = toolBar->addAction(iconOf(button.face), putValue(button.puts, "Caption"));
            action->setToolTip(putValue(button.puts, "TooltipText"));
            action->setEnabled(putValue(button.puts, "Enabled") == QStringLiteral("true"));
            action->setVisible(putValue(button.puts, "Visible") == QStringLiteral("true"));
            // The click runs after the button's own event, so the add-in's boxes open from the
            // window's loop and not from inside the tool button.
            connect(
                action, &QAction::triggered, this,
                [this, b, i] {
                    m_host.click(b, i);
                    refresh();
                },
                Qt::QueuedConnection);
        }
        addToolBar(Qt::TopToolBarArea, toolBar);
        m_toolBars.push_back(toolBar);
    }

    const auto& document = m_host.model().document();
    if (!document)
        m_document->setText(tr("No document is open."));
    else if (document->path.empty())
        m_document->setText(tr("%1 (never saved)").arg(QString::fromStdString(document->fullName)));
    else
        m_document->setText(QString::fromStdString(document->fullName)
                            + (document->readOnly ? tr("\n(read-only)") : QString()));

    const std::string text = m_transcript.str();
    m_transcript.str(std::string());
    if (!text.empty()) {
        // The transcript goes to standard output as well, as in the script mode.
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        m_log->moveCursor(QTextCursor::End);
        m_log->insertPlainText(QString::fromStdString(text));
        m_log->moveCursor(QTextCursor::End);
    }
}

void OfficeWindow::closeEvent(QCloseEvent* event)
{
    m_host.quit();
    refresh();
    event->accept();
}

QString OfficeWindow::documentText() const
{
    return m_document->text();
}

QString OfficeWindow::transcriptText() const
{
    return m_log->toPlainText();
}
