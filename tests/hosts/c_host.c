/* A host in C, built by another compiler than the library's, that uses
 * Oculant.dll through oculant_c.h alone, on the simulated camera: the version
 * check, a capture of each eye mode with its UTF-8 and UTF-16 paths checked
 * against this executable's own folder, failed captures that leave no path.
 * Writes the UTF-8 path of the left image to the file its argument names.
 * Exit code 0 when every check held; each failed check is printed. */
#include "SyUIrisSim.h"
#include "oculant_c.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#define PATH_UNITS 32768

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("FAIL: %s\n", what);
        ++failures;
    }
}

/* This executable's folder followed by \images\ and `name`. */
static void expected_path(const wchar_t* name, wchar_t* path) {
    DWORD length = GetModuleFileNameW(NULL, path, PATH_UNITS);
    while (length > 0 && path[length - 1] != L'\\') {
        --length;
    }
    path[length] = L'\0';
    wcscat(path, L"images\\");
    wcscat(path, name);
}

/* Checks the paths of `eye` in both encodings; empty when `taken` is 0. */
static void check_eye(oculant_reader* reader, int eye, int taken, const wchar_t* name) {
    static wchar_t expected[PATH_UNITS];
    static uint16_t wide[PATH_UNITS];
    static char utf8[PATH_UNITS * 3];
    static char expected_utf8[PATH_UNITS * 3];
    size_t wide_length;
    size_t utf8_length;

    expected_path(name, expected);
    wide_length = oculant_image_path_utf16(reader, eye, NULL, 0);
    check(oculant_image_path_utf16(reader, eye, wide, PATH_UNITS) == wide_length, "the UTF-16 length is stable");
    utf8_length = oculant_image_path_utf8(reader, eye, utf8, sizeof utf8);
    if (!taken) {
        check(wide_length == 0 && utf8_length == 0, "no path for an eye the capture did not take");
        return;
    }
    check(wide_length == wcslen(expected) && memcmp(wide, expected, wide_length * sizeof(uint16_t)) == 0,
          "the UTF-16 path is this folder's");
    WideCharToMultiByte(CP_UTF8, 0, expected, -1, expected_utf8, (int)sizeof expected_utf8, NULL, NULL);
    check(utf8_length == strlen(expected_utf8) && strcmp(utf8, expected_utf8) == 0, "the UTF-8 path is this folder's");
    check(GetFileAttributesW((const wchar_t*)wide) != INVALID_FILE_ATTRIBUTES, "the image is where the path says");
}

static void check_no_path(oculant_reader* reader) {
    check(oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, NULL, 0) == 0 &&
              oculant_image_path_utf16(reader, OCULANT_EYE_RIGHT, NULL, 0) == 0,
          "a failed capture leaves no path");
}

/* What the done of a capture that does not block was told. */
struct async_capture {
    HANDLE ended;
    int captured;
    int code;
    DWORD thread;
    size_t left_length;
};

static void capture_done(oculant_reader* reader, int captured, int code, void* context) {
    struct async_capture* capture = (struct async_capture*)context;
    capture->captured = captured;
    capture->code = code;
    capture->thread = GetCurrentThreadId();
    capture->left_length = oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, NULL, 0);
    SetEvent(capture->ended);
}

/* A capture started by oculant_collect_async and waited for on an event,
 * as a GUI host's message loop would. */
static void check_async_capture(oculant_reader* reader) {
    struct async_capture capture = {NULL, -1, -1, 0, 0};
    capture.ended = CreateEventW(NULL, TRUE, FALSE, NULL);
    check(oculant_collect_async(reader, OCULANT_EYE_LEFT, 10, capture_done, &capture) == 1,
          "a capture that does not block starts");
    check(WaitForSingleObject(capture.ended, 60000) == WAIT_OBJECT_0, "its done comes");
    check(capture.captured == 1 && capture.code == 0, "it captured");
    check(capture.thread != GetCurrentThreadId(), "done ran on the library's thread");
    check(capture.left_length > 0, "the left path inside done");
    check(oculant_collect_async(reader, OCULANT_EYE_LEFT, 10, NULL, &capture) == 0 &&
              oculant_last_error(reader) == OCULANT_ERR_ARGUMENT,
          "no done: refused with OCULANT_ERR_ARGUMENT");
    CloseHandle(capture.ended);
}

int main(int argc, char** argv) {
    static const int modes[] = {OCULANT_EYE_LEFT, OCULANT_EYE_RIGHT, OCULANT_EYE_BOTH};
    static char left[PATH_UNITS * 3];
    oculant_reader* reader;
    FILE* out;
    size_t i;

    if (argc < 2) {
        return 2;
    }
    check(oculant_version() == OCULANT_VERSION_NUMBER, "the DLL is the version of the header");
    check(strcmp(oculant_version_string(), OCULANT_VERSION_STRING) == 0, "the version text is the header's");

    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    reader = oculant_reader_create();
    if (reader == NULL) {
        printf("FAIL: no reader\n");
        return 1;
    }
    check(oculant_init(reader, 0) == 1, "init");
    for (i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        const int mode = modes[i];
        check(oculant_collect(reader, mode, 10) == 1, "a capture");
        check_eye(reader, OCULANT_EYE_LEFT, mode != OCULANT_EYE_RIGHT, L"enroll_left_irisimage_step0.bmp");
        check_eye(reader, OCULANT_EYE_RIGHT, mode != OCULANT_EYE_LEFT, L"enroll_right_irisimage_step0.bmp");
    }
    oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, left, sizeof left);
    check_async_capture(reader);

    SySim_SetStatus(-7);
    check(oculant_collect(reader, OCULANT_EYE_BOTH, 10) == 0 && oculant_last_error(reader) == 7,
          "a failed completion fails the capture with its status");
    check_no_path(reader);
    SySim_SetStatus(1);
    check(oculant_collect(reader, 9, 10) == 0 && oculant_last_error(reader) == OCULANT_ERR_EYE_MODE,
          "an eye mode outside 1 to 3");
    check(strlen(oculant_error_message(oculant_last_error(reader))) > 0, "a message for the code");
    check_no_path(reader);
    check(oculant_cleanup(reader) == 1, "cleanup");
    oculant_reader_destroy(reader);

    out = fopen(argv[1], "wb");
    if (out == NULL) {
        return 2;
    }
    fwrite(left, 1, strlen(left), out);
    fclose(out);
    printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
