// The demo main window: the main program's menu bar, "Standard" toolbar and status bar.
#include "DemoWindow.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// A sheet with a coloured mark, in the toolbar's size; the hot variant is lighter.
QPixmap glyph(QColor mark, bool hot)
{
    // 24 by 22 is the same size the toolbar's icon size is set to in the constructor.
    QPixmap pixmap(24, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(hot ? QColor(255, 255, 240) : QColor(235, 235, 235));
    // The half-pixel offsets put the one-pixel pen on whole pixels, so the sheet's outline lands
    // on columns 4 and 17 and rows 1 and 19 without antialiased blur.
    p.drawRect(QRectF(4.5, 1.5, 13, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(hot ? mark.lighter(130) : mark);
    // The round mark overlaps the sheet's lower right corner and reaches column 22 of the 24.
    p.drawEllipse(QRectF(11, 9, 11, 11));
    return pixmap;
}

QIcon commandIcon(QColor mark)
{
    QIcon icon;
    icon.addPixmap(glyph(mark, false), QIcon::Normal);
    // Qt shows the Active pixmap while the button is under the mouse, so the lighter glyph appears
    // on hover.
    icon.addPixmap(glyph(mark, true), QIcon::Active);
    return icon;
}

void addItems(QMenu* menu, const QStringList& items)
{
    for (const QString& item : items) {
        // An empty string stands for a separator, e.g. {"Login", "", "Chat"} gives two actions
        // with a line between them.
        if (item.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(item);
    }
}
} // namespace

DemoWindow::DemoWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tessaly"));
    QMenuBar* bar = menuBar();
    addItems(bar->addMenu(QStringLiteral("&File")),
             {"&Create Repository", "&Rename Repository", "&Delete Repository", "", "&Add File",
              "Add M&ultiple File", "&Delete", "&Move", "", "&Quit"});
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    addItems(edit, {"&View File", "&Add Memo", "V&iew Change Log", "&Find", "Find &Next"});
    // The last action addItems appended here is Find Next, so that item shows disabled.
    edit->actions().last()->setEnabled(false);
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Both View items are checkable and start checked.
    for (const char* text : {"&Calendar and Plan", "&Online User"}) {
        QAction* a = view->addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        a->setChecked(true);
    }
    addItems(bar->addMenu(QStringLiteral("&Watch")), {"&Edit Watch List"});
    addItems(bar->addMenu(QStringLiteral("&Versions")), {"&Check Out", "&Get Latest Version"});
    addItems(bar->addMenu(QStringLiteral("&BaseLine")), {"&Edit File List", "&Lock", "&UnLock"});
    addItems(bar->addMenu(QStringLiteral("&DataBase")), {"&Edit DataBase List", "E&xpand All", "&Collapse All"});
    addItems(bar->addMenu(QStringLiteral("Document &Share")), {"S&end By E-Mail", "Send By &IM"});
    addItems(bar->addMenu(QStringLiteral("&IM")), {"Login", "", "Chat"});
    QMenu* calendar = bar->addMenu(QStringLiteral("&Calendar"));
    addItems(calendar, {"&Add new event", "&View Reminders"});
    // The two submenus land between the first two calendar items and the print items, because each
    // call appends in order.
    addItems(calendar->addMenu(QStringLiteral("Change &View")), {"&Day", "Wo&rk Week", "&Week", "&Month"});
    addItems(calendar->addMenu(QStringLiteral("Change &TimeScale")),
             {"&60 Minutes", "&30 Minutes", "&15 Minutes", "10 &Minutes", "&6 Minutes", "&5 Minutes"});
    addItems(calendar, {"Page Setup", "Print Setup", "Print Preview", "Print"});
    addItems(bar->addMenu(QStringLiteral("&Tools")), {"&Option"});
    addItems(bar->addMenu(QStringLiteral("&Help")), {"&Help Topics", "&Tessaly WebPage...", "&About"});

    // Kept in m_standard so standardBar() can hand the toolbar to the tests.
    m_standard = addToolBar(QStringLiteral("Standard"));
    m_standard->setIconSize(QSize(24, 22));
    const struct { const char* text; QColor mark; } buttons[] = {
        {"Create Repository", QColor(60, 160, 70)}, {"Delete Repository", QColor(200, 60, 50)},
        {"Check In", QColor(60, 110, 200)},         {"Check Out", QColor(230, 150, 40)},
        {"View File", QColor(90, 170, 190)},        {"Move File", QColor(150, 90, 180)},
        {"Delete File", QColor(200, 60, 50)},       {"Help Topics", QColor(240, 200, 40)},
    };
    for (const auto& b : buttons)
        m_standard->addAction(commandIcon(b.mark), QString::fromLatin1(b.text));
    // Index 5 is the sixth button, Move File, which shows disabled.
    m_standard->actions().at(5)->setEnabled(false);

    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    auto* db = new QTreeWidgetItem(tree, {QStringLiteral("Default DataBase")});
    new QTreeWidgetItem(db, {QStringLiteral("Reports")});
    new QTreeWidgetItem(db, {QStringLiteral("Drawings")});
    // Expanded so both child folders show without a click.
    tree->expandAll();
    auto* dock = new QDockWidget(QStringLiteral("DataBase List"), this);
    dock->setWidget(tree);
    // Without DockWidgetClosable the dock offers no close button; it can only be moved or floated.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    setCentralWidget(new QLabel(QStringLiteral("Version report"), this));
    // A stretch of 1 on each label gives the three status fields equal shares of the bar's width.
    statusBar()->addWidget(new QLabel(QStringLiteral("Current Repository:")), 1);
    statusBar()->addWidget(new QLabel(QStringLiteral("Current File:")), 1);
    statusBar()->addWidget(new QLabel(QStringLiteral("Files Count:")), 1);
}

QMenu* DemoWindow::menuTitled(const QString& title) const
{
    // Compares the full text with its ampersand, so "&Help" matches but "Help" does not; returns
    // the first match, or null when no title matches.
    for (QAction* a : menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}
