/*
 * Holds one flag for the whole process, false until set.
 */
#include "Shell/HistoryStore.h"

namespace HistoryStore {

namespace {
bool temporary = false;
}

bool isTemporary()
{
    return temporary;
}

void setTemporary(bool value)
{
    temporary = value;
}

} // namespace HistoryStore
