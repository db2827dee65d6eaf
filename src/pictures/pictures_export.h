#pragma once

// What the picture library shows to the programs that link it or load it; the rest of it,
// the core's parsers it is built with included, stays its own.
#define QUILLBOX_PICTURES_EXPORT __attribute__((visibility("default")))
