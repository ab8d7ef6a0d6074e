// Starting look of the ring-binder notebook: the settings objects load their textures from the
// tab artwork and name their sound files in the program folder.
#include "organizer/controls/tab_notebook_settings.h"

#include "organizer/controls/tab_resources.h"

TCoverData::TCoverData()
    : BackgroundBmp(TabResourceBitmap("Marble_")), CoverBmp(TabResourceBitmap("Wood_")) {}

TPagesTabsData::TPagesTabsData()
    : PagesSoundFileName(ProgramSoundFile("paper.wav")),
      TabsSoundFileName(ProgramSoundFile("tab.wav")) {}
