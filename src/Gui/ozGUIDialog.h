#pragma once
// The modal message boxes: an OK box and a Yes/No box, drawn over a snapshot of whatever is on the
// screen with the dialog frame on top.

void ozGUIDialog_Startup();
void ozGUIDialog_Shutdown();

void ozGUIDialog_Ok(const char16_t* title, const char16_t* text);
// 1 when Yes was chosen; No, Escape and a forced close give 0.
int ozGUIDialog_YesNo(const char16_t* title, const char16_t* text);
