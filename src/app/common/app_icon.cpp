#include "common/app_icon.h"

QString ApplicationId()
{
    return QStringLiteral("org.quillbox.Quillbox");
}

QIcon ApplicationIcon()
{
    // The drawn sizes rather than one scaled picture: small sizes stay sharp.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/app-%1.png").arg(size), QSize(size, size));
    return icon;
}
