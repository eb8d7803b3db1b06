// Shows the theme on a display: the main window, optionally with one menu open, the dialog and the About box.
//   theme_demo [--menu TITLE] [--submenu TITLE] [--width PIXELS] [--quit-after MS]
#include "CMyCommandBarsTheme.h"
#include "CNAboutDlg.h"
#include "DemoDialog.h"
#include "DemoWindow.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CMyCommandBarsTheme::install();

    // Empty titles and a zero quit time mean no menu is opened and the demo runs until it is
    // closed. The main window is 780 pixels wide unless --width says otherwise.
    QString menuTitle;
    QString submenuTitle;
    int quitAfter = 0;
    int width = 780;
    const QStringList args = QApplication::arguments();
    // Stopping at i + 1 < size keeps a value after every flag, so a flag given last without one is
    // ignored. Unknown arguments are stepped over one at a time. QString::toInt yields 0 for text
    // that is no number, so --width abc asks for width 0.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--menu"))
            menuTitle = args[++i];
        else if (args[i] == QLatin1String("--submenu"))
            submenuTitle = args[++i];
        else if (args[i] == QLatin1String("--width"))
            width = args[++i].toInt();
        else if (args[i] == QLatin1String("--quit-after"))
            quitAfter = args[++i].toInt();
    }

    DemoWindow window;
    window.setGeometry(20, 40, width, 460);
    window.show();
    DemoDialog dialog(&window);
    dialog.move(880, 40);
    dialog.show();
    CNAboutDlg about(&window);
    about.move(880, 360);
    about.show();

    // The menu is opened from a timer 400 ms into the event loop, after the three windows were
    // shown. submenuTitle is copied into the lambda, while window lives until exec returns.
    if (QMenu* menu = window.menuTitled(menuTitle)) {
        QTimer::singleShot(400, &window, [&window, menu, submenuTitle] {
            window.activateWindow();
            window.menuBar()->setActiveAction(menu->menuAction());
            if (submenuTitle.isEmpty())
                return;
            // Each action whose text equals the submenu title and that carries a menu gets its own
            // timer. 300 ms later that submenu pops up at the top-right corner of its action,
            // mapped to screen coordinates.
            for (QAction* a : menu->actions()) {
                if (a->text() == submenuTitle && a->menu()) {
                    QTimer::singleShot(300, menu, [menu, a] {
                        menu->setActiveAction(a);
                        a->menu()->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
                    });
                }
            }
        });
    }
    // With --quit-after the application quits by itself after that many milliseconds; zero or a
    // negative value leaves it running.
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return QApplication::exec();
}
