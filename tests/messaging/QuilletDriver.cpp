// A remote control for whole-program tests: loaded into the built Quillet with LD_PRELOAD, it reads
// commands on standard input and answers on standard output, one line each, through Qt's own view
// of the program's windows (object names, window titles, the widget classes of Qt). Quillet itself
// carries no test code; without the preload nothing of this exists.
//
// Commands and answers:
//   users                      users <name>@<ip> ...        rows of the "Online User" page
//   enabled <id>               enabled <id> 0|1             the command's action
//   trigger <id>               trigger <id> ok|missing|disabled   (runs once the answer is out)
//   open <repository>          open <repository> <rows>|missing   selects it in the Version tree
//   focus <row>                focus <row> ok|none          moves the report's focus
//   pick <ip>                  pick <ip>                    the next user picker takes that row
//   saveas <path>              saveas <path>                the next save dialog takes that path
//   chat <title>               chat <visible> <#colour text>|...   the history of a chat window
//   tail <title>               tail <visible> <lines> <last line>|none   a chat history's size and end
//   say <title> <text>         say ok|none                  types a line into a chat window, Send
//   close <title>              close ok|none                closes a window by its title
//   press <title> <button>     press ok|none                clicks a button of a window
//   windows                    windows <title>|...          the visible top-level windows
//   labels <title>             labels <text>,<text>...|...  the label texts of each visible window so titled
//   progress <title>           progress <value> <maximum>|none
// Without asking, it reports "box <caption>\t<text>" for every message box, which it answers with
// its default button, "picked <ip>" and "saved <path>" for dialogs it answered, and
// "filedialog <caption> unarmed" for a file dialog nobody armed (which it cancels).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class Driver : public QObject {
public:
    Driver()
    {
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
        auto* modals = new QTimer(this);
        connect(modals, &QTimer::timeout, this, [this] { answerModal(); });
        modals->start(50);
        say("driver ready");
    }

private:
    static void say(const QString& line)
    {
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        (void)!::write(STDOUT_FILENO, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input->setEnabled(false);   // the test went away; the program runs on until told to end
            return;
        }
        m_pending.append(buffer, n);
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            run(line);
        }
    }

    static QList<QWidget*> windowsTitled(const QString& title)
    {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title)
                found.append(w);
        return found;
    }

    template <class T>
    static T* named(const QString& objectName)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (T* w = top->objectName() == objectName ? qobject_cast<T*>(top) : top->findChild<T*>(objectName))
                return w;
        return nullptr;
    }

    static QAction* action(int id)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* a = top->findChild<QAction*>(QStringLiteral("ID_%1").arg(id)))
                return a;
        return nullptr;
    }

    void run(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("users")) {
            QStringList rows;
            if (auto* view = named<QTreeWidget>(QStringLiteral("COnlineUserView")))
                for (int i = 0; i < view->topLevelItemCount(); ++i)
                    rows << view->topLevelItem(i)->text(0) + QLatin1Char('@') + view->topLevelItem(i)->text(1);
            say((QStringList{QStringLiteral("users")} + rows).join(QLatin1Char(' ')));
        } else if (command == QLatin1String("enabled")) {
            QAction* a = action(rest.toInt());
            say(QStringLiteral("enabled %1 %2").arg(rest).arg(a && a->isEnabled() ? 1 : 0));
        } else if (command == QLatin1String("trigger")) {
            QAction* a = action(rest.toInt());
            say(QStringLiteral("trigger %1 %2").arg(rest, !a ? QStringLiteral("missing")
                                                          : a->isEnabled() ? QStringLiteral("ok")
                                                                           : QStringLiteral("disabled")));
            // A command may run a dialog of its own; it runs after this line is answered.
            if (a && a->isEnabled())
                QTimer::singleShot(0, a, &QAction::trigger);
        } else if (command == QLatin1String("open")) {
            openRepository(rest);
        } else if (command == QLatin1String("focus")) {
            auto* report = named<QTreeView>(QStringLiteral("CReportView"));
            const int row = rest.toInt();
            const bool ok = report && report->model() && row < report->model()->rowCount();
            if (ok) {
                report->setFocus();
                report->setCurrentIndex(report->model()->index(row, 0));
            }
            say(QStringLiteral("focus %1 %2").arg(rest, ok ? QStringLiteral("ok") : QStringLiteral("none")));
        } else if (command == QLatin1String("pick")) {
            m_pickAddress = rest;
            say(line);
        } else if (command == QLatin1String("saveas")) {
            m_savePath = rest;
            say(line);
        } else if (command == QLatin1String("chat")) {
            chatHistory(rest);
        } else if (command == QLatin1String("tail")) {
            chatTail(rest);
        } else if (command == QLatin1String("say")) {
            const QList<QWidget*> chats = windowsTitled(rest.section(QLatin1Char('|'), 0, 0));
            const QString text = rest.section(QLatin1Char('|'), 1);
            auto* input = chats.isEmpty() ? nullptr : chats.first()->findChild<QPlainTextEdit*>(QStringLiteral("Input"));
            auto* send = chats.isEmpty() ? nullptr : chats.first()->findChild<QPushButton*>(QStringLiteral("Send"));
            if (input && send) {
                input->setPlainText(text);
                send->click();
            }
            say(QStringLiteral("say %1").arg(input && send ? QStringLiteral("ok") : QStringLiteral("none")));
        } else if (command == QLatin1String("close")) {
            const QList<QWidget*> found = windowsTitled(rest);
            if (!found.isEmpty())
                found.first()->close();
            say(QStringLiteral("close %1").arg(found.isEmpty() ? QStringLiteral("none") : QStringLiteral("ok")));
        } else if (command == QLatin1String("press")) {
            const QList<QWidget*> found = windowsTitled(rest.section(QLatin1Char('|'), 0, 0));
            auto* button = found.isEmpty()
                               ? nullptr
                               : found.first()->findChild<QPushButton*>(rest.section(QLatin1Char('|'), 1));
            const bool ok = button && button->isEnabled();
            say(QStringLiteral("press %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("none")));
            if (ok)
                QTimer::singleShot(0, button, &QAbstractButton::click);
        } else if (command == QLatin1String("windows")) {
            QStringList titles;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !w->windowTitle().isEmpty())
                    titles << w->windowTitle();
            titles.sort();
            say(QStringLiteral("windows ") + titles.join(QLatin1Char('|')));
        } else if (command == QLatin1String("labels")) {
            QStringList windows;
            for (QWidget* w : windowsTitled(rest)) {
                QStringList texts;
                for (auto* label : w->findChildren<QLabel*>())
                    texts << label->text();
                windows << texts.join(QLatin1Char(','));
            }
            say(QStringLiteral("labels ") + windows.join(QLatin1Char('|')));
        } else if (command == QLatin1String("progress")) {
            const QList<QWidget*> found = windowsTitled(rest);
            auto* bar = found.isEmpty() ? nullptr : found.first()->findChild<QProgressBar*>();
            say(bar ? QStringLiteral("progress %1 %2").arg(bar->value()).arg(bar->maximum())
                    : QStringLiteral("progress none"));
        } else {
            say(QStringLiteral("unknown ") + line);
        }
    }

    void openRepository(const QString& name)
    {
        // The Version tree of the first database page is the one shown first.
        QTreeWidget* tree = nullptr;
        if (auto* page = named<QWidget>(QStringLiteral("CMyTabCtrl")))
            for (auto* t : page->findChildren<QTreeWidget*>())
                if (!tree && !t->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty())
                    tree = t;
        if (!tree) {
            say(QStringLiteral("open %1 missing").arg(name));
            return;
        }
        tree->setFocus();
        tree->setCurrentItem(tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).first());
        auto* report = named<QTreeView>(QStringLiteral("CReportView"));
        say(QStringLiteral("open %1 %2").arg(name).arg(report && report->model() ? report->model()->rowCount() : -1));
    }

    // The history of the first chat window titled `title`, or null.
    static QTextEdit* chatWindowHistory(const QString& title)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("CChat") && w->windowTitle() == title)
                return w->findChild<QTextEdit*>(QStringLiteral("History"));
        return nullptr;
    }

    void chatTail(const QString& title)
    {
        QTextEdit* history = chatWindowHistory(title);
        if (!history) {
            say(QStringLiteral("tail none"));
            return;
        }
        // Lines end in a line end, so the last block is empty.
        const QTextDocument* document = history->document();
        const int lines = document->blockCount() - 1;
        const QString last = lines > 0 ? document->lastBlock().previous().text() : QString();
        say(QStringLiteral("tail %1 %2 %3").arg(history->window()->isVisible() ? 1 : 0).arg(lines).arg(last));
    }

    void chatHistory(const QString& title)
    {
        QTextEdit* history = chatWindowHistory(title);
        QWidget* window = history ? history->window() : nullptr;
        if (!history) {
            say(QStringLiteral("chat none"));
            return;
        }
        QStringList lines;
        for (QTextBlock block = history->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                QString text = fragment.text();
                text.replace(QChar::LineSeparator, QLatin1Char(' '));
                if (!text.isEmpty())
                    lines << fragment.charFormat().foreground().color().name() + QLatin1Char(' ')
                                 + QString::number(fragment.charFormat().fontPointSize()) + QLatin1Char(' ') + text;
            }
        say(QStringLiteral("chat %1 %2").arg(window->isVisible() ? 1 : 0).arg(lines.join(QLatin1Char('|'))));
    }

    void answerModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_answered)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QString text = box->text();
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            say(QStringLiteral("box ") + box->windowTitle() + QLatin1Char('\t') + text);
            m_answered = box;
            QAbstractButton* button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                QTimer::singleShot(0, button, &QAbstractButton::click);
            else
                QTimer::singleShot(0, box, &QDialog::accept);
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            m_answered = files;
            if (m_savePath.isEmpty()) {
                say(QStringLiteral("filedialog ") + files->windowTitle() + QStringLiteral(" unarmed"));
                QTimer::singleShot(0, files, &QDialog::reject);
                return;
            }
            const QString path = std::exchange(m_savePath, QString());
            files->selectFile(path);
            // selectFile leaves the name field alone while it has the focus: the name is typed too.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(path).fileName());
            say(QStringLiteral("saved ") + path);
            QTimer::singleShot(0, files, &QDialog::accept);
        } else if (modal->objectName() == QLatin1String("CSelect_User") && !m_pickAddress.isEmpty()) {
            auto* list = modal->findChild<QTableWidget*>(QStringLiteral("List"));
            auto* ok = modal->findChild<QPushButton*>(QStringLiteral("OK"));
            if (!list || !ok)
                return;
            for (int row = 0; row < list->rowCount(); ++row)
                for (int column = 0; column < list->columnCount(); ++column)
                    if (list->item(row, column) && list->item(row, column)->text() == m_pickAddress) {
                        m_answered = modal;
                        list->selectRow(row);
                        say(QStringLiteral("picked ") + std::exchange(m_pickAddress, QString()));
                        QTimer::singleShot(0, ok, &QAbstractButton::click);
                        return;
                    }
        }
    }

    QSocketNotifier* m_input = nullptr;
    QByteArray m_pending;
    QString m_pickAddress;
    QString m_savePath;
    QPointer<QWidget> m_answered;   // the modal answered last, not answered twice
};

void start_driver()
{
    // The programs Quillet starts run without the control.
    ::unsetenv("LD_PRELOAD");
    // Once the application's event loop runs, so the program has built its windows by then.
    QTimer::singleShot(0, [] { new Driver; });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_driver)
