#include "PlaylistManager.h"
#include "cPM.h"

namespace uihost {

// The UI host makes a cPM unless a test put another manager in its place.
PlaylistManagerFactory DefaultPlaylistManagerFactory() { return &CreatePlaylistManager; }

}  // namespace uihost
