// The peer of Quillet's start: the least Qt 6 widgets program with a main window, of the size of
// Quillet's, shown at once; the benchmark times it as a process to its first window mapped.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
