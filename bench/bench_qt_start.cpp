// The barest Qt command: an application object and nothing more. What any
// command-line program built on Qt costs at the least, for the whole-command
// figures of bench_scan.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return 0;
}
