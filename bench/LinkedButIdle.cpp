// The floor for the self-test: a program that loads the same libraries as Brindlepad and ends at
// once.
#include <QApplication>

int main(int argc, char **argv)
{
    // Never true; it keeps the libraries linked.
    if (argc > 1000) {
        QApplication application(argc, argv);
        return application.exec();
    }
    return 0;
}
