#pragma once

// A package's resources.arsc read from its own bytes, into the table that the
// parse of "aapt dump --values resources" makes of it, so that a drawing needs no run of aapt.

#include "catalogue/icon_xml.h"

#include <QByteArrayView>

#include <optional>

// None when the bytes hold something this reader does not know or cannot be
// sure aapt prints the same way (a damaged or unknown chunk, more than one
// package, entries of a newer encoding): aapt's print is then the one to parse.
std::optional<ResourceTable> ReadCompiledTable(QByteArrayView bytes);

// A configuration of a resource table (a ResTable_config, as many bytes of it as
// it says it has) as aapt names it: "xxhdpi", "fr-rCA-v21", "(default)".
// None for values aapt would print in a way it cannot be sure of.
std::optional<QString> ConfigText(QByteArrayView config);
