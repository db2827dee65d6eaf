// settings.xml as the user may have edited it: reading it and every value. Nothing is written.
#include "fuzz_app.h"

#include "common/errors.h"
#include "settings/settings.h"

#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// Puts the input on disk as settings.xml, builds Settings over that folder and calls its readers
// in turn, dropping what they return. A QuillboxError is an accepted answer to a broken file; any
// other exception escapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One folder for the whole process; each input replaces the file in it.
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        std::abort();
    }
    {
        // The inner block destroys the QFile, which flushes and closes it, before Settings is
        // built on the folder.
        QFile file(dir.filePath(QStringLiteral("settings.xml")));
        // Truncating drops the previous input: 3 bytes after 10 leave 3, not 7 old ones behind
        // them.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "cannot write the settings file\n");
            std::abort();
        }
    }

    // A throw skips the remaining reads for this input.
    try {
        const Settings s(dir.path());
        // A fixed size keeps runs independent of the machine's display.
        const QSize screen(1920, 1080);
        (void)s.FileName();
        (void)s.ReadString(QStringLiteral("AppFilePath"), QStringLiteral("FilePath"));
        (void)s.ReadInteger(QStringLiteral("RibbonTheme"), QStringLiteral("Value"), 7);
        (void)s.ReadBool(QStringLiteral("UseMD5"), QStringLiteral("Value"), true);
        // Covers 0 to KeyCount - 1, so a key added below KeyCount is read too.
        for (int key = 0; key < Settings::KeyCount; ++key)
            (void)s.Value(Settings::Key(key));
        (void)s.GetRibbonTheme();
        (void)s.ReadWindowPosition(QStringLiteral("Main"), 780, 500, screen);
        (void)s.LoadMainPosition(screen);
        (void)s.LoadAppInfoPosition(screen);
        (void)s.LoadScreenshotsPosition(screen);
        (void)s.LoadMultiRenamePosition(screen);
        (void)s.ReadColumns();
    } catch (const QuillboxError &) {
    }
    return 0;
}
