// The floor for the self-test: a program that loads the same libraries as Brindlepad and ends at
// once.
// GLib's headers first: they use the word that Qt defines as a keyword.
// clang-format off
#include <gio/gio.h>
#include <QApplication>
// clang-format on

int main(int argc, char **argv)
{
    // Never true; it keeps the libraries linked.
    if (argc > 1000) {
        QApplication application(argc, argv);
        g_app_info_launch_default_for_uri(argv[0], nullptr, nullptr);
        return application.exec();
    }
    return 0;
}
