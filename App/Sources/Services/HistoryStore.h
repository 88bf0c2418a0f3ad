#pragma once

class StoreError;

// Whether history lives in memory only this run (the store file could not be opened), set once
// at launch and shown as a warning by the History page.
namespace HistoryStore {

// Why the store on disk was not opened, as the warning tells it: a file Wendlow cannot use, or a
// store in a place that is not there now (a link to a drive that is not connected).
enum class Why { unusable, placeMissing };

bool isTemporary();
void setTemporary(bool temporary);
Why why();

// The store on disk was refused: keeps why for the warning and logs it, the reason at the
// default level and the message that names the files only in a debug message.
void refused(const StoreError &error);

} // namespace HistoryStore
