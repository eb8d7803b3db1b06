// The child view's tab control: tabs below the pages, and tabs that can carry colours of their own.
#pragma once
#include <QColor>
#include <QTabBar>
#include <QTabWidget>
#include <map>

class CExcelTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    struct TabColours {
        QColor back, text, selectedBack, selectedText;
    };

    explicit CExcelTabCtrl(QWidget* parent = nullptr);

    // Colours of the tab at `index`; a tab without colours is painted by the style.
    void setTabColours(int index, const TabColours& colours);
    const TabColours* tabColours(int index) const;

private:
    class TabBar : public QTabBar {
    public:
        explicit TabBar(CExcelTabCtrl* owner) : QTabBar(owner), m_owner(owner) {}

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        CExcelTabCtrl* m_owner;
    };

    std::map<int, TabColours> m_colours;
};

// A colour given in the byte order 0x00BBGGRR.
QColor colour_from_bgr(unsigned int bgr);
