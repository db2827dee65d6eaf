/*
 * Hands the arguments after the program name to RunCli and returns its code once both streams are
 * flushed.
 */
#include "cli_commands.h"

#include "common/file_utils.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    ReadTimeZoneOnce();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = RunCli(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
