/*
 * Finds the path of the binary that holds this code, which for a shared library differs from the
 * running program, by asking the system which loaded module contains the address of a function
 * defined here.
 */
#include "platform/QspPlatform.h"

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
 #include <climits>
 #include <cstdlib>
#endif

namespace qsp
{
static void moduleAnchor() {}

std::string thisModulePath()
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    // With the unchanged-refcount flag the handle is only borrowed and must not be freed.
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                        reinterpret_cast<LPCWSTR> (&moduleAnchor), &module);
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW (module, path, MAX_PATH);
    const int utf8Length = WideCharToMultiByte (CP_UTF8, 0, path, (int) length, nullptr, 0, nullptr, nullptr);
    std::string result ((size_t) utf8Length, '\0');
    WideCharToMultiByte (CP_UTF8, 0, path, (int) length, result.data(), utf8Length, nullptr, nullptr);
    return result;
#else
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&moduleAnchor), &info) == 0 || info.dli_fname == nullptr)
        return {};

    char resolved[PATH_MAX] = {};
    // The loader's name may be relative or a link; realpath makes it absolute, and if that fails
    // the loader's name is returned as it is.
    if (realpath (info.dli_fname, resolved) != nullptr)
        return resolved;
    return info.dli_fname;
#endif
}
} // namespace qsp
