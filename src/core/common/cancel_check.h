#pragma once

#include <functional>

// Asked by long calls (a transfer, an external tool) whether the user has
// cancelled; an empty check never cancels. Called from the thread doing the
// work, so it must be cheap and thread-safe.
using CancelCheck = std::function<bool()>;

inline bool IsCancelled(const CancelCheck &cancel)
{
    return cancel && cancel();
}
