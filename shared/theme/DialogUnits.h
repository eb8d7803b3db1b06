// Dialog units of a font, so that dialogs laid out in them keep their designed proportions.
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cmath>

// A quarter of the average character width across, an eighth of the character height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        const int alphabet =
            fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        const int average = (alphabet / 26 + 1) / 2;
        if (average > 0)
            m_x = average / 4.0;
        if (fm.height() > 0)
            m_y = fm.height() / 8.0;
    }

    int h(int units) const { return static_cast<int>(std::lround(units * m_x)); }
    int v(int units) const { return static_cast<int>(std::lround(units * m_y)); }

private:
    double m_x = 1.5;
    double m_y = 1.625;
};
