/* A host as MSVC would build it, against lib/Oculant.lib alone: compiled by
 * clang for the MSVC ABI (x86_64-pc-windows-msvc) and linked by lld-link,
 * the linker that reads import libraries as link.exe does. No C runtime
 * (none of MSVC's is on this machine): its entry point is its own, and it
 * calls only Oculant.dll and three functions of kernel32.dll. Checks the
 * version, captures both eyes and prints the left image's UTF-8 path;
 * exit code 0 when all held. */
#include "oculant_c.h"

typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

static void put(const char* text) {
    unsigned long length = 0;
    unsigned long written = 0;
    while (text[length] != '\0') {
        ++length;
    }
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

static unsigned int run(void) {
    static char path[4096];
    oculant_reader* reader;
    unsigned int code = 0;
    int loaded = oculant_version();
    if (loaded / OCULANT_MAKE_VERSION(1, 0, 0) != OCULANT_VERSION_MAJOR ||
        loaded < OCULANT_MAKE_VERSION(OCULANT_VERSION_MAJOR, OCULANT_VERSION_MINOR, 0)) {
        put("FAIL: an Oculant.dll of another version\n");
        return 1;
    }
    reader = oculant_reader_create();
    if (reader == 0) {
        put("FAIL: no reader\n");
        return 1;
    }
    if (oculant_init(reader, 0) && oculant_collect(reader, OCULANT_EYE_BOTH, 20) &&
        oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, path, sizeof path) > 0) {
        put("left: ");
        put(path);
        put("\n");
    } else {
        put("FAIL: capture failed: ");
        put(oculant_error_message(oculant_last_error(reader)));
        put("\n");
        code = 1;
    }
    if (!oculant_cleanup(reader)) {
        put("FAIL: cleanup failed\n");
        code = 1;
    }
    oculant_reader_destroy(reader);
    return code;
}

void host_main(void) { ExitProcess(run()); }
