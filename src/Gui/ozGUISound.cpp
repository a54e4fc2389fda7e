/*
 * Keeps the sound settings and runs the setup page that edits them. Startup reads them from the
 * registry, brings them into range and hands them to the music and sound modules; shutdown writes
 * the volumes and channel count back. Showing the page copies the settings into its elements, runs
 * it, and copies them back unless it was cancelled. The channel limit is not applied at startup
 * but by a call of its own.
 */
#include "ozGUISound.h"

#include "ozGUIDialog.h"
#include "ozGUISetup.h"

#include "stdFloat.h"
#include "stdRegistry.h"
#include "stdSound.h"
#include "vornMusic.h"
#include "vornSoundMixer.h"

#include <algorithm>
#include <cmath>

ozSoundSettings ozGUISound_settings;

namespace
{
// Indexes into the finished page, starting after the 7 frame elements: the 3-D box is 7 and Cancel
// is 23. The order must match the array below, entry for entry.
enum : int
{
    E_3D = OZGUISETUP_FRAME_SIZE,
    E_RESOLUTION,
    E_MUSIC_LABEL,
    E_MUSIC,
    E_MUSIC_OFF,
    E_MUSIC_MAX,
    E_SFX_LABEL,
    E_SFX,
    E_SFX_OFF,
    E_SFX_MAX,
    E_CHANNELS_LABEL,
    E_CHANNELS,
    E_8,
    E_16,
    E_24,
    E_OK,
    E_CANCEL
};
constexpr tMenuElement OWN[] = {
    ozGUISetup_Check(30, 150, 240, 40, "GUI_ENABLE3DSOUND", "GUI_ENABLE3DSOUND_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 30, 270, 240, 40, "GUI_HIGHRESSOUNDS"),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 340, 140, 220, 20, "GUI_MUSICVOLUME"),
    ozGUISetup_Slider(300, 160, 320, 100, "GUI_MUSICVOLUME_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 300, 190, 40, 20, "GUI_OFF"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 580, 190, 40, 20, "GUI_MAX"),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 340, 220, 220, 20, "GUI_SFXVOLUME"),
    ozGUISetup_Slider(300, 245, 320, 100, "GUI_SFXVOLUME_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 300, 280, 40, 20, "GUI_OFF"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 580, 280, 40, 20, "GUI_MAX"),
    ozGUISetup_Text(0, OZGUI_ALIGN_BOTH, 340, 310, 220, 20, "GUI_DIGICHANNELS"),
    ozGUISetup_Slider(300, 335, 320, OZGUISOUND_MAX_CHANNELS - OZGUISOUND_MIN_CHANNELS, "GUI_DIGICHANNELS_HINT"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 310, 370, 40, 20, "GUI_8"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 450, 370, 40, 20, "GUI_16"),
    ozGUISetup_Text(0, OZGUI_ALIGN_MIDDLE, 590, 370, 40, 20, "GUI_24"),
    ozGUISetup_Button(1, 440, 200, "GUI_OK"),
    ozGUISetup_Button(-1, 0, 200, "GUI_CANCEL"),
};
std::array elements = ozGUISetup_Page<OZGUISETUP_FRAME_SIZE>(OWN);
tMenuScreen screen;

// A volume from the settings file: anything but a number in 0..1 is brought into range (a damaged
// NaN keeps the default).
float Volume(const char* name, float fallback)
{
    const float v = stdRegistry_ReadFloat(name, fallback);
    // A stored 1.7 becomes 1.0 and -0.2 becomes 0. NaN needs its own test because its comparisons
    // are all false, so the clamp would let it through.
    return std::isnan(v) ? fallback : std::clamp(v, 0.0f, 1.0f);
}

void ApplyVolumes()
{
    vornMusic_SetVolume(ozGUISound_settings.musicVolume);
    stdSound_SetMasterVolume(ozGUISound_settings.sfxVolume);
}

int Available3D()
{
    return stdSound_IsStarted();
}
} // namespace

void ozGUISound_Startup()
{
    ozGUISetup_InitPage(&screen, elements.data());
    ozSoundSettings& s = ozGUISound_settings;
    s.musicVolume = Volume("musicVolume", OZGUISOUND_MUSIC_DEFAULT);
    s.sfxVolume = Volume("sfxVolume", 0.8f);
    // The clamp also keeps the slider in bounds, since its position is this count less the
    // minimum.
    s.numChannels = std::clamp(stdRegistry_ReadInt("numChannels", 16), OZGUISOUND_MIN_CHANNELS, OZGUISOUND_MAX_CHANNELS);
    s.lowRes = stdRegistry_ReadInt("bLowRes", 0) ? 1 : 0;
    s.requested3D = stdRegistry_ReadInt("b3DSound", 0) ? 1 : 0;
    // The sound module starts later with these; it turns 3-D sound off itself when there is no device.
    stdSound_lowRate = s.lowRes;
    stdSound_use3D = s.requested3D;
    ApplyVolumes();
}

void ozGUISound_Shutdown()
{
    // The 3-D choice is not written here because the page stores it at the moment it changes.
    stdRegistry_WriteFloat("musicVolume", ozGUISound_settings.musicVolume);
    stdRegistry_WriteFloat("sfxVolume", ozGUISound_settings.sfxVolume);
    stdRegistry_WriteInt("numChannels", ozGUISound_settings.numChannels);
}

void ozGUISound_ApplyChannels()
{
    vornSoundMixer_SetLimit(ozGUISound_settings.numChannels);
}

tMenuScreen* ozGUISound_GetScreen()
{
    return &screen;
}

int ozGUISound_Show()
{
    ozSoundSettings& s = ozGUISound_settings;
    const int available = Available3D();
    const int shown3D = s.requested3D;
    elements[E_3D].value = shown3D;
    elements[E_3D].visible = available;
    elements[E_RESOLUTION].text = ozGUI_GetText(s.lowRes ? "GUI_LOWRESSOUNDS" : "GUI_HIGHRESSOUNDS");
    // Shown rounded: a volume stored from a slider (value x 0.01) is a float a little under or over
    // the value, and truncation would take a step off it at every plain OK.
    elements[E_MUSIC].value = nearestToInt(static_cast<double>(s.musicVolume) * 100.0);
    elements[E_SFX].value = nearestToInt(static_cast<double>(s.sfxVolume) * 100.0);
    elements[E_CHANNELS].value = s.numChannels - OZGUISOUND_MIN_CHANNELS;
    ozGUISetup_PreparePage(&screen, OZGUISETUP_SOUND, 0, &elements[E_OK], &elements[E_CANCEL]);
    const int result = stdMenu_RunScreen(&screen);
    // Cancel leaves the settings untouched, and the edited elements are filled afresh at the next
    // showing. Any other result, OK or a tab, keeps the changes.
    if (result == -1) return -1;
    s.musicVolume = static_cast<float>(elements[E_MUSIC].value) * 0.01f;
    s.sfxVolume = static_cast<float>(elements[E_SFX].value) * 0.01f;
    s.numChannels = elements[E_CHANNELS].value + OZGUISOUND_MIN_CHANNELS;
    // The box is hidden while sound is not started, so its value counts only when it could be
    // seen. The new choice is stored at once but reaches the sound module at the next startup,
    // hence the restart message.
    if (available && elements[E_3D].value != shown3D)
    {
        ozGUIDialog_Ok(ozGUI_GetText("GUISOUND_WARNING"), ozGUI_GetText("GUISOUND_MUSTRESTART"));
        s.requested3D = elements[E_3D].value;
        stdRegistry_WriteInt("b3DSound", s.requested3D);
    }
    ApplyVolumes();
    ozGUISound_ApplyChannels();
    // Returned as it came, so that a clicked tab reaches the setup menu, which opens that page.
    return result;
}
