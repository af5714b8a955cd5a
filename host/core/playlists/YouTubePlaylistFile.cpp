/*
 * Converts a YouTube list between its records and the bytes of its file. Parse and Build must keep
 * the same order: head, header, settings, URL record, URL text. Build applies no kMaxUrlUnits test
 * itself; UrlFits is the matching check on the URL.
 */
#include "YouTubePlaylistFile.h"

#include "RecordCodec.h"

namespace youtubefile {

bool Parse(const uint8_t* data, size_t size, List& out) {
    rec::RecordReader r(data, size);
    out = List();
    UrlRecord u;
    if (!r.Head(rec::kVersionWebList) || !r.Record(&out.header, sizeof(PlaylistHeader), true) ||
        !r.Record(&out.settings, sizeof(PlaylistSettings)) || !r.Record(&u, sizeof(UrlRecord)))
        return false;
    out.header.name[260] = 0;
    // Tested before the text is read: a count of 261 passes, 262 fails.
    if (u.pathUnits > kMaxUrlUnits) return r.Fail();
    return r.Text(u.pathUnits, out.url);
}

std::vector<uint8_t> Build(const PlaylistHeader& header, const PlaylistSettings& settings, const wchar_t* url,
                           int urlLength) {
    rec::RecordWriter w;
    w.Head(rec::kVersionWebList);
    w.Record(&header, sizeof(header));
    w.Record(&settings, sizeof(settings));
    UrlRecord u = {};
    u.pathUnits = static_cast<uint16_t>(rec::TextUnits(urlLength, url != nullptr));
    w.Record(&u, sizeof(u));
    w.TextUnitsOf(url, urlLength, u.pathUnits);
    return std::move(w.bytes());
}

}  // namespace youtubefile
