// The baseline of the start-up benchmark: a bare Qt main window that writes "main window painted" to standard
// error on its first paint.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>

namespace {

class Watch : public QObject {
    bool painted_ = false;

public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            std::fprintf(stderr, "main window painted\n");
        }
        return false;
    }
};

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    Watch watch;
    window.installEventFilter(&watch);
    window.resize(1024, 768);
    window.show();
    return application.exec();
}
