#include "common/picture_work.h"

#include "common/errors.h"

#include <dlfcn.h>

namespace {

struct LoadedPictures
{
    const PictureWork *Work = nullptr;
    QString Error;
};

LoadedPictures LoadPictures()
{
    LoadedPictures loaded;
    // Opened from the program's own code, so that its run path is where the library is
    // looked for; a program that links the library finds it loaded already. Never closed.
    void *library = dlopen(QUILLBOX_PICTURES_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's message names the library.
        loaded.Error = QStringLiteral("cannot load the picture library: %1").arg(QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    using Entry = const PictureWork *(*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "quillbox_picture_work"));
    loaded.Work = entry ? entry() : nullptr;
    if (!loaded.Work)
        loaded.Error = QStringLiteral("cannot load the picture library %1: it is not this program's")
                           .arg(QStringLiteral(QUILLBOX_PICTURES_LIBRARY));
    return loaded;
}

} // namespace

const PictureWork &Pictures()
{
    static const LoadedPictures loaded = LoadPictures();
    if (!loaded.Work)
        throw QuillboxError(loaded.Error);
    return *loaded.Work;
}
