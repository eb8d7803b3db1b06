// explorer-host's window: lists files and builds their context menu from the handlers.
#include "ExplorerWindow.h"

#include "ContextMenuHost.h"
#include "FileListing.h"
#include "Hooks.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QStatusBar>
#include <memory>

namespace {
// The ids from 1 to 0x7FFF are shared out among the handlers, one consecutive range each.
constexpr unsigned FirstCommandId = 1;
constexpr unsigned LastCommandId = 0x7FFF;
// An item shows its name as the file system's names decode, and keeps its path's own bytes: a
// name that is not UTF-8 does not survive the decoding, yet the handlers must get that very file.
constexpr int PathBytesRole = Qt::UserRole;

// A context menu together with the handler objects behind its commands, which live as long as it.
class HandlerMenu : public QMenu {
public:
    using QMenu::QMenu;
    // The menu owns the handlers, so the raw `target` pointers captured by its actions stay valid
    // as long as the menu lives.
    std::vector<std::unique_ptr<ContextMenuHandler>> handlers;
};

QIcon iconOf(const HBITMAP& image)
{
    // A null image, or one with no width or height, gives an empty icon.
    if (!image || image->width <= 0 || image->height <= 0)
        return QIcon();
    // The pixels are read as packed RGB, 3 bytes per pixel with rows of width*3 bytes. QImage only
    // borrows rgb's buffer, so copy() detaches the picture before the pixmap is made.
    QImage picture(image->rgb.data(), image->width, image->height, image->width * 3, QImage::Format_RGB888);
    return QIcon(QPixmap::fromImage(picture.copy()));
}
}  // namespace

ExplorerWindow::ExplorerWindow(const std::vector<std::string>& places, QWidget* parent)
    : QMainWindow(parent), m_files(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("explorer-host"));
    setCentralWidget(m_files);
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_files, &QListWidget::customContextMenuRequested, this, &ExplorerWindow::showContextMenu);

    // With no places given, the current folder is listed.
    const FileListing listing = listFiles(places.empty() ? std::vector<std::string>{"."} : places);
    for (const ListedFile& file : listing.files) {
        // The shown name is decoded for display, while the path's raw bytes are kept under
        // PathBytesRole.
        auto* item = new QListWidgetItem(QFile::decodeName(QByteArray::fromStdString(file.name)), m_files);
        item->setData(PathBytesRole, QByteArray::fromStdString(file.path));
    }
    if (m_files->count() > 0)
        m_files->setCurrentRow(0);

    setMessageBoxHook([this](const std::string& caption, const std::string& text, unsigned flags) {
        // The low four bits of the flags select the buttons, and only MB_OKCANCEL adds Cancel. Ok
        // returns IDOK; anything else, including closing the box, returns IDCANCEL.
        const bool withCancel = (flags & 0xF) == MB_OKCANCEL;
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
        // The handler's texts name files: shown as they are, as the desktop's own boxes do.
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
    });
    if (!listing.problems.empty())
        statusBar()->showMessage(QFile::decodeName(QByteArray::fromStdString(listing.problems.front())));
    else
        statusBar()->showMessage(tr("Right-click a file for its context menu."));
    resize(520, 320);
}

ExplorerWindow::~ExplorerWindow()
{
    // The hook captures `this`, so it is cleared here and cannot run once the window is gone.
    setMessageBoxHook(nullptr);
}

std::vector<std::string> ExplorerWindow::selectedPaths() const
{
    std::vector<std::string> paths;
    for (const QListWidgetItem* item : m_files->selectedItems())
        paths.push_back(item->data(PathBytesRole).toByteArray().toStdString());
    return paths;
}

std::unique_ptr<QMenu> ExplorerWindow::contextMenu()
{
    const std::vector<std::string> selection = selectedPaths();
    if (selection.empty())
        return nullptr;

    // Each handler gets its own range of ids, as a file manager hands them out.
    const Registry registry;
    auto menu = std::make_unique<HandlerMenu>();
    unsigned first = FirstCommandId;
    for (const auto& entry : fileContextMenuHandlers(registry)) {
        auto handler = std::make_unique<ContextMenuHandler>();
        // A handler that fails create or initialize adds nothing, and the next handler reuses the
        // same `first`.
        if (FAILED(handler->create(m_loader, entry.clsid)) || FAILED(handler->initialize(selection, true)))
            continue;
        Menu items;
        // Items go into a fresh Menu at position 0, with ids from `first` up to LastCommandId.
        const HRESULT hr = handler->query(items, 0, first, LastCommandId, CMF_NORMAL);
        if (FAILED(hr) || items.count() == 0)
            continue;
        ContextMenuHandler* target = handler.get();
        const unsigned base = first;
        for (const Menu::Item& item : items.items()) {
            QAction* action = menu->addAction(iconOf(item.image), QString::fromStdString(item.text));
            // The handler numbers its commands from its own base. With base 1, an item with id 3
            // is offset 2.
            const unsigned offset = item.id - base;
            std::string help;
            if (SUCCEEDED(target->helpText(offset, true, 256, help)))
                action->setStatusTip(QString::fromStdString(help));
            connect(action, &QAction::triggered, this, [this, target, offset] {
                const HRESULT r = target->invokeOffset(offset);
                statusBar()->showMessage(tr("Command %1: %2").arg(offset).arg(QString::fromStdString(hresultText(r))));
            });
        }
        // The code part of the successful result moves `first` past this handler's ids. With first
        // 1 and code 3, the next handler starts at 4.
        first += static_cast<unsigned>(hresultCode(hr));
        menu->handlers.push_back(std::move(handler));
    }
    // An unreadable registry is shown as a disabled item rather than as an empty menu.
    if (const std::string unreadable = registryUnreadable(registry); !unreadable.empty())
        menu->addAction(QString::fromStdString("(" + unreadable + ")"))->setEnabled(false);
    else if (menu->isEmpty())
        menu->addAction(tr("(no commands for this selection)"))->setEnabled(false);
    return menu;
}

void ExplorerWindow::showContextMenu(const QPoint& at)
{
    std::unique_ptr<QMenu> menu = contextMenu();
    if (!menu)
        return;
    menu->exec(m_files->viewport()->mapToGlobal(at));
    // The menu and its handlers are destroyed first, so freeUnusedLibraries can unload the
    // libraries they used.
    menu.reset();
    m_loader.freeUnusedLibraries();
}
