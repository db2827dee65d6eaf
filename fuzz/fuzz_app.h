#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Image plugins are found through the application object, so targets that decode make one
// and keep it for the whole process.
inline void EnsureFuzzApplication()
{
    // Decoder warnings for every broken input would only slow the run down; qFatal still aborts.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type == QtFatalMsg && previous)
                previous(type, context, message);
        });
    static int argc = 1;
    static char name[] = "quillbox-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// The input without a copy, so a read past its end is seen by AddressSanitizer.
inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}
