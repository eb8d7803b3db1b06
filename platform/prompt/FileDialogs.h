// Save and open dialogs that start in the folder last used in the same dialog, or else in the
// user's documents folder, never in the program's working folder.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// Each dialog is named by the caller, so that Check Out and accepting a received file, say,
// each come back to their own folder. The folders are kept while the program runs.
class FileDialogs {
public:
    // The folder a dialog starts in: the one last used in `dialog` while it still exists, else
    // the user's documents folder, else the user's home folder.
    static QString startFolder(const QString& dialog);
    // Remembers the folder of `chosenPath` for `dialog`; an empty path changes nothing.
    static void remember(const QString& dialog, const QString& chosenPath);
    // Forgets every folder (a fresh start).
    static void forgetAll();

    // The prompt's dialogs, started as above; `name` is the file name offered for saving (only
    // its last part is used). Each remembers the chosen folder and returns what the prompt gave.
    static QString saveFile(QWidget* parent, const QString& dialog, const QString& caption, const QString& name,
                            const QString& filter);
    static QString openFile(QWidget* parent, const QString& dialog, const QString& caption, const QString& filter);
    static QStringList openFiles(QWidget* parent, const QString& dialog, const QString& caption,
                                 const QString& filter);
};
