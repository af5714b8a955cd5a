#include <atomic>

#include "PlaylistManager.h"

namespace uihost {

namespace {
std::atomic<PlaylistManagerFactory> replacement{nullptr};
}

// No manager yet: the page runs without one and the UI host's own seven
// script calls still answer.
PlaylistManagerFactory DefaultPlaylistManagerFactory() { return nullptr; }

void SetPlaylistManagerFactory(PlaylistManagerFactory factory) { replacement = factory; }

PlaylistManagerFactory CurrentPlaylistManagerFactory() {
    PlaylistManagerFactory f = replacement.load();
    return f ? f : DefaultPlaylistManagerFactory();
}

}  // namespace uihost
