// A task panel: a vertical stack of collapsible groups, each with a caption and one child widget.
#pragma once
#include <QWidget>
#include <vector>

class CTaskPanelGroup;
class QVBoxLayout;

class CTaskPanel : public QWidget {
    Q_OBJECT
public:
    // Paint styles: 0, 2 and 6 are the three themes the Options dialog offers.
    explicit CTaskPanel(QWidget* parent = nullptr);

    void setTheme(int style);   // any other value paints as 6
    int theme() const { return m_theme; }

    // Adds a group at the end; the panel owns it. `item` (may be null) becomes its content.
    CTaskPanelGroup* addGroup(const QString& caption, QWidget* item);
    int groupCount() const { return static_cast<int>(m_groups.size()); }
    CTaskPanelGroup* group(int index) const;   // null when out of range
    // Index of the group whose content holds `w` (or is w), -1 when none.
    int groupOf(const QWidget* w) const;

signals:
    void groupExpandedChanged(int index, bool expanded);

private:
    int m_theme = 2;
    QVBoxLayout* m_layout = nullptr;
    std::vector<CTaskPanelGroup*> m_groups;   // owned through Qt parents
};

class CTaskPanelGroup : public QWidget {
    Q_OBJECT
public:
    CTaskPanelGroup(const QString& caption, QWidget* item, CTaskPanel* panel);

    QString caption() const { return m_caption; }
    QWidget* item() const { return m_item; }

    // Shown/hidden is the group's own state, independent of whether the main window is visible.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // A "special" group is painted highlighted (the current database's group).
    void setSpecial(bool special);
    bool isSpecial() const { return m_special; }

signals:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    QWidget* m_item = nullptr;
    CTaskPanel* m_panel = nullptr;
    bool m_shown = true;
    bool m_expanded = true;
    bool m_special = false;
};
