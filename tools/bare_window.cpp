// The yardsticks of the programs' start-up: a bare Qt window with the main window's place and
// client size and nothing in it, or (with --caption) the same window with one captioned button,
// the least a window with any text needs: the font configuration read and one face loaded.
// scripts/measure-startup.sh times them and Lumbra to their window's map.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("bare");
    window.move(118, 107);
    window.resize(560, 401);
    if (argc > 1 && std::strcmp(argv[1], "--caption") == 0) {
        auto* button = new QPushButton("Exit", &window);
        button->setGeometry(480, 322, 75, 25);
    }
    window.show();
    return QApplication::exec();
}
