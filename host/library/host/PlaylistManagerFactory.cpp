/*
 * Holds an atomic override for the playlist manager factory, with null standing for the default at
 * each lookup.
 */
#include <atomic>

#include "PlaylistManager.h"

namespace uihost {

namespace {
std::atomic<PlaylistManagerFactory> replacement{nullptr};
}

void SetPlaylistManagerFactory(PlaylistManagerFactory factory) { replacement = factory; }

PlaylistManagerFactory CurrentPlaylistManagerFactory() {
    PlaylistManagerFactory f = replacement.load();
    return f ? f : DefaultPlaylistManagerFactory();
}

}  // namespace uihost
