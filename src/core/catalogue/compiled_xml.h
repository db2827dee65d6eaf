#pragma once

// A package's compiled XML files read from their own bytes, into the tree that
// the parse of "aapt dump xmltree" makes of them, so that a drawing needs no run of aapt.

#include "catalogue/icon_xml.h"

#include <QByteArrayView>

#include <optional>

struct CompiledXml
{
    // False when the bytes hold something this reader does not know or cannot
    // be sure aapt prints the same way (a damaged or unknown chunk, a string out
    // of range): aapt's print is then the one to parse.
    bool Understood = false;
    std::optional<XmlNode> Root; // none when the file has no element
};

CompiledXml ReadCompiledXml(QByteArrayView bytes);
