#pragma once

#include <QIcon>
#include <QString>

// The program's reverse-DNS id: the name of its launcher entry, metainfo and
// icon files, and the desktop file name that Wayland matches windows by.
QString ApplicationId();

// The program's icon, from the hicolor PNGs compiled in, at every drawn size.
QIcon ApplicationIcon();
