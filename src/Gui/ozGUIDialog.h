#pragma once
// The modal message boxes: an OK box and a Yes/No box, drawn over a snapshot of whatever is on the
// screen with the dialog frame on top.

void ozGUIDialog_Startup();
void ozGUIDialog_Shutdown();

void ozGUIDialog_Ok(const char16_t* title, const char16_t* text);
// 1 when Yes was chosen; No, Escape and a forced close give 0.
int ozGUIDialog_YesNo(const char16_t* title, const char16_t* text);
// The OK box titled "ERROR" that tells the player a file of theirs could not be written (a full disk,
// a folder they may not write to): "ERR_CANNOT_WRITE_FILE %s" with the file's own name, the part of
// the path after its last separator. What was on the disk before is kept by the writers.
void ozGUIDialog_CannotWrite(const char* path);
