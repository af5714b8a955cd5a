// Zip files for the tests, written with minizip's own writer.
#pragma once

#include <string>
#include <vector>

#include <minizip/zip.h>
// iowin32.h needs zlib's declarations first.
#include <minizip/iowin32.h>

namespace lt {

// Each name is stored as given ('/' separated; a trailing '/' makes a
// folder entry) with a few bytes of content; `utf8` marks the names as
// UTF-8 (general purpose bit 11), else they read as code page 437.
inline bool MakeZip(const std::wstring& path, const std::vector<std::string>& names, bool utf8 = false) {
    zlib_filefunc64_def io;
    fill_win32_filefunc64W(&io);
    zipFile z = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (!z) return false;
    bool ok = true;
    for (const std::string& name : names) {
        zip_fileinfo info = {};
        ok = ok && zipOpenNewFileInZip4(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0,
                                        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                        utf8 ? 1u << 11 : 0u) == ZIP_OK;
        const char data[] = "x";
        if (!name.empty() && name.back() != '/') ok = ok && zipWriteInFileInZip(z, data, 1) == ZIP_OK;
        ok = ok && zipCloseFileInZip(z) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

}  // namespace lt
