// A command line split by CommandLineToArgvW, freed with the object.
#pragma once

#include <windows.h>
#include <shellapi.h>

class ArgumentArray {
public:
    explicit ArgumentArray(const wchar_t* commandLine) { argv = CommandLineToArgvW(commandLine, &argc); }
    ~ArgumentArray() { LocalFree(argv); }
    ArgumentArray(const ArgumentArray&) = delete;
    ArgumentArray& operator=(const ArgumentArray&) = delete;

    int argc = 0;
    wchar_t** argv = nullptr;  // null when the line could not be split
};
