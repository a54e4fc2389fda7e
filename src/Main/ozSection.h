#pragma once
// The world-file section "oz": the game accepts it and reads nothing of it, so world files may carry
// it; its lines are skipped as part of no section.

struct vornWorld;

int ozSection_Startup();
void ozSection_Shutdown();
// 1 when the mode is 0 (reading), 0 otherwise; reads no lines.
int ozSection_Parse(vornWorld* world, int mode);
