// office-host's window: the application's command bars as toolbars with clickable buttons, the
// active document, the host's transcript, and message boxes as real dialogs.
#pragma once
#include "OfficeHost.h"

#include <QMainWindow>
#include <sstream>

class QLabel;
class QPlainTextEdit;
class QToolBar;

class OfficeWindow : public QMainWindow {
public:
    OfficeWindow(OfficeHost& host, std::ostringstream& transcript, QWidget* parent = nullptr);
    ~OfficeWindow() override;

    // Rebuilds the toolbars from the host's bars and shows what the host printed since. A
    // button's click reaches the host once control is back in the event loop.
    void refresh();
    QString documentText() const;
    QString transcriptText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openFile(bool readOnly);

    OfficeHost& m_host;
    std::ostringstream& m_transcript;
    QLabel* m_document;
    QPlainTextEdit* m_log;
    std::vector<QToolBar*> m_toolBars;
};
