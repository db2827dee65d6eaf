#include "common/errors.h"

#include <new>

QString MessageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const QuillboxError *>(&error))
        return own->message();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("Out of memory.");
    return QString::fromLocal8Bit(error.what());
}
