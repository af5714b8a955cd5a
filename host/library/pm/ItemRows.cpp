#include "ItemRows.h"

#include <cstring>

namespace itemrows {

MediaKind KindOf(const StoreItem& item) {
    MediaKind kind;
    std::memcpy(&kind, item.item.mediaKind, sizeof kind);
    return kind;
}

int32_t RowClass(const MediaKind& kind) {
    switch (kind.media) {
    case MEDIA_VIDEO:
        return 1;
    case MEDIA_IMAGE:
    case MEDIA_GIF:
    case MEDIA_ANIMATION:
        return 2;
    default:
        break;
    }
    if (IsWebVideo(kind)) return 4;
    if (kind.media == MEDIA_AUDIO) return 3;
    return kind.source == SRC_URL ? 5 : 0;
}

int32_t RowFlags(const StoreItem& item) {
    return RowClass(KindOf(item)) + (item.item.mark ? kMarkedFlag : 0);
}

NameText NameOf(const StoreItem& item, const wchar_t* path) {
    if ((path && path[0] == L'*') || (item.item.flags & 0x10) || IsWebVideo(KindOf(item))) return NameText::kSecondText;
    return item.item.parentEntry <= 0 ? NameText::kPath : NameText::kSource;
}

void NoteKind(menu::MenuTarget& target, const MediaKind& kind) {
    if (kind.media == MEDIA_GIF || kind.media == MEDIA_ANIMATION) target.hasAnimation = 1;
    else if (IsWebVideo(kind)) target.hasWebVideo = 1;
    else if (kind.media == MEDIA_VIDEO) target.hasVideo = 1;
    else if (kind.media == MEDIA_IMAGE) target.hasImage = 1;
    else if (kind.media == MEDIA_AUDIO) target.hasAudio = 1;
}

}  // namespace itemrows
