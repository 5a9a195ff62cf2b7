// The bare Qt widgets window the start-up and resource benchmarks compare the client with: one
// top-level widget, linked with Qt Widgets only, so that it loads no more than such a window
// needs (not even the benchmarks' helpers, whose title constant it repeats).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("Finestra minima"));
    w.resize(443, 173);
    w.show();
    return app.exec();
}
