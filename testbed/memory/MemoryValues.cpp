// Values and images of the stand-in engines: counted payloads shared by
// copies, and the value and image entries of the API table. Both stand-ins
// link this library, each its own copy: its own lock and counters.
#include <cstdio>
#include <cstring>

#include "MemoryValues.h"

namespace mem {

namespace {
CRITICAL_SECTION& TheLock() {
    static CRITICAL_SECTION cs;
    static const bool ready = (InitializeCriticalSection(&cs), true);
    (void)ready;
    return cs;
}
}  // namespace

void Lock() { EnterCriticalSection(&TheLock()); }
void Unlock() { LeaveCriticalSection(&TheLock()); }

Counters& Count() {
    static Counters counters;
    return counters;
}

int32_t CopyText(const std::string& text, char* buffer, uint32_t capacity) {
    if (!buffer || capacity == 0) return static_cast<int32_t>(text.size());
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(text.size());
}

// ------------------------------------------------------------------ values

ValueRecord& Rec(UIValue* v) { return *reinterpret_cast<ValueRecord*>(v); }
const ValueRecord& Rec(const UIValue* v) { return *reinterpret_cast<const ValueRecord*>(v); }

void ValueInit(UIValue* v) {
    ValueRecord& r = Rec(v);
    r.type = kUIUndefined;
    r.units = 0;
    r.i = 0;
}

void ValueClear(UIValue* v) {
    Guard g;
    ValueRecord& r = Rec(v);
    if ((r.type == kUIString || r.type == kUIArray) && r.p && --r.p->refs == 0) {
        std::vector<UIValue> items;
        items.swap(r.p->items);
        delete r.p;
        --Count().payloads;
        for (UIValue& item : items) ValueClear(&item);
    } else if (r.type == kUIImageValue && r.image) {
        ImageRelease(r.image);
    }
    ValueInit(v);
}

void ValueCopy(UIValue* target, const UIValue* source) {
    Guard g;
    if (target == source) return;
    const ValueRecord copy = Rec(source);
    if ((copy.type == kUIString || copy.type == kUIArray) && copy.p) ++copy.p->refs;
    if (copy.type == kUIImageValue && copy.image) ImageHold(copy.image);
    ValueClear(target);
    Rec(target) = copy;
}

void ValueSetString(UIValue* v, const wchar_t* chars, uint32_t length, uint32_t units) {
    Guard g;
    ValueClear(v);
    auto* p = new Payload;
    p->text.assign(chars ? chars : L"", chars ? length : 0);
    ++Count().payloads;
    ValueRecord& r = Rec(v);
    r.type = kUIString;
    r.units = units;
    r.p = p;
}

void ImageHold(Image* image) {
    Guard g;
    ++image->refs;
}

void ImageRelease(Image* image) {
    Guard g;
    if (--image->refs == 0) {
        delete image;
        --Count().images;
    }
}

std::string Render(const UIValue* v) {
    Guard g;
    const ValueRecord& r = Rec(v);
    char buffer[64];
    switch (r.type) {
    case kUIUndefined: return "undefined";
    case kUINull: return "null";
    case kUIBool: return r.i ? "true" : "false";
    case kUIInt: snprintf(buffer, sizeof buffer, "%d", static_cast<int>(r.i)); return buffer;
    case kUIFloat: snprintf(buffer, sizeof buffer, "%g", r.f); return buffer;
    case kUIString: {
        const std::string text = r.p ? Narrow(r.p->text) : std::string();
        if (r.units == kUIStringError) return "error(\"" + text + "\")";
        if (r.units == kUIStringSymbol) return "#" + text;
        return "\"" + text + "\"";
    }
    case kUIArray: {
        std::string out = "[";
        if (r.p)
            for (size_t i = 0; i < r.p->items.size(); ++i) out += (i ? "," : "") + Render(&r.p->items[i]);
        return out + "]";
    }
    case kUIImageValue:
        snprintf(buffer, sizeof buffer, "image(%ux%u)", r.image ? r.image->width : 0, r.image ? r.image->height : 0);
        return buffer;
    default: return "?";
    }
}

// -------------------------------------------------------------------- text

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

namespace {

UIResult ORVN_CALL ValueInitEntry(UIValue* v) {
    if (!v) return kUIInvalidArgument;
    ValueInit(v);
    return kUIOk;
}

UIResult ORVN_CALL ValueClearEntry(UIValue* v) {
    if (!v) return kUIInvalidArgument;
    ValueClear(v);
    return kUIOk;
}

UIResult ORVN_CALL ValueCopyEntry(UIValue* target, const UIValue* source) {
    if (!target || !source) return kUIInvalidArgument;
    ValueCopy(target, source);
    return kUIOk;
}

UIResult ORVN_CALL ValueType(const UIValue* v, uint32_t* type, uint32_t* units) {
    if (!v) return kUIInvalidArgument;
    if (type) *type = Rec(v).type;
    if (units) *units = Rec(v).units;
    return kUIOk;
}

UIResult ORVN_CALL ValueIntData(const UIValue* v, int32_t* data) {
    if (!v || !data) return kUIInvalidArgument;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIInt && r.type != kUIBool) return kUIWrongType;
    *data = static_cast<int32_t>(r.i);
    return kUIOk;
}

UIResult ORVN_CALL ValueIntDataSet(UIValue* v, int32_t data, uint32_t type) {
    if (v && type == kUIArray) {
        if (data < 0 || data > 65536) return kUIInvalidArgument;
        Guard g;
        ValueClear(v);
        ValueRecord& r = Rec(v);
        r.type = kUIArray;
        r.units = 0;
        r.p = new Payload;
        ++Count().payloads;
        r.p->items.resize(static_cast<size_t>(data));
        for (UIValue& item : r.p->items) ValueInit(&item);
        return kUIOk;
    }
    if (!v || (type != kUIInt && type != kUIBool)) return kUIInvalidArgument;
    ValueClear(v);
    Rec(v).type = type;
    Rec(v).i = type == kUIBool ? (data != 0) : data;
    return kUIOk;
}

UIResult ORVN_CALL ValueFloatData(const UIValue* v, double* data) {
    if (!v || !data) return kUIInvalidArgument;
    const ValueRecord& r = Rec(v);
    if (r.type == kUIFloat) *data = r.f;
    else if (r.type == kUIInt) *data = static_cast<double>(r.i);
    else return kUIWrongType;
    return kUIOk;
}

UIResult ORVN_CALL ValueFloatDataSet(UIValue* v, double data) {
    if (!v) return kUIInvalidArgument;
    ValueClear(v);
    Rec(v).type = kUIFloat;
    Rec(v).f = data;
    return kUIOk;
}

UIResult ORVN_CALL ValueStringData(const UIValue* v, const wchar_t** chars, uint32_t* length) {
    if (!v || !chars) return kUIInvalidArgument;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIString || !r.p) return kUIWrongType;
    *chars = r.p->text.c_str();
    if (length) *length = static_cast<uint32_t>(r.p->text.size());
    return kUIOk;
}

UIResult ORVN_CALL ValueStringDataSet(UIValue* v, const wchar_t* chars, uint32_t length, uint32_t units) {
    if (!v || (!chars && length) || units > kUIStringSymbol) return kUIInvalidArgument;
    ValueSetString(v, chars, length, units);
    return kUIOk;
}

UIResult ORVN_CALL ValueElementCount(const UIValue* v, int32_t* count) {
    if (!v || !count) return kUIInvalidArgument;
    Guard g;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIArray) return kUIWrongType;
    *count = r.p ? static_cast<int32_t>(r.p->items.size()) : 0;
    return kUIOk;
}

UIResult ORVN_CALL ValueNthElement(const UIValue* v, int32_t index, UIValue* element) {
    if (!v || !element || index < 0) return kUIInvalidArgument;
    Guard g;
    const ValueRecord& r = Rec(v);
    if (r.type != kUIArray) return kUIWrongType;
    if (!r.p || index >= static_cast<int32_t>(r.p->items.size())) return kUIInvalidArgument;
    ValueCopy(element, &r.p->items[index]);
    return kUIOk;
}

UIResult ORVN_CALL ValueNthElementSet(UIValue* v, int32_t index, const UIValue* element) {
    if (!v || !element || index < 0 || index > 65535) return kUIInvalidArgument;
    Guard g;
    ValueRecord& r = Rec(v);
    if (r.type != kUIArray) {
        ValueClear(v);
        r.type = kUIArray;
        r.units = 0;
        r.p = new Payload;
        ++Count().payloads;
    }
    while (static_cast<int32_t>(r.p->items.size()) <= index) {
        UIValue empty;
        ValueInit(&empty);
        r.p->items.push_back(empty);
    }
    ValueCopy(&r.p->items[index], element);
    return kUIOk;
}

UIResult ORVN_CALL ImageCreateFromPixels(UIImage* image, uint32_t width, uint32_t height, int32_t withAlpha,
                                         const uint8_t* pixels) {
    if (!image) return kUIInvalidArgument;
    *image = nullptr;
    if (!pixels || width == 0 || height == 0 || width > 16384 || height > 16384) return kUIInvalidArgument;
    auto* img = new Image;
    img->width = width;
    img->height = height;
    img->alpha = withAlpha != 0;
    img->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    Guard g;
    ++Count().images;
    *image = reinterpret_cast<UIImage>(img);
    return kUIOk;
}

UIResult ORVN_CALL ImageHoldEntry(UIImage image) {
    if (!image) return kUIInvalidArgument;
    ImageHold(reinterpret_cast<Image*>(image));
    return kUIOk;
}

UIResult ORVN_CALL ImageReleaseEntry(UIImage image) {
    if (!image) return kUIInvalidArgument;
    ImageRelease(reinterpret_cast<Image*>(image));
    return kUIOk;
}

UIResult ORVN_CALL ValueWrapImage(UIValue* v, UIImage image) {
    if (!v || !image) return kUIInvalidArgument;
    ImageHold(reinterpret_cast<Image*>(image));
    ValueClear(v);
    Rec(v).type = kUIImageValue;
    Rec(v).image = reinterpret_cast<Image*>(image);
    return kUIOk;
}

}  // namespace

void FillValueEntries(UIEngineApi& api) {
    api.ValueInit = &ValueInitEntry;
    api.ValueClear = &ValueClearEntry;
    api.ValueCopy = &ValueCopyEntry;
    api.ValueType = &ValueType;
    api.ValueIntData = &ValueIntData;
    api.ValueIntDataSet = &ValueIntDataSet;
    api.ValueFloatData = &ValueFloatData;
    api.ValueFloatDataSet = &ValueFloatDataSet;
    api.ValueStringData = &ValueStringData;
    api.ValueStringDataSet = &ValueStringDataSet;
    api.ValueElementCount = &ValueElementCount;
    api.ValueNthElement = &ValueNthElement;
    api.ValueNthElementSet = &ValueNthElementSet;
    api.ImageCreateFromPixels = &ImageCreateFromPixels;
    api.ImageHold = &ImageHoldEntry;
    api.ImageRelease = &ImageReleaseEntry;
    api.ValueWrapImage = &ValueWrapImage;
}

}  // namespace mem
