#pragma once

#include <functional>

// Asked by long calls (a transfer, an external tool) whether the user has
// cancelled; an empty check never cancels. Called from the thread doing the
// work, so it must be cheap and thread-safe.
using TCancelCheck = std::function<bool()>;

inline bool IsCancelled(const TCancelCheck &cancel)
{
    return cancel && cancel();
}
