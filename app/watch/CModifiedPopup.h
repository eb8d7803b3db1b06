// The small window that tells the user a watched document changed; a click on its text asks for a check-in.
#pragma once
#include <QRect>
#include <QString>
#include <QWidget>

class QPropertyAnimation;
class QTimer;

// A frameless, partly transparent top-level window at the lower right corner of the screen's
// work area. It fades in, stays, fades out and deletes itself; it can be dragged by its margin.
// It has no parent, so it shows even while the main window is hidden behind the tray icon.
class CModifiedPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int Transparency = 200;        // of 255
    static constexpr int AnimationMs = 500;         // each of fading in and fading out
    static constexpr int ShowMs = 5000;             // fully shown between the two
    static constexpr int TextLeft = 8;
    static constexpr int TextTop = 12;
    static constexpr int CloseSize = 16;

    // The window closes (and is deleted) at the latest when `owner` is destroyed.
    explicit CModifiedPopup(const QString& path, QObject* owner = nullptr);

    static QString captionFor(const QString& path);

    const QString& path() const { return m_path; }
    QString caption() const { return m_caption; }
    QRect textRect() const { return m_textRect; }
    QRect closeRect() const { return m_closeRect; }

    // Places the window at the lower right corner of the work area and starts fading in.
    // `showMs` shortens the time it stays (for tests); the default is ShowMs.
    void popup(int showMs = ShowMs);

signals:
    // The text was clicked; the path is the one the window was made for.
    void textClicked(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Part { None, Text, Close };
    Part partAt(const QPoint& pos) const;
    void fadeOut();

    QString m_path;
    QString m_caption;
    QRect m_textRect;
    QRect m_closeRect;
    int m_textFlags = Qt::AlignLeft | Qt::AlignTop;
    Part m_pressed = Part::None;
    Part m_hover = Part::None;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QPropertyAnimation* m_fade = nullptr;   // owned through Qt parents
    QTimer* m_stay = nullptr;
};
