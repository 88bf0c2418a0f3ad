#pragma once

// Whether history lives in memory only this run (the store file could not be opened), set once
// at launch and shown as a warning by the History page.
namespace HistoryStore {

bool isTemporary();
void setTemporary(bool temporary);

} // namespace HistoryStore
