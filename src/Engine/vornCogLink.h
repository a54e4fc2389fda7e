#pragma once
// What the script core needs of the engine, registered when the scripts start: the things, templates,
// sounds, models and keyframes a script names by index or by name, the fields of a thing it reads and
// writes, and the thing module's messages to scripts (entered, damaged, removed, created, pulses and
// timers). The engine start-up calls both; each leaves the slots of modules that are not there alone.

void vornCogLink_Register();
void vornCogLink_Unregister();
