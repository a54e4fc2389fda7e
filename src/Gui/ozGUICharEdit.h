#pragma once
// The multiplayer character editor: the chosen 3-D model in a small preview, stepped through the
// models of "misc\models.dat" and the sabers of "misc\sabers.dat", the force-power screen for the
// character's stars, and the choice saved into the current character.
//
// Both tables are text from the game folder and are read defensively: the count line is capped, a
// line whose index is outside the table is skipped, every name is read to its field's width, and a
// name must pass the safe-name rule before the preview loads it. An empty table disables its arrows
// (and, for the models, the preview).

#include "stdBitmap.h"
#include "stdMenu.h"

constexpr int OZGUICHAREDIT_MAX_MODELS = 64;
constexpr int OZGUICHAREDIT_MAX_SABERS = 64;
constexpr int OZGUICHAREDIT_NAME_SIZE = 32;
constexpr int OZGUICHAREDIT_SAVE = 106;
constexpr int OZGUICHAREDIT_FORCE = 109;
constexpr int OZGUICHAREDIT_MODEL_PREV = 100;
constexpr int OZGUICHAREDIT_MODEL_NEXT = 101;
constexpr int OZGUICHAREDIT_SABER_PREV = 102;
constexpr int OZGUICHAREDIT_SABER_NEXT = 103;
constexpr uint32_t OZGUICHAREDIT_MODEL_DELAY_MS = 1000;

struct ozGUICharModel
{
    char modelFile[OZGUICHAREDIT_NAME_SIZE];
    char soundClass[OZGUICHAREDIT_NAME_SIZE];
};
struct ozGUICharSaber
{
    char picture[OZGUICHAREDIT_NAME_SIZE];
    char sideMat[OZGUICHAREDIT_NAME_SIZE];
    char tipMat[OZGUICHAREDIT_NAME_SIZE];
};

void ozGUICharEdit_Startup();
void ozGUICharEdit_Shutdown();
// 106 when saved, -1 when cancelled (a new character's file is then removed).
int ozGUICharEdit_Show(int newCharacter);

// The tables; the count of records (0 when the file is missing or its count line is). A record whose
// line never came stays empty.
int ozGUICharEdit_LoadModels(const char* path, ozGUICharModel* models, int capacity);
int ozGUICharEdit_LoadSabers(const char* path, ozGUICharSaber* sabers, int capacity);

// While the editor runs: the tables as loaded, the current rows, and whether a model change waits.
int ozGUICharEdit_GetModelCount();
int ozGUICharEdit_GetModel();
int ozGUICharEdit_ModelPending();
// The name the preview would load for the current model: null when there is none or it is unsafe.
const char* ozGUICharEdit_PreviewModel();

tMenuScreen* ozGUICharEdit_GetScreen();
