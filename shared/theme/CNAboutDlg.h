// The About box: the banner, the version, the maker and links to the maker's web page and support address.
#pragma once
#include <QDialog>

class QLabel;

class CNAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNAboutDlg(QWidget* parent = nullptr);

    static QString versionText();     // "Version 4.7.0 Build on 11-14-2007"
    static QString makerLine();
    static QString webAddress();      // also what the web-page command opens
    static QString supportAddress();  // shown as is; its link is the "mailto:" URL
    static QString supportUrl();

    // The banner across the top of the box, drawn at the given size.
    static QPixmap banner(QSize size);

    QLabel* webLink() const { return m_webLink; }
    QLabel* mailLink() const { return m_mailLink; }

    // Opens a link's URL on the desktop; a failure beeps and says so. Returns the opener's result.
    int openLink(const QString& url);

private:
    QLabel* m_webLink;
    QLabel* m_mailLink;
};
