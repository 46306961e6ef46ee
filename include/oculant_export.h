/* Oculant: how the declarations of Oculant.h and oculant_c.h are exported
 * from the library and imported by a host. Both headers include it; a host
 * never includes it itself. */
#ifndef OCULANT_OCULANT_EXPORT_H
#define OCULANT_OCULANT_EXPORT_H

/* Oculant_EXPORTS is defined by the build only while it compiles the
 * library's own sources; a host on Windows sees dllimport. OCULANT_STATIC is
 * for a program that links the library's objects directly (the build's own
 * tests and benchmarks). Elsewhere the shared object exports the
 * declarations even when a build hides its symbols by default. */
#if defined(OCULANT_STATIC)
#define OCULANT_API
#elif defined(_WIN32)
#if defined(Oculant_EXPORTS)
#define OCULANT_API __declspec(dllexport)
#else
#define OCULANT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define OCULANT_API __attribute__((visibility("default")))
#else
#define OCULANT_API
#endif

#endif /* OCULANT_OCULANT_EXPORT_H */
