// One pane of the status bar: a text with a width the frame sets, which a narrow window may squeeze.
#pragma once
#include <QLabel>

class StatusPane : public QLabel {
    Q_OBJECT
public:
    explicit StatusPane(const QString& text, QWidget* parent = nullptr);

    void setPaneWidth(int width);
    int paneWidth() const { return m_width; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_width = 0;
};
