// Clang's thread-safety analysis (-Wthread-safety): which mutex guards a
// field, and which a function needs held. Other compilers see nothing.
#ifndef OCULANT_COMMON_THREADANNOTATIONS_H
#define OCULANT_COMMON_THREADANNOTATIONS_H

#if defined(__clang__)
#define OCULANT_THREAD_ANNOTATION(x) __attribute__((x))
#else
// The argument vanishes before compilation, so a wrong or misspelt annotation goes unnoticed here
// and only a Clang build reports it.
#define OCULANT_THREAD_ANNOTATION(x)
#endif

#define OCULANT_CAPABILITY(x) OCULANT_THREAD_ANNOTATION(capability(x))
#define OCULANT_SCOPED_CAPABILITY OCULANT_THREAD_ANNOTATION(scoped_lockable)
#define OCULANT_GUARDED_BY(x) OCULANT_THREAD_ANNOTATION(guarded_by(x))
// Guards what the pointer points at, not the pointer itself; m_pRunning carries both this and
// OCULANT_GUARDED_BY.
#define OCULANT_PT_GUARDED_BY(x) OCULANT_THREAD_ANNOTATION(pt_guarded_by(x))
#define OCULANT_ACQUIRED_AFTER(...) OCULANT_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define OCULANT_REQUIRES(...) OCULANT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// Without an argument, on a member of a scoped class, this means the mutex that the object
// manages, as in MutexLock::Lock.
#define OCULANT_ACQUIRE(...) OCULANT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define OCULANT_RELEASE(...) OCULANT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define OCULANT_EXCLUDES(...) OCULANT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

#endif // OCULANT_COMMON_THREADANNOTATIONS_H
