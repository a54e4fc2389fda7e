#pragma once
// What the script core needs of the engine, registered when the scripts start: the things, templates,
// sounds, models and keyframes a script names by index or by name, the fields of a thing it reads and
// writes, and the thing module's messages to scripts (entered, damaged, removed, created, pulses and
// timers). The scripts' row of the start-up table puts the thing hooks in and takes them out; the
// engine's link step installs the table.

struct vornCogHooks;

void vornCogLink_Register();
void vornCogLink_Unregister();
const vornCogHooks* vornCogLink_Hooks();
