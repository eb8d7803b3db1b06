// Gives the theme tests one style and a fixed font before the first test, so that pixels can be probed.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

class FixedLookEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Text without smoothing has pixels of exactly its colour.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(font);
    }
};

// Registered before main runs; the shared Qt main has made the application by the time it is set up.
[[maybe_unused]] ::testing::Environment* const fixedLook =
    ::testing::AddGlobalTestEnvironment(new FixedLookEnvironment);

} // namespace
