// The operations of the camera vendor's SDK, SyUIris.dll, as the library
// imports them. Plain C functions, undecorated names, no device handle: the
// SDK keeps the device state itself. Texts are NUL-terminated narrow strings,
// read only during the call.
#ifndef OCULANT_SDK_SYUIRIS_H
#define OCULANT_SDK_SYUIRIS_H

// SYUIRIS_EXPORTS is defined only while the simulated camera, which exports
// these same declarations, is built.
#if defined(_WIN32)
#if defined(SYUIRIS_EXPORTS)
#define SYUIRIS_API __declspec(dllexport)
#else
#define SYUIRIS_API __declspec(dllimport)
#endif
#else
// Shared objects export every symbol unless told otherwise.
#define SYUIRIS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Ends an enrollment. Only `status` is meaningful: 1 for success, anything
// else a failure (negative values are the SDK's error codes). Returns 0.
typedef int (*Sykean_EnrollCallBack)(void* context, const unsigned char* image, int imageLength, int step,
                                     int status);

// Every result is a signed 32-bit integer; 1 or more means success.
SYUIRIS_API int Sykean_InitIris(long value, const char* options);
SYUIRIS_API int Sykean_CloseIris(void);
SYUIRIS_API int Sykean_SetCameraParams(int reserved, const char* json);
SYUIRIS_API int Sykean_SetIrisParams(const char* json);
SYUIRIS_API int Sykean_EnrollLeftIris(const char* enrollId);
SYUIRIS_API int Sykean_EnrollRightIris(const char* enrollId);
SYUIRIS_API int Sykean_EnrollBothIris(const char* enrollId);
SYUIRIS_API int Sykean_SetEnrollBothCallBack(Sykean_EnrollCallBack handler);
SYUIRIS_API int Sykean_SetEnrollSingleCallBack(Sykean_EnrollCallBack handler);
SYUIRIS_API int Sykean_Stop(void);

#ifdef __cplusplus
}
#endif

#endif // OCULANT_SDK_SYUIRIS_H
