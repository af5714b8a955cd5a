#include "PickRequest.h"

#include "PathList.h"

namespace picker {

const wchar_t* const kFilterPatterns[kFilterCount] = {
    L"*.webm;*.mkv;*.flv;*.vob;*.ogv;*.ogg;*.drv;*.mng;*.avi;*.mov;*.qt;*.wmv;*.rm;*.rmvb;*.asf;*.mp4;*.m4p;"
    L"*.m4v;*.mpg;*.mp2;*.mpeg;*.mpe;*.mpv;*.m2v;*.m4v;*.svi;*.3gp;*.3g2;*.mts;*.ts;*.m2ts;*.h264;*.fic;*.gif",
    L"*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.webp",
    L"*.mp3;*.m4a;*.flac;*.wma;*.aac;*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff;*.alac;*.oga",
    L"*.zip",
    L"*.*",
};

uint8_t KindMaskOfTypeIndex(UINT typeIndex) {
    switch (typeIndex) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

}  // namespace picker

PickRequest::~PickRequest() {
    DeletePathList(folders);
    DeletePathList(zips);
    DeletePathList(files);
}
