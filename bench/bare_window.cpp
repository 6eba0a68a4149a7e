// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of bench_startup: a main window with a few labels in a program
// that loads only Qt Widgets; prints when main began and when its first paint
// was done, as the window's run does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "first_paint.h"

int main(int argc, char** argv) {
    std::printf("%lld\n", static_cast<long long>(bench::NowNs()));
    QApplication app(argc, argv);
    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* column = new QVBoxLayout(central);
    for (const char* text : {"Регистратор", "1,0000 кОм", "Q 12,345", "D 0,0810"})
        column->addWidget(new QLabel(QString::fromUtf8(text), central));
    window.setCentralWidget(central);
    window.resize(1024, 665);
    bench::FirstPaint watch(&window);
    window.show();
    return app.exec();
}
